#include "console/key_decoder.h"

#include <array>

#include "text/utf8.h"

namespace {

constexpr char EscapeByte = '\x1b';
constexpr char BellByte = '\x07';
constexpr char StringTerminatorFinal = '\\';  // ESC \ ends a control string
constexpr unsigned char BackspaceByte = 8;
constexpr unsigned char DeleteByte = 127;
constexpr unsigned char CtrlDByte = 4;   // a shell's end of file
constexpr unsigned char CtrlUByte = 21;  // a shell's erase-line
constexpr unsigned char CtrlWByte = 23;  // a shell's erase-word
// No key sends a longer sequence; a runaway one is cut off here so that a
// stream of parameter bytes cannot hold keys back for ever.
constexpr std::size_t LongestSequenceBytes = 32;
// An X10 mouse report: ESC [ M, then button, column and row, one byte each.
constexpr std::size_t MouseReportBytes = 6;

// The byte classes of a control sequence (ECMA-48): parameters, then
// intermediates, then one final byte.
constexpr bool isParameter(unsigned char byte) { return byte >= 0x30 && byte <= 0x3f; }
constexpr bool isIntermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x2f; }
constexpr bool isFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7e; }

constexpr DecodedKey waitForMore() { return {{KeyKind::Ignored, 0}, 0}; }
constexpr DecodedKey decoded(KeyKind kind, std::size_t length) { return {{kind, 0}, length}; }

// A sequence the terminal's description names. Ones that begin with a
// printable character would swallow typed text, so they are not used.
bool usable(std::string_view sequence) {
  if (sequence.empty()) return false;
  return !isPrintable(sequence.front());
}

// ESC, an introducer ('[' or 'O'), then parameters, intermediates and a
// final byte. Without parameters, final D is the Left arrow, and after 'O'
// final M is the keypad's Enter; everything else is some other key.
DecodedKey decodeSequence(std::string_view input, bool inputPaused) {
  const char introducer = input[1];
  std::size_t at = 2;
  // The Linux console's function keys: ESC [ [ and one more byte.
  if (introducer == '[' && input.size() > at && input[at] == '[') {
    ++at;
    if (at == input.size()) return inputPaused ? decoded(KeyKind::Ignored, at) : waitForMore();
    return decoded(KeyKind::Ignored, isFinal(static_cast<unsigned char>(input[at])) ? at + 1 : at);
  }
  while (at < input.size() && at < LongestSequenceBytes &&
         isParameter(static_cast<unsigned char>(input[at]))) {
    ++at;
  }
  while (at < input.size() && at < LongestSequenceBytes &&
         isIntermediate(static_cast<unsigned char>(input[at]))) {
    ++at;
  }
  if (at >= LongestSequenceBytes) return decoded(KeyKind::Ignored, at);
  if (at == input.size()) {
    return inputPaused ? decoded(KeyKind::Ignored, input.size()) : waitForMore();
  }
  const auto last = static_cast<unsigned char>(input[at]);
  // A byte that cannot belong to the sequence breaks it off; it is a key
  // of its own.
  if (!isFinal(last)) return decoded(KeyKind::Ignored, at);
  const bool plain = at == 2;
  if (plain && introducer == '[' && last == 'M') {
    // The three bytes of a mouse report can be anything; they are not typing.
    if (input.size() >= MouseReportBytes) return decoded(KeyKind::Ignored, MouseReportBytes);
    return inputPaused ? decoded(KeyKind::Ignored, input.size()) : waitForMore();
  }
  if (plain && last == 'D') return decoded(KeyKind::LeftArrow, at + 1);
  if (plain && introducer == 'O' && last == 'M') return decoded(KeyKind::Enter, at + 1);
  return decoded(KeyKind::Ignored, at + 1);
}

// DCS, SOS, OSC, PM and APC: what a terminal sends in answer to a query, a
// string of any bytes up to the string terminator.
constexpr bool startsControlString(char second) {
  return second == 'P' || second == 'X' || second == ']' || second == '^' || second == '_';
}

// A control string ends at BEL or at ESC \, both taken with it. Another ESC
// ends it too, without being taken: it begins the next key. One that runs
// past LongestHeldBackBytes is cut off there.
DecodedKey decodeControlString(std::string_view input, bool inputPaused) {
  for (std::size_t at = 2; at < input.size() && at < LongestHeldBackBytes; ++at) {
    if (input[at] == BellByte) return decoded(KeyKind::Ignored, at + 1);
    if (input[at] != EscapeByte) continue;
    if (at + 1 == input.size()) break;
    return decoded(KeyKind::Ignored, input[at + 1] == StringTerminatorFinal ? at + 2 : at);
  }
  if (input.size() >= LongestHeldBackBytes) return decoded(KeyKind::Ignored, LongestHeldBackBytes);
  return inputPaused ? decoded(KeyKind::Ignored, input.size()) : waitForMore();
}

DecodedKey decodeEscape(std::string_view input, bool inputPaused) {
  if (input.size() == 1) return inputPaused ? decoded(KeyKind::Escape, 1) : waitForMore();
  const char second = input[1];
  if (second == '[' || second == 'O') return decodeSequence(input, inputPaused);
  if (startsControlString(second)) return decodeControlString(input, inputPaused);
  // Escape with a printable character at once behind it is what terminals
  // send for Alt and that key: a key of its own, which the editor ignores.
  if (isPrintable(second)) return decoded(KeyKind::Ignored, 2);
  return decoded(KeyKind::Escape, 1);
}

}  // namespace

DecodedKey decodeKey(std::string_view input, const KeySequences& sequences, bool inputPaused) {
  if (input.empty()) return waitForMore();
  const std::array<std::pair<std::string_view, KeyKind>, 3> named{{
      {sequences.enter, KeyKind::Enter},
      {sequences.backspace, KeyKind::Backspace},
      {sequences.left, KeyKind::LeftArrow},
  }};
  for (const auto& [sequence, kind] : named) {
    if (!usable(sequence)) continue;
    if (input.starts_with(sequence)) return decoded(kind, sequence.size());
    if (!inputPaused && sequence.starts_with(input)) return waitForMore();
  }
  const auto first = static_cast<unsigned char>(input.front());
  if (isPrintable(input.front())) {
    return {{KeyKind::Character, first}, 1};
  }
  // A UTF-8 sequence is one character, however many bytes it takes.
  if (first >= 0x80) {
    if (isUtf8Prefix(input)) {
      return inputPaused ? decoded(KeyKind::Ignored, input.size()) : waitForMore();
    }
    const Utf8Character read = decodeUtf8(input);
    if (read.valid) return {{KeyKind::Character, read.character}, read.length};
  }
  switch (first) {
    case '\r':
    case '\n':
      return decoded(KeyKind::Enter, 1);
    case BackspaceByte:
    case DeleteByte:
      return decoded(KeyKind::Backspace, 1);
    case CtrlDByte:
      return decoded(KeyKind::EndOfFile, 1);
    case CtrlUByte:
      return decoded(KeyKind::EraseLine, 1);
    case CtrlWByte:
      return decoded(KeyKind::EraseWord, 1);
    case EscapeByte:
      return decodeEscape(input, inputPaused);
    default:
      return decoded(KeyKind::Ignored, 1);
  }
}
