#include "tests/e2e/recorded_notes.h"

#include <algorithm>
#include <cmath>
#include <iomanip>

#include "tests/audio/signal_analysis.h"

namespace e2e {
namespace {

bool quiet(float x, double threshold) { return std::fabs(x) < threshold; }

std::size_t toSample(double position) {
  return position <= 0 ? 0 : static_cast<std::size_t>(std::llround(position));
}

// The pitch of [begin, end) measured on its longest stretch between holes,
// so that a note cut by a hole still shows the pitch of what sounded.
double frequencyBetweenHoles(const std::vector<float>& signal, double rateHz, std::size_t begin,
                             std::size_t end,
                             const std::vector<std::pair<std::size_t, std::size_t>>& holes) {
  std::size_t bestBegin = begin;
  std::size_t bestEnd = begin;
  std::size_t from = begin;
  for (std::size_t i = 0; i <= holes.size(); ++i) {
    const std::size_t to = i < holes.size() ? holes[i].first : end;
    if (to > from && to - from > bestEnd - bestBegin) {
      bestBegin = from;
      bestEnd = to;
    }
    if (i < holes.size()) from = holes[i].second;
  }
  if (bestEnd <= bestBegin) return 0;
  return frequencyFromSignChanges(signChanges(signal, bestBegin, bestEnd), rateHz);
}

// The first onset in [from, to) whose first stretch sounds at `frequencyHz`
// (within a percent): after a stop the note that was cut may go on first.
std::optional<std::size_t> laterOnsetAtPitch(const std::vector<float>& signal, double rateHz,
                                             std::size_t from, std::size_t to, double frequencyHz,
                                             const NoteLimits& limits, std::size_t quietBefore) {
  constexpr double PitchWindowSeconds = 0.02;  // a few cycles of the lowest note
  constexpr double PitchMatch = 0.01;
  const auto edge = static_cast<std::size_t>(limits.edgeSeconds * rateHz);
  const auto window = static_cast<std::size_t>(PitchWindowSeconds * rateHz);
  while (from < to) {
    const std::optional<std::size_t> onset =
        firstOnset(signal, from, to, limits.threshold, quietBefore);
    if (!onset) return std::nullopt;
    const std::size_t begin = *onset + edge;
    const std::size_t end = std::min(signal.size(), begin + window);
    if (end > begin) {
      const double heard = frequencyFromSignChanges(signChanges(signal, begin, end), rateHz);
      if (std::fabs(heard - frequencyHz) <= frequencyHz * PitchMatch) return onset;
    }
    from = *onset + 1;
  }
  return std::nullopt;
}

}  // namespace

std::size_t RecordingCheck::holes() const {
  std::size_t total = 0;
  for (const NoteFinding& note : notes) total += note.holes;
  return total;
}

double passageSeconds(const Passage& passage) {
  double end = 0;
  for (const ExpectedNote& note : passage.notes) {
    end = std::max(end, note.startSeconds + note.soundSeconds);
  }
  return end;
}

std::vector<std::pair<std::size_t, std::size_t>> quietRuns(const std::vector<float>& signal,
                                                           std::size_t begin, std::size_t end,
                                                           double threshold,
                                                           std::size_t minLength) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  end = std::min(end, signal.size());
  std::size_t i = begin;
  while (i < end) {
    if (!quiet(signal[i], threshold)) {
      ++i;
      continue;
    }
    const std::size_t first = i;
    while (i < end && quiet(signal[i], threshold)) ++i;
    if (i - first >= minLength) runs.emplace_back(first, i);
  }
  return runs;
}

