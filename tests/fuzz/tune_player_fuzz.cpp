// Fuzzes the tune player with random tune strings on a sink that takes every event at once.
//
// Input: 4 header bytes give the player's settings before the call (octave, default length,
// tempo, articulation and mode), then a tune string s, optionally followed by "|" and a second
// string t. The strings may refer to a fixed table of variables and tune strings ("=" and "X"),
// among them the quiz's eight tunes and a string that refers to itself.
//
// Checked for every call: a failure is error 5 at the tune player's position and nothing else;
// every event has a pitch of the table or the silence period, a sounding part of at least one
// sound tick, and a length and gap the tempo, dots and articulation can give; the foreground wait
// happens exactly once, after the last event, and only when the call succeeds in foreground mode;
// the settings stay in range, also after a failure.
//
// Checked by playing s, then t from the settings s left, and then the joined string "s;t" from
// the start settings: the joined string yields s's events followed by t's, so a failure in t keeps
// every event queued before it and the settings s changed, and a failure in s stops reading there.
// The join is checked only when no reference in s reaches its end, where the bytes after s would
// change what the reference reads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "errors/program_error.h"
#include "quiz/tune_strings.h"
#include "sound/tone_event.h"
#include "sound/tone_sink.h"
#include "tests/fuzz/fuzz_check.h"
#include "tune/tune_error.h"
#include "tune/tune_player.h"
#include "tune/tune_references.h"
#include "tune/tune_state.h"

