#include "audio/device_life.h"

#include <algorithm>

DeviceStep nextDeviceStep(DeviceState state, DeviceEvent event, bool wanted, bool exiting) {
  using S = DeviceState;
  using E = DeviceEvent;
  using A = DeviceAction;
  const DeviceStep stay{state, A::None};
  switch (state) {
    case S::Closed:
      if (event == E::Exit || exiting) return {S::Closed, A::Quit};
      if (event == E::Want) return {S::Opening, A::Open};
      return stay;
    case S::Opening:
      if (event == E::OpenFailed) return {S::Closed, exiting ? A::Quit : A::None};
      if (event == E::Opened) {
        // At the end of the run a device that opened late still plays the music left for it.
        if (wanted) return {S::Playing, A::Start};
        return exiting ? DeviceStep{S::Closing, A::Close} : DeviceStep{S::Parked, A::Park};
      }
      return stay;  // the open is under way; what comes meanwhile is looked at once it is done
    case S::Playing:
      if (event == E::Exit || event == E::Gone || event == E::Starved) {
        return {S::Closing, A::Close};
      }
      if (event == E::Quiet) return {S::Parked, A::Park};
      return stay;
    case S::Parked:
      if (event == E::Exit) return {S::Parked, A::Quit};
      if (event == E::Gone || event == E::Idle) return {S::Closing, A::Close};
      if (event == E::Want) return {S::Playing, A::Start};
      return stay;
    case S::Closing:
      if (event == E::Closed) {
        if (exiting) return {S::Closed, A::Quit};
        return wanted ? DeviceStep{S::Opening, A::Open} : DeviceStep{S::Closed, A::None};
      }
      return stay;
    case S::Failed:
      if (event == E::Exit || exiting) return {S::Failed, A::Quit};
      return stay;
  }
  return stay;
}

bool mayOpenAgain(std::int64_t nowNs, std::int64_t failedAtNs, bool scheduledSinceFailure,
                  std::int64_t retryEveryNs) {
  if (failedAtNs == NoFailure) return true;
  return scheduledSinceFailure && nowNs - failedAtNs >= retryEveryNs;
}

bool deviceHeard(const HearingState& hearing) {
  if (hearing.playsNothing) return false;
  // Lost: nobody hears anything until a device is open again.
  if (hearing.lost && hearing.state != DeviceState::Playing &&
      hearing.state != DeviceState::Parked) {
    return false;
  }
  switch (hearing.state) {
    case DeviceState::Playing:
    case DeviceState::Parked:
      return true;
    case DeviceState::Opening:
      // A first open, or one after a device that worked, may yet bring the device in time; a
      // retry after a failure is no sign of one until it opens.
      return !hearing.failedSinceOpen && hearing.openingForNs < hearing.lateOpenHoldNs;
    case DeviceState::Closed:
    case DeviceState::Closing:
      // About to open for sound still to come, unless the last open failed.
      return !hearing.failedSinceOpen && hearing.soundLeft;
    case DeviceState::Failed:
      return false;
  }
  return false;
}

bool streamGone(std::int64_t nowNs, std::int64_t lastCallbackNs, std::int64_t goneAfterNs) {
  return nowNs - lastCallbackNs >= goneAfterNs;
}

std::int64_t playOutUntilNs(std::int64_t wantedUntilNs, bool aborted, std::int64_t endedAtNs,
                            std::int64_t tailNs) {
  return aborted ? std::min(wantedUntilNs, endedAtNs) + tailNs : wantedUntilNs;
}