std::optional<std::size_t> firstOnset(const std::vector<float>& signal, std::size_t from,
                                      std::size_t to, double threshold, std::size_t quietBefore) {
  to = std::min(to, signal.size());
  // Silent samples just before `from`, up to `quietBefore`.
  std::size_t quietRun = 0;
  for (std::size_t k = from; k > 0 && quietRun < quietBefore && quiet(signal[k - 1], threshold);
       --k) {
    ++quietRun;
  }
  for (std::size_t k = from; k < to; ++k) {
    if (quiet(signal[k], threshold)) {
      ++quietRun;
      continue;
    }
    if (quietRun >= quietBefore || k == 0) return k;
    quietRun = 0;
  }
  return std::nullopt;
}

// A stub of a note shorter than this before a break has no pitch to measure (a few cycles of
// the lowest note).
constexpr double StubSeconds = 0.02;

RecordingCheck checkRecording(const std::vector<float>& signal, double rateHz,
                              const std::vector<Passage>& passages, const NoteLimits& limits,
                              std::size_t searchFrom) {
  RecordingCheck check;
  const double tolerance = limits.onsetToleranceSeconds * rateHz;
  const double edge = limits.edgeSeconds * rateHz;
  // "Longer than" the hole length: one sample more.
  const auto holeLength = static_cast<std::size_t>(std::floor(limits.holeSeconds * rateHz)) + 1;
  // A note's onset follows a silence longer than a zero crossing.
  const std::size_t quietBeforeOnset = std::max<std::size_t>(holeLength / 2, 2);
  int breaksLeft = limits.allowedBreaks;
  std::size_t cursor = searchFrom;

  for (const Passage& passage : passages) {
    const std::optional<std::size_t> onset =
        firstOnset(signal, cursor, signal.size(), limits.threshold, 0);
    check.passageOnsets.push_back(onset);
    double shift = 0;
    for (std::size_t i = 0; i < passage.notes.size(); ++i) {
      const ExpectedNote& note = passage.notes[i];
      NoteFinding finding;
      finding.passage = passage.name;
      finding.index = i;
      finding.expectedHz = note.frequencyHz;
      finding.rateHz = rateHz;
      if (!onset) {
        check.notes.push_back(finding);
        continue;
      }
      const double expected = static_cast<double>(*onset) + note.startSeconds * rateHz + shift;
      // Where the note, started at `at`, first falls silent within `length` samples of it,
      // if it does.
      const auto silentFrom = [&](std::size_t at, double length) -> std::optional<std::size_t> {
        const std::size_t from = toSample(static_cast<double>(at) + edge);
        const std::size_t to = toSample(static_cast<double>(at) + length - edge);
        if (to <= from) return std::nullopt;
        const auto runs = quietRuns(signal, from, to, limits.threshold, holeLength);
        if (runs.empty()) return std::nullopt;
        return runs.front().first;
      };
      finding.expectedSample = expected;
      double start = expected;
      std::size_t checkedFrom = 0;  // the rest of a note cut at its onset is checked from here
      finding.placed = true;
      if (note.afterSilence && i > 0) {
        const std::optional<std::size_t> found =
            firstOnset(signal, toSample(expected - tolerance), toSample(expected + tolerance) + 1,
                       limits.threshold, quietBeforeOnset);
        std::optional<std::size_t> late;
        // A stop just after the note's onset leaves a stub of it too short for its pitch at its
        // place: the rest of the note is then looked for after the break, and the note judged
        // there (the stub and the rest) if the rest is heard whole.
        std::size_t stub = 0;
        if (found) {
          const std::optional<std::size_t> cut = silentFrom(*found, note.soundSeconds * rateHz);
          if (cut && static_cast<double>(*cut - *found) < StubSeconds * rateHz) {
            stub = *cut - *found;
          }
        }
        if ((!found || stub > 0) && breaksLeft > 0 && expected >= limits.breaksFromSample) {
          late = laterOnsetAtPitch(signal, rateHz, toSample(expected + tolerance),
                                   toSample(expected + limits.longestBreakSeconds * rateHz),
                                   note.frequencyHz, limits, quietBeforeOnset);
          if (late && stub > 0 &&
              silentFrom(*late, note.soundSeconds * rateHz - static_cast<double>(stub))) {
            late.reset();
          }
        }
        if (late) {
          // The note began `stub` samples before its rest: the music went on from there.
          const double begun = static_cast<double>(*late - stub);
          --breaksLeft;
          start = begun;
          checkedFrom = *late;
          shift += begun - expected;
          check.breaks.push_back({passage.name, i, begun - expected, rateHz});
          finding.expectedSample = begun;
          finding.onsetErrorSamples = 0.0;
        } else if (found) {
          start = static_cast<double>(*found);
          finding.onsetErrorSamples = start - expected;
        } else {
          finding.placed = false;
        }
      } else if (i == 0) {
        finding.onsetErrorSamples = 0.0;
      }
      const std::size_t from = std::max(toSample(start + edge), checkedFrom);
      const std::size_t to = toSample(start + note.soundSeconds * rateHz - edge);
      if (to > from && to <= signal.size()) {
        const auto holes = quietRuns(signal, from, to, limits.threshold, holeLength);
        finding.holes = holes.size();
        for (const auto& [first, last] : holes) {
          finding.longestHoleSamples = std::max(finding.longestHoleSamples, last - first);
        }
        finding.frequencyHz = frequencyBetweenHoles(signal, rateHz, from, to, holes);
        check.soundSeconds += static_cast<double>(to - from) / rateHz;
      } else if (to > from) {
        finding.placed = false;  // the recording ended before the note
      }
      check.notes.push_back(finding);
      cursor = std::max(cursor, toSample(start + note.soundSeconds * rateHz + edge));
    }
  }
  return check;
}