namespace {

constexpr std::size_t HeaderBytes = 4;
constexpr char Separator = '|';  // no command, so s never holds one
constexpr std::uint32_t Octaves = 7;
constexpr std::uint32_t LongestLength = 64;
constexpr std::uint32_t SlowestTempo = 32;
constexpr std::uint32_t Tempos = 224;  // 32 to 255
constexpr std::uint32_t Articulations = 3;
constexpr std::uint32_t WholeNoteAtTempoOne = 139825;                              // sound ticks
constexpr std::uint32_t ShortestNote = WholeNoteAtTempoOne / 255 / LongestLength;  // 8
constexpr std::uint32_t LongestNote = WholeNoteAtTempoOne / SlowestTempo * 2;      // dots add < 1x
constexpr std::uint16_t Silence = 36;
constexpr std::size_t ReferenceLength = 5;  // type byte and locator
constexpr int MostDots = 16;                // beyond, a dot adds nothing at these lengths

// The periods of octave 0, C to B; octave o shifts them right by o bits.
constexpr std::array<std::uint16_t, 12> OctaveZero = {18078, 17016, 16070, 15225, 14463, 13559,
                                                      12761, 12052, 11418, 10847, 10220, 9642};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

FUZZ_UNTRACED bool inOctave(std::uint16_t period, std::uint32_t octave) {
  for (const std::uint16_t p : OctaveZero) {
    if (period == (p >> octave)) return true;
  }
  return false;
}

FUZZ_UNTRACED bool isPitch(std::uint16_t period) {
  for (std::uint32_t o = 0; o < Octaves; ++o) {
    if (inOctave(period, o)) return true;
  }
  return false;
}

FUZZ_UNTRACED std::uint32_t gapFor(Articulation articulation, std::uint32_t length) {
  switch (articulation) {
    case Articulation::Normal:
      return length / 8;
    case Articulation::Staccato:
      return length / 2;
    case Articulation::Legato:
      break;
  }
  return 0;
}

// Whether some length 1..64 with some dots lasts `length` ticks for this whole note.
FUZZ_UNTRACED bool isNoteLength(std::uint32_t wholeNote, std::uint32_t length) {
  for (std::uint32_t n = 1; n <= LongestLength; ++n) {
    std::uint32_t total = wholeNote / n;
    std::uint32_t added = total;
    for (int dot = 0; dot <= MostDots; ++dot) {
      if (total == length) return true;
      added /= 2;
      total += added;
    }
  }
  return false;
}

bool contains(std::string_view text, std::string_view characters) {
  return text.find_first_of(characters) != std::string_view::npos;
}

bool sameState(const TuneState& a, const TuneState& b) {
  return a.background == b.background && a.octave == b.octave &&
         a.defaultLength == b.defaultLength && a.wholeNoteTicks == b.wholeNoteTicks &&
         a.articulation == b.articulation;
}

bool sameEvent(const ToneEvent& a, const ToneEvent& b) {
  return a.period == b.period && a.soundTicks == b.soundTicks && a.gapTicks == b.gapTicks;
}

std::string tuneReference(std::uint32_t index) {
  return "X" + referenceText(TuneReferenceType, index);
}

const TuneReferences& references() {
  static const TuneReferences table = [] {
    constexpr float NotANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    TuneReferences r;
    r.int32Variables = {0, 4, 64, 65, 65535, 65536, -1, 120, 255, 32, 6};
    r.int16Variables = {0, 8, -5, 32767, 6, 84};
    r.singleVariables = {0.5f,  1.5f,     2.5f,  63.5f,      64.49f,
                         8.75f, 65535.5f, -0.5f, NotANumber, Infinity};
    r.doubleVariables = {0.5, 31.5, 255.5, 65534.6, 65535.5, 1e300, -1e-300, 3.5, 31.9};
    r.tuneStrings = {"",
                     "CDE",
                     "L16 MS G.",
                     "ML O6 B N84 MN",
                     "C " + tuneReference(4),  // refers to itself until the nesting runs out
                     "T255 L64 " + tuneReference(1) + " N1",
                     "MF",
                     "L=" + referenceText(Int16ReferenceType, 1) + " C",
                     tuneReference(99),  // an entry that does not exist
                     "O7"};
    for (std::string_view tune : {OpeningTuneFirstPart, OpeningTuneSecondPart, ClosingTune}) {
      r.tuneStrings.emplace_back(tune);
    }
    for (std::string_view tune : RewardTunes) r.tuneStrings.emplace_back(tune);
    return r;
  }();
  return table;
}

class RecordingSink : public ToneSink {
 public:
  void enqueue(const ToneEvent& event) override { events.push_back(event); }
  void waitUntilDrained() override { waitsAfter.push_back(events.size()); }
  std::vector<ToneEvent> events;
  std::vector<std::size_t> waitsAfter;
};

struct Outcome {
  std::vector<ToneEvent> events;
  bool failed = false;
  TuneState state;
};

FUZZ_UNTRACED void checkState(const TuneState& state) {
  fuzzCheck(state.octave < Octaves, "octave 0..6");
  fuzzCheck(state.defaultLength >= 1 && state.defaultLength <= LongestLength, "length 1..64");
  bool tempo = false;
  for (std::uint32_t t = SlowestTempo; t < SlowestTempo + Tempos; ++t) {
    tempo = tempo || state.wholeNoteTicks == WholeNoteAtTempoOne / t;
  }
  fuzzCheck(tempo, "the whole note of a tempo 32..255");
  fuzzCheck(static_cast<std::uint32_t>(state.articulation) < Articulations, "an articulation");
}

FUZZ_UNTRACED void checkEvents(const std::vector<ToneEvent>& events, const TuneState& start,
                               std::string_view tune) {
  // What the string cannot have changed tells more about its events.
  const bool fixedArticulation = !contains(tune, "MmXx");
  const bool fixedTempo = !contains(tune, "TtXx=");
  const bool fixedOctave = !contains(tune, "Oo<>NnXx");
  for (const ToneEvent& event : events) {
    const std::uint32_t length = event.soundTicks + event.gapTicks;
    fuzzCheck(event.period == Silence || isPitch(event.period), "a pitch of the table or silence");
    fuzzCheck(event.soundTicks >= 1, "every event sounds for at least one sound tick");
    fuzzCheck(length >= ShortestNote && length <= LongestNote, "a length tempo and dots give");
    fuzzCheck(event.gapTicks == gapFor(Articulation::Normal, length) ||
                  event.gapTicks == gapFor(Articulation::Staccato, length) ||
                  event.gapTicks == gapFor(Articulation::Legato, length),
              "the gap of an articulation");
    if (fixedArticulation) {
      fuzzCheck(event.gapTicks == gapFor(start.articulation, length), "the articulation in force");
    }
    if (fixedTempo) fuzzCheck(isNoteLength(start.wholeNoteTicks, length), "the tempo in force");
    if (fixedOctave) {
      fuzzCheck(event.period == Silence || inOctave(event.period, start.octave),
                "the octave in force");
    }
  }
}

Outcome play(const TuneState& start, std::string_view tune) {
  Outcome outcome;
  outcome.state = start;
  RecordingSink sink;
  try {
    playTune(outcome.state, sink, tune, references());
  } catch (const ProgramError& error) {
    fuzzCheck(error.number == ArgumentOutOfRangeError && error.position == TunePlayerErrorPosition,
              "a refused tune fails with error 5 at the tune player's position");
    outcome.failed = true;
  } catch (...) {
    fuzzCheck(false, "the tune player fails with error 5 only");
  }
  if (outcome.failed || outcome.state.background) {
    fuzzCheck(sink.waitsAfter.empty(), "no foreground wait after a failure or in background mode");
  } else {
    fuzzCheck(sink.waitsAfter.size() == 1 && sink.waitsAfter[0] == sink.events.size(),
              "one foreground wait, after the last event");
  }
  checkState(outcome.state);
  checkEvents(sink.events, start, tune);
  outcome.events = std::move(sink.events);
  return outcome;
}

// Whether every "=" or "X" in s has the 5 bytes of its reference inside s.
FUZZ_UNTRACED bool referencesEndInside(std::string_view s) {
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k] != '=' && s[k] != 'X' && s[k] != 'x') continue;
    std::size_t next = k + 1;
    while (next < s.size() && isBlank(s[next])) ++next;
    if (s.size() - next < ReferenceLength) return false;
  }
  return true;
}

