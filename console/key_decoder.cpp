#include "console/key_decoder.h"

#include <array>

namespace {

constexpr char EscapeByte = '\x1b';
constexpr unsigned char BackspaceByte = 8;
constexpr unsigned char DeleteByte = 127;
// No key sends a longer sequence; a runaway one is cut off here so that a
// stream of parameter bytes cannot hold keys back for ever.
constexpr std::size_t LongestSequenceBytes = 32;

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
  if (plain && last == 'D') return decoded(KeyKind::LeftArrow, at + 1);
  if (plain && introducer == 'O' && last == 'M') return decoded(KeyKind::Enter, at + 1);
  return decoded(KeyKind::Ignored, at + 1);
}

DecodedKey decodeEscape(std::string_view input, bool inputPaused) {
  if (input.size() == 1) return inputPaused ? decoded(KeyKind::Escape, 1) : waitForMore();
  if (input[1] == '[' || input[1] == 'O') return decodeSequence(input, inputPaused);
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
    return {{KeyKind::Character, input.front()}, 1};
  }
  switch (first) {
    case '\r':
    case '\n':
      return decoded(KeyKind::Enter, 1);
    case BackspaceByte:
    case DeleteByte:
      return decoded(KeyKind::Backspace, 1);
    case EscapeByte:
      return decodeEscape(input, inputPaused);
    default:
      return decoded(KeyKind::Ignored, 1);
  }
}