HeardShare heardShare(const std::vector<float>& signal, double rateHz,
                      const std::vector<Passage>& passages, const NoteLimits& limits) {
  double expected = 0;
  for (const Passage& passage : passages) {
    for (const ExpectedNote& note : passage.notes) expected += note.soundSeconds * rateHz;
  }
  const auto holeLength = static_cast<std::size_t>(std::floor(limits.holeSeconds * rateHz)) + 1;
  HeardShare share;
  std::size_t sounding = 0;
  std::size_t quiet = holeLength;  // the start counts as after a silence
  for (const float x : signal) {
    if (std::fabs(x) >= limits.threshold) {
      if (quiet >= holeLength) ++share.pieces;
      quiet = 0;
      ++sounding;
    } else {
      ++quiet;
    }
  }
  share.fraction = expected > 0 ? static_cast<double>(sounding) / expected : 0;
  return share;
}

bool notePasses(const NoteFinding& note, const NoteLimits& limits) {
  return note.placed && note.holes == 0 &&
         std::fabs(note.frequencyHz - note.expectedHz) <=
             note.expectedHz * limits.frequencyTolerance;
}

std::ostream& operator<<(std::ostream& out, const NoteFinding& note) {
  const double msPerSample = 1000.0 / note.rateHz;
  out << note.passage << " note " << note.index + 1 << ": expected at sample " << std::fixed
      << std::setprecision(0) << note.expectedSample;
  if (note.onsetErrorSamples) {
    out << " (" << std::showpos << std::setprecision(2) << *note.onsetErrorSamples * msPerSample
        << std::noshowpos << " ms)";
  } else if (!note.placed) {
    out << " (not found there)";
  }
  out << std::setprecision(2) << ", " << note.frequencyHz << " Hz of " << note.expectedHz << ", "
      << note.holes << " holes";
  if (note.holes > 0)
    out << ", longest " << static_cast<double>(note.longestHoleSamples) * msPerSample << " ms";
  return out;
}

std::ostream& operator<<(std::ostream& out, const MusicBreak& musicBreak) {
  return out << musicBreak.passage << ": went on " << std::fixed << std::setprecision(1)
             << musicBreak.shiftSamples * 1000.0 / musicBreak.rateHz << " ms late before note "
             << musicBreak.beforeNote + 1;
}

}  // namespace e2e
