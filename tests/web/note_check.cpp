// Holds a recording of the page's sound against the desktop's note checker: every note of the
// one-question game (the opening tune, the buzz, the closing tune) at its place and pitch.
// Usage: web_note_check RECORDING.f32 RATE_HZ
// The recording is raw little-endian 32-bit floats, one channel. Prints each note that fails
// and a summary line; the exit status is 0 when every note passes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "tests/e2e/game_passages.h"
#include "tests/e2e/recorded_notes.h"

namespace {

// The page's notes must start and end within this of their places, at their pitch to 0.05 %.
constexpr double PlaceToleranceSeconds = 0.0015;
constexpr double PitchTolerance = 5e-4;

// The one-question game's passages as the page plays them: the closing tune is queued while the
// buzz still sounds (the summary and the pause before the tune take less than the buzz's 1.1 s),
// so it follows the buzz back to back, and the two are held as one passage.
std::vector<e2e::Passage> pagePassages() {
  const std::vector<e2e::Passage> game = e2e::oneWrongAnswerGame();
  const e2e::Passage& buzz = game[1];
  e2e::Passage joined{buzz.name + " and " + game[2].name, buzz.notes};
  const double offset = e2e::passageSeconds(buzz);
  for (e2e::ExpectedNote note : game[2].notes) {
    note.startSeconds += offset;
    if (joined.notes.size() == buzz.notes.size()) note.afterSilence = false;
    joined.notes.push_back(note);
  }
  return {game[0], joined};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: web_note_check RECORDING.f32 RATE_HZ\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::copy(bytes.begin(),
            bytes.begin() + static_cast<std::ptrdiff_t>(samples.size() * sizeof(float)),
            reinterpret_cast<char*>(samples.data()));
  const double rate = std::atof(argv[2]);

  e2e::NoteLimits limits;
  limits.onsetToleranceSeconds = PlaceToleranceSeconds;
  limits.frequencyTolerance = PitchTolerance;
  const std::vector<e2e::Passage> passages = pagePassages();
  const e2e::RecordingCheck check = e2e::checkRecording(samples, rate, passages, limits);
  std::size_t failed = 0;
  for (std::size_t p = 0; p < passages.size(); ++p) {
    if (!check.passageOnsets[p]) {
      std::cout << passages[p].name << ": not found\n";
      ++failed;
    } else {
      std::cout << passages[p].name << ": from "
                << static_cast<double>(*check.passageOnsets[p]) / rate << " s, "
                << passages[p].notes.size() << " notes in " << e2e::passageSeconds(passages[p])
                << " s\n";
    }
  }
  for (const e2e::NoteFinding& note : check.notes) {
    if (!e2e::notePasses(note, limits)) {
      std::cout << note << "\n";
      ++failed;
    }
  }
  std::cout << check.notes.size() << " notes checked in "
            << static_cast<double>(samples.size()) / rate << " s at " << rate << " Hz, " << failed
            << " failed\n";
  return failed == 0 ? 0 : 1;
}
