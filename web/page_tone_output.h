#pragma once

#include <string>

#include "sound/shared_schedule.h"
#include "sound/tone_output.h"

// The run's sound on the page: the speaker's AudioWorklet renders the schedule with the game's
// own renderer, so the queue sends it the whole schedule whenever it has changed. Halts and
// aborts change it without telling the output; the page's waits send it too (sendIfChanged).
class PageToneOutput final : public ToneOutput {
 public:
  explicit PageToneOutput(const SharedSchedule& schedule) : schedule_(schedule) {}

  void soundScheduled(std::int64_t) override { sendIfChanged(); }
  bool audible() const override { return true; }
  std::string statusMessage() const override { return {}; }
  void sendIfChanged();

 private:
  const SharedSchedule& schedule_;
  ToneSchedule sent_{};  // what the worklet has
  bool sentOnce_ = false;
};
