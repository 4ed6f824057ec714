#include "tune/tune_player.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sound/tone_event.h"
#include "tune/tune_error.h"
#include "tune/tune_pitch.h"

namespace {

constexpr std::uint32_t LargestNumber = 65535;  // digits beyond it make the number absent
constexpr std::uint32_t ShortestLength = 1;     // a whole note
constexpr std::uint32_t LongestLength = 64;     // a 1/64 note
constexpr std::uint32_t SlowestTempo = 32;      // quarter notes per minute
constexpr std::uint32_t FastestTempo = 255;
// "N" counts the semitones of all seven octaves from 1: N84 is octave 6 B.
constexpr std::uint32_t HighestNoteNumber = (HighestOctave + 1) * SemitonesPerOctave;
constexpr std::uint32_t NormalGapDivisor = 8;    // a normal note is silent for its last eighth
constexpr std::uint32_t StaccatoGapDivisor = 2;  // a staccato note for its last half

// A place in one tune string.
struct Cursor {
  std::string_view text;
  std::size_t position = 0;
};

// Everything one call needs. The saved places of referenced strings live only during the call.
struct Reader {
  TuneState& state;
  ToneSink& sink;
  const TuneReferences& references;
  Cursor cursor;
  std::array<Cursor, MaxTuneNesting> saved{};
  std::size_t depth = 0;
  std::size_t referencesEntered = 0;  // strings entered through "X" during this call
};

bool atEnd(const Cursor& cursor) { return cursor.position >= cursor.text.size(); }

std::size_t remaining(const Cursor& cursor) { return cursor.text.size() - cursor.position; }

char current(const Cursor& cursor) { return cursor.text[cursor.position]; }

// Carriage return is deliberately not a blank.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Plain ASCII folding: the notation's letters do not depend on the locale.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void skipBlanks(Cursor& cursor) {
  while (!atEnd(cursor) && isBlank(current(cursor))) ++cursor.position;
}

// Reads the number of an embedded "=" reference, with the "=" already consumed.
std::optional<std::uint32_t> readReferencedNumber(Reader& reader) {
  Cursor& cursor = reader.cursor;
  skipBlanks(cursor);
  if (remaining(cursor) < ReferenceBytes) return std::nullopt;
  auto typeByte = static_cast<std::uint8_t>(current(cursor));
  ++cursor.position;
  // From here on an absent number leaves reading at the locator's first byte.
  if (!isNumberReferenceType(typeByte)) return std::nullopt;
  std::uint32_t index = decodeLocator(cursor.text.substr(cursor.position, LocatorBytes));
  std::optional<std::uint16_t> value = referencedNumber(reader.references, typeByte, index);
  if (!value) return std::nullopt;
  cursor.position += LocatorBytes;
  return *value;
}

// A number, or nothing when it is absent: at the end of the string, at a character that starts no
// number, when its digits pass 65535 (the digits read up to there stay consumed), or when an "="
// reference yields no usable value.
std::optional<std::uint32_t> readNumber(Reader& reader) {
  Cursor& cursor = reader.cursor;
  skipBlanks(cursor);
  if (atEnd(cursor)) return std::nullopt;
  char c = current(cursor);
  if (isDigit(c)) {
    std::uint32_t value = 0;
    while (!atEnd(cursor) && isDigit(current(cursor))) {
      value = value * 10 + static_cast<std::uint32_t>(current(cursor) - '0');
      ++cursor.position;
      if (value > LargestNumber) return std::nullopt;
    }
    return value;
  }
  if (c == '=') {
    ++cursor.position;
    return readReferencedNumber(reader);
  }
  return std::nullopt;
}

std::uint32_t requireNumber(Reader& reader, std::uint32_t lowest, std::uint32_t highest) {
  std::optional<std::uint32_t> number = readNumber(reader);
  if (!number || *number < lowest || *number > highest) refuseTune();
  return *number;
}

// The full length in sound ticks of a note or rest of length `length` with its dots: each dot adds
// half of what the step before it added, truncating.
std::uint32_t readDuration(Reader& reader, std::uint32_t length) {
  std::uint32_t ticks = reader.state.wholeNoteTicks / length;
  std::uint32_t added = ticks;
  Cursor& cursor = reader.cursor;
  for (;;) {
    skipBlanks(cursor);
    if (atEnd(cursor) || current(cursor) != '.') return ticks;
    ++cursor.position;
    added /= 2;
    ticks += added;
  }
}

// The optional length after a note letter or "P"; absent means the default length.
std::uint32_t readNoteLength(Reader& reader) {
  std::optional<std::uint32_t> length = readNumber(reader);
  if (!length) return reader.state.defaultLength;
  if (*length < ShortestLength || *length > LongestLength) refuseTune();
  return *length;
}

std::uint32_t gapTicks(Articulation articulation, std::uint32_t ticks) {
  switch (articulation) {
    case Articulation::Normal:
      return ticks / NormalGapDivisor;
    case Articulation::Staccato:
      return ticks / StaccatoGapDivisor;
    case Articulation::Legato:
      break;
  }
  return 0;
}

