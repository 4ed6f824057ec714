// Fuzzes the decoder that turns the bytes a terminal sends into keys.
//
// Input: one byte with the lengths (0 to 3) of the terminal's own Enter, Backspace and Left
// sequences, their bytes, one byte that seeds how the stream is cut into pieces and where the
// typing pauses, then the byte stream itself.
//
// Every call sees an input copied to a buffer of exactly its size, so a read past its end is an
// AddressSanitizer error. Checked: a key takes no more bytes than there are; after a pause it
// takes at least one, so every byte is consumed; it waits for more only with a short sequence
// begun; only the kinds a keyboard can produce come out (never a break or an end of input); a
// printable byte is always the character itself; ESC is taken alone only before a byte that is
// no character (Alt and a key, control strings and mouse reports are taken whole); and the stream
// cut into pieces, with pauses at the same places, gives the same keys as each stretch between
// pauses decoded whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"
#include "console/terminal.h"
#include "tests/fuzz/fuzz_check.h"
#include "text/utf8.h"

namespace {

constexpr std::size_t LongestNamedSequence = 3;
constexpr std::size_t MouseReportBytes = 6;  // ESC [ M and three bytes
constexpr unsigned FirstPrintable = 32;
constexpr unsigned LastPrintable = 126;
constexpr std::size_t LongestPiece = 8;
constexpr unsigned PauseOneIn = 8;  // about one piece in eight ends with a pause

struct DecodedStream {
  std::vector<Key> keys;
  std::vector<std::size_t> lengths;
};

bool sameKey(const Key& a, const Key& b) {
  return a.kind == b.kind && (a.kind != KeyKind::Character || a.character == b.character);
}

// One call on an exact copy of the bytes, with the checks every single call must pass.
FUZZ_UNTRACED DecodedKey decodeChecked(std::string_view bytes, const KeySequences& sequences,
                                       bool paused) {
  const std::size_t size = bytes.size();
  const auto exact = std::make_unique<char[]>(size == 0 ? 1 : size);
  for (std::size_t i = 0; i < size; ++i) exact[i] = bytes[i];
  const DecodedKey decoded = decodeKey(std::string_view(exact.get(), size), sequences, paused);

  fuzzCheck(decoded.length <= size, "a key takes no more bytes than there are");
  if (paused && size > 0) fuzzCheck(decoded.length >= 1, "after a pause a key is always taken");
  if (decoded.length == 0) {
    fuzzCheck(!paused || size == 0, "no waiting after a pause");
    fuzzCheck(size < LongestHeldBackBytes, "only a short unfinished sequence is waited for");
    return decoded;
  }
  fuzzCheck(decoded.length <= LongestHeldBackBytes, "no key is longer than what may be held back");
  const KeyKind kind = decoded.key.kind;
  fuzzCheck(kind == KeyKind::Character || kind == KeyKind::Enter || kind == KeyKind::Backspace ||
                kind == KeyKind::LeftArrow || kind == KeyKind::Escape ||
                kind == KeyKind::EraseLine || kind == KeyKind::EraseWord ||
                kind == KeyKind::EndOfFile || kind == KeyKind::Ignored,
            "only keyboard keys come out of the decoder");
  const auto first = static_cast<unsigned char>(bytes.front());
  if (first >= FirstPrintable && first <= LastPrintable) {
    fuzzCheck(kind == KeyKind::Character && decoded.key.character == first && decoded.length == 1,
              "a printable byte is that character");
  }
  if (kind == KeyKind::Character && first < 0x80) {
    fuzzCheck(decoded.length == 1 && decoded.key.character == first,
              "a character key below 128 is its own byte");
  }
  if (kind == KeyKind::Character && first >= 0x80) {
    // Beyond ASCII: exactly the bytes of one valid UTF-8 sequence.
    const Utf8Character read = decodeUtf8(bytes);
    fuzzCheck(
        read.valid && read.length == decoded.length && read.character == decoded.key.character,
        "a character key beyond ASCII is one whole UTF-8 sequence");
  }
  // Nothing that begins with ESC leaves typed text behind: Alt and a key,
  // mouse reports and terminal replies are taken whole.
  const bool named = [&] {
    for (const std::string* sequence : {&sequences.enter, &sequences.backspace, &sequences.left}) {
      if (!sequence->empty() && bytes.starts_with(*sequence)) return true;
    }
    return false;
  }();
  if (first == 0x1b && size >= 2 && decoded.length == 1 && !named) {
    const auto second = static_cast<unsigned char>(bytes[1]);
    fuzzCheck(kind == KeyKind::Escape && (second < FirstPrintable || second > LastPrintable),
              "Escape alone only before a byte that is no character");
  }
  if (bytes.starts_with("\x1b[M") && size >= MouseReportBytes && !named) {
    fuzzCheck(decoded.length == MouseReportBytes && kind == KeyKind::Ignored,
              "a mouse report is taken whole");
  }
  return decoded;
}

// Takes every key the buffer allows; with `paused`, all of it.
FUZZ_UNTRACED void takeKeys(std::string& buffer, const KeySequences& sequences, bool paused,
                            DecodedStream& out) {
  std::size_t at = 0;
  while (at < buffer.size()) {
    const DecodedKey decoded =
        decodeChecked(std::string_view(buffer).substr(at), sequences, paused);
    if (decoded.length == 0) break;
    out.keys.push_back(decoded.key);
    out.lengths.push_back(decoded.length);
    at += decoded.length;
  }
  buffer.erase(0, at);
  if (paused) fuzzCheck(buffer.empty(), "a pause leaves no byte undecoded");
}

// A tiny generator for the piece lengths and pauses, so that they follow from the input.
struct Cuts {
  std::uint64_t state;
  std::uint64_t next() {
    state = (state * 1664525u + 1013904223u) % (std::uint64_t{1} << 32);
    return state >> 16;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  auto take = [&](std::size_t n) {
    std::string bytes;
    for (; n > 0 && at < size; --n) bytes += static_cast<char>(data[at++]);
    return bytes;
  };
  if (size < 2) return 0;
  const std::uint8_t lengths = data[at++];
  KeySequences sequences;
  sequences.enter = take(lengths % (LongestNamedSequence + 1));
  sequences.backspace = take(lengths / 4 % (LongestNamedSequence + 1));
  sequences.left = take(lengths / 16 % (LongestNamedSequence + 1));
  Cuts cuts{at < size ? data[at++] : 0u};
  const std::string_view stream(reinterpret_cast<const char*>(data + at), size - at);

  decodeChecked("", sequences, false);  // nothing typed yet: nothing to take
  decodeChecked("", sequences, true);

  // Piece by piece, as the bytes would arrive, pausing now and then.
  DecodedStream piecewise;
  DecodedStream whole;
  std::string buffer;
  std::string stretch;  // the bytes since the last pause
  std::size_t from = 0;
  while (from < stream.size()) {
    const std::size_t piece = cuts.next() % LongestPiece + 1;
    const bool pause = cuts.next() % PauseOneIn == 0 || from + piece >= stream.size();
    const std::string_view bytes = stream.substr(from, piece);
    from += bytes.size();
    buffer += bytes;
    stretch += bytes;
    takeKeys(buffer, sequences, pause, piecewise);
    if (pause) {
      // The same stretch as if it had all arrived before the pause.
      std::string all = stretch;
      takeKeys(all, sequences, false, whole);
      takeKeys(all, sequences, true, whole);
      stretch.clear();
    }
  }
  fuzzCheck(piecewise.keys.size() == whole.keys.size(), "the same number of keys in pieces");
  for (std::size_t i = 0; i < whole.keys.size(); ++i) {
    fuzzCheck(sameKey(piecewise.keys[i], whole.keys[i]) && piecewise.lengths[i] == whole.lengths[i],
              "the same keys in pieces as whole");
  }
  return 0;
}
