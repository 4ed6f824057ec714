#include "web/page_tone_output.h"

#include <cstring>

#include "sound/sound_time.h"
#include "web/page_imports.h"

void PageToneOutput::sendIfChanged() {
  const ToneSchedule now = schedule_.copy();
  if (sentOnce_ && std::memcmp(&now, &sent_, sizeof now) == 0) return;
  sent_ = now;
  sentOnce_ = true;
  const std::int64_t until = lastSoundTick(sent_);
  const double untilMs = until == NoTick ? -1.0 : static_cast<double>(tickStartNs(until)) / 1e6;
  talverin_page_post_schedule(&sent_, sizeof sent_, untilMs);
}
