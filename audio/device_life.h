#pragma once

#include <cstdint>
#include <limits>

// The life of the audio device, as a table. The device thread feeds it events and carries out
// the action it returns; nothing here calls the library or waits, so tests drive it directly.
//
//   Closed --want--> Opening --opened--> Playing <--want / quiet--> Parked --idle--> Closing
//   Opening --failed--> Closed (tried again at the next sound scheduled after the failure: a
//   server that was down may be up by then)
//   Playing / Parked --gone (the library says so)--> Closing --closed--> Closed (opened again
//   for the next sound)
//   Failed: no device thread could be had; nothing is ever tried.
// Exit, in any state, ends the thread: a playing device is closed first; a parked one is left
// for the end of the process to close, which it does at once, where a close would first wait
// for SDL's thread to come round; an open still in progress is left to finish (or hang).
enum class DeviceState : std::uint8_t { Closed, Opening, Playing, Parked, Closing, Failed };

enum class DeviceEvent : std::uint8_t {
  Want,        // sound is scheduled (or still fading out): a stream is needed
  Quiet,       // nothing is scheduled any more and the last of it has been rendered
  Opened,      // the open returned a device, paused
  OpenFailed,  // the library could not be loaded or started, or the open failed
  Gone,        // the library reports the device stopped
  Starved,     // the stream keeps falling behind (a slow link): it is opened again, larger
  Idle,        // parked for IdleCloseAfter
  Closed,      // the close returned (the library's audio is released too if no sound is wanted)
  Exit,        // the run is over
};

enum class DeviceAction : std::uint8_t {
  None,
  Open,   // load the library if need be and open the device (may take seconds, or hang)
  Start,  // let the stream run: its callbacks come
  Park,   // stop the callbacks, keeping the device open
  Close,  // close the device
  Quit,   // end the device thread
};

struct DeviceStep {
  DeviceState state;
  DeviceAction action;
  bool operator==(const DeviceStep&) const = default;
};

// What `event` does in `state`. `wanted` says whether a stream is needed now (for the states an
// event leaves that depend on it), `exiting` whether the run is over.
DeviceStep nextDeviceStep(DeviceState state, DeviceEvent event, bool wanted, bool exiting);

// A failed open is tried again no sooner than `retryEveryNs` after it ended, and only for a sound
// scheduled since (a key typed counts as one): a server that is down costs an open a second at
// most, however fast the keys come. All times in game ns; `failedAtNs` is when the latest failed
// open returned, `NoFailure` for none.
inline constexpr std::int64_t NoFailure = std::numeric_limits<std::int64_t>::min();
bool mayOpenAgain(std::int64_t nowNs, std::int64_t failedAtNs, bool scheduledSinceFailure,
                  std::int64_t retryEveryNs);

// What the end of the run asks the device: whether anybody may hear the music still to play.
struct HearingState {
  DeviceState state = DeviceState::Closed;
  bool lost = false;                // the device was lost and has not been opened again
  bool failedSinceOpen = false;     // the latest open failed (a retry is no sign of a device)
  bool playsNothing = false;        // the driver opened is one that plays nowhere (dummy)
  std::int64_t openingForNs = 0;    // how long the open in progress has taken
  std::int64_t lateOpenHoldNs = 0;  // how long an open may take and still play what opened it
  bool soundLeft = false;           // sound is still wanted (a closed device is about to open)
};
bool deviceHeard(const HearingState& hearing);

// Whether a playing stream is taken as gone: it has not called back for `goneAfterNs` of game
// time (a stop of the game counts for nothing). Some drivers (SDL's PipeWire one) never say that
// their server went away; the stream just stops calling back. A stall shorter than that (a
// server or a machine held up for a moment) leaves the stream as it is. Game ns throughout;
// `lastCallbackNs` no earlier than the stream's start.
bool streamGone(std::int64_t nowNs, std::int64_t lastCallbackNs, std::int64_t goneAfterNs);

// At the end of the run, the game time up to which a stream is let render what it still holds
// back (a late open's lag): the music scheduled, `wantedUntilNs`. A run ended with its music
// dropped drops only what was still to come at its end, `endedAtNs`: sound the clock had already
// passed was the player's to hear, and a stream behind the clock still owes it; `tailNs` more is
// rendered (silence by then) so that the server, which plays what it is given that much later,
// has played it before the stream is closed.
std::int64_t playOutUntilNs(std::int64_t wantedUntilNs, bool aborted, std::int64_t endedAtNs,
                            std::int64_t tailNs);
