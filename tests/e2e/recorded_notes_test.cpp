#include "tests/e2e/recorded_notes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace e2e {
namespace {

constexpr double RateHz = 48000;
constexpr double Amplitude = 0.25;
constexpr double FadeSeconds = 0.0015;

// Three notes of 100 ms with 20 ms gaps, then one tied to the third.
Passage tune() {
  return {"tune",
          {{0.0, 0.1, 440.0, true},
           {0.12, 0.1, 587.33, true},
           {0.24, 0.1, 220.0, true},
           {0.34, 0.1, 330.0, false}}};
}

// The passage as a square wave with linear fades, starting at `at` samples.
std::vector<float> render(const Passage& passage, std::size_t at, std::size_t total) {
  std::vector<float> signal(total, 0.0f);
  for (const ExpectedNote& note : passage.notes) {
    const auto first = at + static_cast<std::size_t>(note.startSeconds * RateHz);
    const auto length = static_cast<std::size_t>(note.soundSeconds * RateHz);
    const double fade = FadeSeconds * RateHz;
    for (std::size_t k = 0; k < length && first + k < total; ++k) {
      const double t = static_cast<double>(k) / RateHz;
      const double sign = std::sin(2 * M_PI * note.frequencyHz * t + 0.1) >= 0 ? 1.0 : -1.0;
      const double gain =
          std::min({1.0, static_cast<double>(k) / fade, static_cast<double>(length - k) / fade});
      signal[first + k] = static_cast<float>(sign * Amplitude * gain);
    }
  }
  return signal;
}

void silence(std::vector<float>& signal, double fromSeconds, double seconds) {
  const auto from = static_cast<std::size_t>(fromSeconds * RateHz);
  for (std::size_t k = 0; k < static_cast<std::size_t>(seconds * RateHz); ++k) signal[from + k] = 0;
}

// Inserts `seconds` of silence at `atSeconds`: the music stops and goes on.
void insertSilence(std::vector<float>& signal, double atSeconds, double seconds) {
  const auto at = static_cast<std::ptrdiff_t>(atSeconds * RateHz);
  signal.insert(signal.begin() + at, static_cast<std::size_t>(seconds * RateHz), 0.0f);
}

constexpr std::size_t Start = 4800;  // the passage starts 100 ms into the recording
constexpr std::size_t Total = 48000;

TEST(RecordedNotes, CleanPassageIsFoundNoteByNote) {
  const RecordingCheck check = checkRecording(render(tune(), Start, Total), RateHz, {tune()});
  ASSERT_EQ(check.passageOnsets.size(), 1u);
  // Where the fade-in crosses the threshold, a fifth of the way up.
  ASSERT_TRUE(check.passageOnsets[0]);
  EXPECT_NEAR(static_cast<double>(*check.passageOnsets[0]), Start + 0.2 * FadeSeconds * RateHz, 2);
  ASSERT_EQ(check.notes.size(), 4u);
  for (const NoteFinding& note : check.notes) {
    EXPECT_TRUE(notePasses(note, {})) << note;
    EXPECT_NEAR(note.frequencyHz, note.expectedHz, note.expectedHz * 2e-3) << note;
    if (note.onsetErrorSamples) {
      EXPECT_NEAR(*note.onsetErrorSamples, 0, 2) << note;
    }
  }
  EXPECT_FALSE(check.notes[3].onsetErrorSamples) << "a tied note shows no onset";
  EXPECT_EQ(check.holes(), 0u);
  EXPECT_NEAR(check.soundSeconds, 4 * (0.1 - 0.004), 0.001);
}

// A hole counts when it is longer than half a millisecond, wherever it lies in
// a note; a shorter one does not, nor does silence between notes.
TEST(RecordedNotes, HolesLongerThanHalfAMillisecondAreCounted) {
  struct Case {
    double fromSeconds;
    double seconds;
    std::size_t noteWithHole;  // 4: none
  };
  const Case cases[] = {
      {0.05, 0.0010, 0}, {0.2, 0.0006, 1}, {0.29, 0.030, 2},
      {0.40, 0.0013, 3}, {0.2, 0.0004, 4}, {0.105, 0.010, 4},
  };
  for (const Case& c : cases) {
    std::vector<float> signal = render(tune(), Start, Total);
    silence(signal, static_cast<double>(Start) / RateHz + c.fromSeconds, c.seconds);
    const RecordingCheck check = checkRecording(signal, RateHz, {tune()});
    for (const NoteFinding& note : check.notes) {
      EXPECT_EQ(note.holes, note.index == c.noteWithHole ? 1u : 0u)
          << note << " (silence of " << c.seconds * 1000 << " ms at " << c.fromSeconds << " s)";
    }
  }
}

// Sound lost before a note puts that note and the ones after it late.
TEST(RecordedNotes, MusicRunningLateIsNotAtItsPlace) {
  std::vector<float> signal = render(tune(), Start, Total);
  insertSilence(signal, static_cast<double>(Start) / RateHz + 0.11, 0.01);
  const RecordingCheck check = checkRecording(signal, RateHz, {tune()});
  ASSERT_EQ(check.notes.size(), 4u);
  EXPECT_TRUE(notePasses(check.notes[0], {}));
  EXPECT_FALSE(check.notes[1].placed) << check.notes[1];
  EXPECT_FALSE(check.notes[2].placed) << check.notes[2];
}

TEST(RecordedNotes, WrongPitchFails) {
  Passage heard = tune();
  heard.notes[2].frequencyHz = 221.0;
  const RecordingCheck check = checkRecording(render(heard, Start, Total), RateHz, {tune()});
  EXPECT_TRUE(notePasses(check.notes[1], {}));
  EXPECT_FALSE(notePasses(check.notes[2], {})) << check.notes[2];
}

// A stopped process: the music stops inside a note and goes on 0.3 s later.
// With a break allowed the notes after it are found shifted by exactly that,
// and the cut note has the one hole.
TEST(RecordedNotes, ABreakShiftsTheNotesAfterIt) {
  std::vector<float> signal = render(tune(), Start, Total);
  insertSilence(signal, static_cast<double>(Start) / RateHz + 0.15, 0.3);
  NoteLimits limits;
  limits.allowedBreaks = 1;
  limits.longestBreakSeconds = 1.0;
  const RecordingCheck check = checkRecording(signal, RateHz, {tune()}, limits);
  ASSERT_EQ(check.breaks.size(), 1u);
  EXPECT_EQ(check.breaks[0].beforeNote, 2u);
  EXPECT_NEAR(check.breaks[0].shiftSamples, 0.3 * RateHz, 2) << check.breaks[0];
  EXPECT_EQ(check.notes[1].holes, 1u);
  EXPECT_NEAR(check.notes[1].frequencyHz, 587.33, 1.0);
  for (std::size_t i : {0u, 2u, 3u})
    EXPECT_TRUE(notePasses(check.notes[i], limits)) << check.notes[i];
  EXPECT_TRUE(checkRecording(signal, RateHz, {tune()}).breaks.empty()) << "none unless allowed";
  limits.breaksFromSample = static_cast<double>(Start) + 0.3 * RateHz;
  EXPECT_TRUE(checkRecording(signal, RateHz, {tune()}, limits).breaks.empty())
      << "none before the stop";
}

// A stop 2 ms after a note's onset: the server had played a stub of it, too
// short for its pitch, and the rest of it comes after the break. The note is
// judged as the stub and the rest, the shift taken from where the rest goes
// on; were the rest not heard, it would fail.
TEST(RecordedNotes, ANoteCutAtItsOnsetIsJudgedWhereItIsHeardWhole) {
  Passage before = tune();
  before.notes.resize(1);
  Passage after = tune();
  after.notes.erase(after.notes.begin());
  const auto shiftSamples = static_cast<std::size_t>(0.3 * RateHz);
  const auto noteStart = Start + static_cast<std::size_t>(0.12 * RateHz);
  std::vector<float> signal = render(before, Start, Total);
  const std::vector<float> later = render(after, Start + shiftSamples, Total);
  for (std::size_t k = 0; k < Total; ++k) signal[k] += later[k];
  for (std::size_t k = 0; k < static_cast<std::size_t>(0.002 * RateHz); ++k) {
    signal[noteStart + k] = later[noteStart + shiftSamples + k];
    signal[noteStart + shiftSamples + k] = 0;
  }
  NoteLimits limits;
  limits.allowedBreaks = 1;
  limits.longestBreakSeconds = 1.0;
  const RecordingCheck check = checkRecording(signal, RateHz, {tune()}, limits);
  ASSERT_EQ(check.breaks.size(), 1u);
  EXPECT_EQ(check.breaks[0].beforeNote, 1u);
  // Within the fade-in's first samples, which the stub's onset is seen after.
  EXPECT_NEAR(check.breaks[0].shiftSamples, static_cast<double>(shiftSamples),
              limits.onsetToleranceSeconds * RateHz)
      << check.breaks[0];
  for (const NoteFinding& note : check.notes) EXPECT_TRUE(notePasses(note, limits)) << note;

  silence(signal, static_cast<double>(noteStart + shiftSamples) / RateHz, 0.1);
  const RecordingCheck lost = checkRecording(signal, RateHz, {tune()}, limits);
  EXPECT_FALSE(notePasses(lost.notes[1], limits)) << lost.notes[1];
}

// Each passage is placed on its own onset, found after the one before.
TEST(RecordedNotes, PassagesArePlacedOnTheirOwnOnsets) {
  const Passage buzz{"buzz", {{0.0, 0.2, 200.0, true}}};
  std::vector<float> signal = render(tune(), Start, Total);
  const std::vector<float> second = render(buzz, 30000, Total);
  for (std::size_t k = 0; k < Total; ++k) signal[k] += second[k];
  const RecordingCheck check = checkRecording(signal, RateHz, {tune(), buzz});
  ASSERT_EQ(check.passageOnsets.size(), 2u);
  ASSERT_TRUE(check.passageOnsets[1]);
  EXPECT_NEAR(static_cast<double>(*check.passageOnsets[1]), 30000 + 0.2 * FadeSeconds * RateHz, 2);
  EXPECT_TRUE(notePasses(check.notes.back(), {})) << check.notes.back();
  const RecordingCheck missing =
      checkRecording(render(tune(), Start, Total), RateHz, {tune(), buzz});
  EXPECT_FALSE(missing.passageOnsets[1]);
  EXPECT_FALSE(missing.notes.back().placed);
}

}  // namespace
}  // namespace e2e
