#pragma once
// Holds a recording of the game's sound against the notes it should hold:
// each note at its place, at its pitch, and sounding without a hole. Pure
// functions on a vector of samples, shared by the server tests and the
// dropout measurement.
//
// A passage is a run of notes played back to back (the opening tune, the
// buzz, the closing tune); each passage is placed on its own first onset,
// because what lies between passages (a player typing) is not the sound's to
// keep. Inside a passage every note is expected at its place relative to
// that onset: the stream is sample-exact unless the device lost some of it.
//
// A hole is a stretch longer than `holeSeconds` where the signal stays below
// `threshold` while a note should sound. The square wave crosses zero in a
// sample or two and its fades are kept clear of, so only lost sound is one.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

struct ExpectedNote {
  double startSeconds = 0;  // from the passage's first onset
  double soundSeconds = 0;  // how long it sounds
  double frequencyHz = 0;
  bool afterSilence = true;  // the note before it ended with a gap, so its onset shows
};

struct Passage {
  std::string name;
  std::vector<ExpectedNote> notes;
};

struct NoteLimits {
  // Below this the signal counts as silent; the game's wave has amplitude 0.25.
  double threshold = 0.05;
  // How far an onset may lie from its place: a server moves whole buffers,
  // never single samples, so this is slack for the fade-in's first samples.
  double onsetToleranceSeconds = 0.003;
  // Relative pitch error allowed.
  double frequencyTolerance = 5e-4;
  // The shortest silence inside a note that counts as a hole.
  double holeSeconds = 0.0005;
  // Kept clear at each end of a note: its fade-in and fade-out.
  double edgeSeconds = 0.002;
  // Places where the music may stop and go on later (a stopped process):
  // a note not at its place is then looked for up to `longestBreakSeconds`
  // later, and the notes after it are placed from there.
  int allowedBreaks = 0;
  double longestBreakSeconds = 0;
  // Only notes expected from this sample on may follow a break.
  double breaksFromSample = 0;
};

struct NoteFinding {
  std::string passage;
  std::size_t index = 0;                    // within the passage, from 0
  double expectedSample = 0;                // where it should start, breaks included
  std::optional<double> onsetErrorSamples;  // found minus expected; empty without an onset to see
  bool placed = false;  // its onset was found within the tolerance (or it has none)
  double expectedHz = 0;
  double frequencyHz = 0;  // measured on its longest stretch without a hole; 0 if silent
  std::size_t holes = 0;
  std::size_t longestHoleSamples = 0;
  double rateHz = 48000;  // the recording's, for printing in milliseconds
};

struct MusicBreak {
  std::string passage;
  std::size_t beforeNote = 0;  // the first note placed after it
  double shiftSamples = 0;     // how much later the music went on
  double rateHz = 48000;
};

struct RecordingCheck {
  std::vector<std::optional<std::size_t>> passageOnsets;  // empty: the passage was not found
  std::vector<NoteFinding> notes;
  std::vector<MusicBreak> breaks;
  double soundSeconds = 0;  // the sounding time checked for holes
  std::size_t holes() const;
};

// From the passage's first onset to the end of its last note's sound.
double passageSeconds(const Passage& passage);

// Runs of at least `minLength` samples with |x| < threshold in [begin, end),
// as [first, last + 1).
std::vector<std::pair<std::size_t, std::size_t>> quietRuns(const std::vector<float>& signal,
                                                           std::size_t begin, std::size_t end,
                                                           double threshold, std::size_t minLength);

// The first sample in [from, to) with |x| >= threshold that follows at least
// `quietBefore` silent samples (or the start of the window).
std::optional<std::size_t> firstOnset(const std::vector<float>& signal, std::size_t from,
                                      std::size_t to, double threshold, std::size_t quietBefore);

// Finds each passage from `searchFrom` on, in order, and checks its notes.
RecordingCheck checkRecording(const std::vector<float>& signal, double rateHz,
                              const std::vector<Passage>& passages, const NoteLimits& limits = {},
                              std::size_t searchFrom = 0);

// How much of the passages' sounding time a recording holds, wherever it lies: the samples
// that sound against those the notes should, and the runs of sound they come in (a player
// hears each break of more than `holeSeconds`).
struct HeardShare {
  double fraction = 0;
  std::size_t pieces = 0;
};
HeardShare heardShare(const std::vector<float>& signal, double rateHz,
                      const std::vector<Passage>& passages, const NoteLimits& limits = {});

// Whether the note is at its place, at its pitch and without a hole.
bool notePasses(const NoteFinding& note, const NoteLimits& limits);

// "opening note 17: expected at 123456 (+2.1 ms), 587.33 Hz of 587.33, 1 hole, longest 1.3 ms".
std::ostream& operator<<(std::ostream& out, const NoteFinding& note);
std::ostream& operator<<(std::ostream& out, const MusicBreak& musicBreak);

}  // namespace e2e