// Queued at once, before anything further is read.
void queueTone(Reader& reader, std::uint16_t period, std::uint32_t ticks) {
  std::uint32_t gap = gapTicks(reader.state.articulation, ticks);
  reader.sink.enqueue(ToneEvent{period, ticks - gap, static_cast<std::uint16_t>(gap)});
}

// Position within the octave of a note letter "A" to "G".
std::uint32_t letterPosition(char letter) {
  constexpr std::array<std::uint32_t, 7> PositionsFromA = {9, 11, 0, 2, 4, 5, 7};
  return PositionsFromA[static_cast<std::size_t>(letter - 'A')];
}

void playNote(Reader& reader, char letter) {
  std::uint32_t position = letterPosition(letter);
  Cursor& cursor = reader.cursor;
  skipBlanks(cursor);
  if (!atEnd(cursor)) {
    char sign = current(cursor);
    if (sign == '#' || sign == '+') {
      // A sign never reaches into the neighbouring octave, nor turns a natural into another one.
      if (letter == 'E' || letter == 'B') refuseTune();
      ++position;
      ++cursor.position;
    } else if (sign == '-') {
      if (letter == 'C' || letter == 'F') refuseTune();
      --position;
      ++cursor.position;
    }
  }
  std::uint32_t ticks = readDuration(reader, readNoteLength(reader));
  queueTone(reader, notePeriod(position, reader.state.octave), ticks);
}

void playNumberedNote(Reader& reader) {
  std::uint32_t number = requireNumber(reader, 0, HighestNoteNumber);
  std::uint32_t ticks = readDuration(reader, reader.state.defaultLength);
  if (number == 0) {
    queueTone(reader, SilencePeriod, ticks);
    return;
  }
  std::uint32_t semitone = number - 1;  // N1 is octave 0 C; the current octave is not used
  queueTone(reader, notePeriod(semitone % SemitonesPerOctave, semitone / SemitonesPerOctave),
            ticks);
}

// The letter of an "M" command must follow it directly.
void setMode(Reader& reader) {
  Cursor& cursor = reader.cursor;
  if (atEnd(cursor)) refuseTune();
  char mode = upper(current(cursor));
  ++cursor.position;
  switch (mode) {
    case 'F':
      reader.state.background = false;
      break;
    case 'B':
      reader.state.background = true;
      break;
    case 'N':
      reader.state.articulation = Articulation::Normal;
      break;
    case 'L':
      reader.state.articulation = Articulation::Legato;
      break;
    case 'S':
      reader.state.articulation = Articulation::Staccato;
      break;
    default:
      refuseTune();
  }
}

void enterReferencedTune(Reader& reader) {
  Cursor& cursor = reader.cursor;
  skipBlanks(cursor);
  if (remaining(cursor) < ReferenceBytes) refuseTune();
  if (static_cast<std::uint8_t>(current(cursor)) != TuneReferenceType) refuseTune();
  std::uint32_t index = decodeLocator(cursor.text.substr(cursor.position + 1, LocatorBytes));
  std::string_view tune = referencedTune(reader.references, index);
  if (reader.depth == MaxTuneNesting) refuseTune();
  if (reader.referencesEntered == MaxTuneReferencesPerCall) refuseTune();
  ++reader.referencesEntered;
  cursor.position += ReferenceBytes;
  reader.saved[reader.depth++] = cursor;
  cursor = Cursor{tune, 0};
}

void playCommand(Reader& reader, char command) {
  TuneState& state = reader.state;
  switch (command) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'G':
      playNote(reader, command);
      break;
    case 'P':
      queueTone(reader, SilencePeriod, readDuration(reader, readNoteLength(reader)));
      break;
    case 'N':
      playNumberedNote(reader);
      break;
    case 'L':
      state.defaultLength = requireNumber(reader, ShortestLength, LongestLength);
      break;
    case 'O':
      state.octave = requireNumber(reader, 0, HighestOctave);
      break;
    case 'T':
      state.wholeNoteTicks =
          WholeNoteTicksAtTempoOne / requireNumber(reader, SlowestTempo, FastestTempo);
      break;
    case '>':
      if (state.octave < HighestOctave) ++state.octave;
      break;
    case '<':
      if (state.octave > 0) --state.octave;
      break;
    case 'M':
      setMode(reader);
      break;
    case 'X':
      enterReferencedTune(reader);
      break;
    case ',':
    case ';':
      break;
    default:
      refuseTune();
  }
}

}  // namespace

void playTune(TuneState& state, ToneSink& sink, std::string_view tune,
              const TuneReferences& references) {
  Reader reader{state, sink, references, Cursor{tune, 0}};
  for (;;) {
    Cursor& cursor = reader.cursor;
    skipBlanks(cursor);
    if (atEnd(cursor)) {
      if (reader.depth == 0) break;
      cursor = reader.saved[--reader.depth];  // back to just after the reference
      continue;
    }
    char command = upper(current(cursor));
    ++cursor.position;
    playCommand(reader, command);
  }
  if (!state.background) sink.waitUntilDrained();
}

void playTune(TuneState& state, ToneSink& sink, std::string_view tune) {
  // Empty tables allocate nothing: every reference in such a tune names an unknown entry.
  const TuneReferences none;
  playTune(state, sink, tune, none);
}