TuneState startState(const std::uint8_t* header) {
  TuneState state;
  state.octave = header[0] % Octaves;
  state.defaultLength = header[1] % LongestLength + 1;
  state.wholeNoteTicks = WholeNoteAtTempoOne / (SlowestTempo + header[2] % Tempos);
  state.articulation = static_cast<Articulation>(header[3] % Articulations);
  state.background = (header[3] & 0x80u) != 0;
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t header[HeaderBytes] = {};
  for (std::size_t i = 0; i < HeaderBytes && i < size; ++i) header[i] = data[i];
  const std::size_t skipped = size < HeaderBytes ? size : HeaderBytes;
  const std::string_view input(reinterpret_cast<const char*>(data + skipped), size - skipped);
  const std::size_t split = input.find(Separator);
  const std::string_view s = input.substr(0, split);
  const std::string_view t = split == std::string_view::npos ? "" : input.substr(split + 1);

  const TuneState start = startState(header);
  const Outcome first = play(start, s);
  const Outcome second = play(first.state, t);
  if (!referencesEndInside(s)) return 0;

  const std::string joined = std::string(s) + ";" + std::string(t);
  const Outcome both = play(start, joined);
  std::vector<ToneEvent> expected = first.events;
  if (!first.failed) expected.insert(expected.end(), second.events.begin(), second.events.end());
  fuzzCheck(both.events.size() == expected.size(), "the joined string queues s's and t's events");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    fuzzCheck(sameEvent(both.events[i], expected[i]), "the joined string's events in order");
  }
  fuzzCheck(both.failed == (first.failed || second.failed),
            "the joined string fails where one did");
  fuzzCheck(sameState(both.state, first.failed ? first.state : second.state),
            "settings changed before a failure stay changed");
  return 0;
}
