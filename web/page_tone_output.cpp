#include "web/page_tone_output.h"

#include <cstring>

#include "web/page_imports.h"

void PageToneOutput::sendIfChanged() {
  const ToneSchedule now = schedule_.copy();
  if (sentOnce_ && std::memcmp(&now, &sent_, sizeof now) == 0) return;
  sent_ = now;
  sentOnce_ = true;
  talverin_page_post_schedule(&sent_, sizeof sent_);
}
