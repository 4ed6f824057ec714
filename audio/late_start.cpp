#include "audio/late_start.h"

#include <algorithm>

std::int64_t unheardStartNs(const FirstSound& first) {
  if (!first.openedNs) return 0;
  const std::int64_t startedAt = first.heardFromNs.value_or(*first.openedNs);
  return std::max<std::int64_t>(0, startedAt - first.wantedNs);
}

bool lateStartTold(const FirstSound& first, std::int64_t reportedFromNs) {
  return first.openedNs && unheardStartNs(first) >= reportedFromNs;
}

std::int64_t unheardAfterASilenceNs(const SoundAfterASilence& sound, std::int64_t nowNs) {
  if (!sound.heardFromNs) {
    // Nothing of the stream sounded: all that was asked of it up to now went unheard.
    return std::max<std::int64_t>(0, std::min(nowNs, sound.wantedUntilNs) - sound.wantedNs);
  }
  if (!sound.firstToneNs) return 0;
  const std::int64_t heardFrom = std::min(*sound.heardFromNs, sound.wantedUntilNs);
  return std::max<std::int64_t>(0, heardFrom - *sound.firstToneNs);
}

bool lossAfterASilenceTold(const SoundAfterASilence& sound, std::int64_t nowNs,
                           std::int64_t reportedFromNs) {
  return unheardAfterASilenceNs(sound, nowNs) >= reportedFromNs;
}
