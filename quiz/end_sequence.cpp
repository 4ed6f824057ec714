#include "quiz/end_sequence.h"

#include "errors/program_error.h"

namespace {
constexpr int ReportForeground = 7, ReportBackground = 0;  // light grey on black
}

void reportError(TextConsole& console, int number, int position) {
  try {
    setColours(console, ReportForeground, ReportBackground);
    endLine(console);
    printText(console, "Error");
    printNumber(console, static_cast<float>(number));
    printText(console, " at pgm-ctr:");
    printNumber(console, static_cast<float>(position));
  } catch (const BreakRequest&) {
    // A break while the report is printed ends the run all the same.
  }
}

void endProgram(ToneQueue& tones, const std::function<void()>& restoreDisplay,
                const std::function<bool()>& heard) {
  tones.shutdown(heard);
  if (restoreDisplay) restoreDisplay();
}
