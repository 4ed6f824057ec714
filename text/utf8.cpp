#include "text/utf8.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char32_t LastCodePoint = 0x10FFFF;
constexpr char32_t FirstSurrogate = 0xD800;
constexpr char32_t LastSurrogate = 0xDFFF;
constexpr unsigned char ContinuationMask = 0xC0;
constexpr unsigned char ContinuationBits = 0x80;
constexpr char32_t LastAscii = 0x7F;
constexpr char32_t LastTwoByte = 0x7FF;
constexpr char32_t LastThreeByte = 0xFFFF;
// The smallest character each length may carry; anything below is an overlong form.
constexpr std::array<char32_t, 5> SmallestOfLength{0, 0, 0x80, 0x800, 0x10000};

constexpr bool isContinuation(unsigned char byte) {
  return (byte & ContinuationMask) == ContinuationBits;
}

}  // namespace

std::size_t utf8SequenceLength(unsigned char first) {
  if (first < 0x80) return 1;
  if (first >= 0xC2 && first <= 0xDF) return 2;
  if (first >= 0xE0 && first <= 0xEF) return 3;
  if (first >= 0xF0 && first <= 0xF4) return 4;
  return 0;
}

Utf8Character decodeUtf8(std::string_view bytes) {
  const auto first = static_cast<unsigned char>(bytes.front());
  const std::size_t length = utf8SequenceLength(first);
  const Utf8Character invalid{first, 1, false};
  if (length == 0 || bytes.size() < length) return invalid;
  if (length == 1) return {first, 1, true};
  char32_t character = first & (0x7F >> length);
  for (std::size_t at = 1; at < length; ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (!isContinuation(byte)) return invalid;
    character = (character << 6) | (byte & 0x3F);
  }
  if (character < SmallestOfLength[length] || character > LastCodePoint ||
      (character >= FirstSurrogate && character <= LastSurrogate)) {
    return invalid;
  }
  return {character, length, true};
}

bool isUtf8Prefix(std::string_view bytes) {
  if (bytes.empty()) return false;
  const std::size_t length = utf8SequenceLength(static_cast<unsigned char>(bytes.front()));
  if (length < 2 || bytes.size() >= length) return false;
  for (std::size_t at = 1; at < bytes.size(); ++at) {
    if (!isContinuation(static_cast<unsigned char>(bytes[at]))) return false;
  }
  // The second byte already tells an overlong form, a surrogate or a too large value.
  if (bytes.size() >= 2) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (first == 0xE0 && second < 0xA0) return false;
    if (first == 0xED && second > 0x9F) return false;
    if (first == 0xF0 && second < 0x90) return false;
    if (first == 0xF4 && second > 0x8F) return false;
  }
  return true;
}

void appendUtf8(std::string& out, char32_t character) {
  if (character <= LastAscii) {
    out += static_cast<char>(character);
  } else if (character <= LastTwoByte) {
    out += static_cast<char>(0xC0 | (character >> 6));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character <= LastThreeByte) {
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (character >> 18));
    out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

std::size_t firstInvalidUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // ASCII runs are the common case; they need no decoding.
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const Utf8Character read = decodeUtf8(text.substr(at));
    if (!read.valid) return at;
    at += read.length;
  }
  return text.size();
}

std::size_t utf8CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) at += decodeUtf8(text.substr(at)).length;
  return count;
}

void removeLastUtf8Character(std::string& text) {
  std::size_t at = text.size() - 1;
  while (at > 0 && isContinuation(static_cast<unsigned char>(text[at]))) --at;
  text.erase(at);
}

namespace {

constexpr char FirstPrintable = 0x20;
constexpr char Delete = 0x7F;

bool isPrintableAscii(char c) { return c >= FirstPrintable && c < Delete; }

#if defined(__SSE2__)
// The bits set in a mask of at most 16: there are few, and a loop needs no library call on
// processors without a popcount instruction.
std::size_t bitsSet(unsigned mask) {
  std::size_t count = 0;
  for (; mask != 0; mask &= mask - 1) ++count;
  return count;
}
#endif

// The run at the front of `text` of printable ASCII but `stop`, and of line feeds too when
// CountLines, counted in `lineFeeds`. Sixteen bytes at a time where the processor has SSE2, as
// most of a question file is such text; byte by byte elsewhere.
template <bool CountLines>
std::size_t asciiRun(std::string_view text, int stop, std::size_t& lineFeeds) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t at = 0;
#if defined(__SSE2__)
  constexpr std::size_t Lane = sizeof(__m128i);
  constexpr unsigned AllLanes = 0xFFFFu;
  const __m128i belowPrintable = _mm_set1_epi8(FirstPrintable - 1);
  const __m128i del = _mm_set1_epi8(Delete);
  const __m128i stopByte = _mm_set1_epi8(static_cast<char>(stop));
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const auto printable = [&](__m128i bytes) {
    // Compared as signed bytes, those of 128 and more are below the printable ones.
    return _mm_and_si128(_mm_cmpgt_epi8(bytes, belowPrintable), _mm_cmplt_epi8(bytes, del));
  };
  if constexpr (CountLines) {
    // A whole file at a time: two lanes a step, their line feeds added up lane by lane and
    // summed now and then, before a lane's count could pass 255.
    constexpr unsigned StepsBeforeSum = 127;
    const __m128i zero = _mm_setzero_si128();
    __m128i counts = zero;
    unsigned steps = 0;
    const auto sum = [&] {
      const __m128i sums = _mm_sad_epu8(counts, zero);
      lineFeeds += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                   static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
      counts = zero;
      steps = 0;
    };
    for (; at + 2 * Lane <= size; at += 2 * Lane) {
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + Lane));
      const __m128i firstFeeds = _mm_cmpeq_epi8(first, lineFeed);
      const __m128i secondFeeds = _mm_cmpeq_epi8(second, lineFeed);
      const __m128i kept = _mm_and_si128(_mm_or_si128(printable(first), firstFeeds),
                                         _mm_or_si128(printable(second), secondFeeds));
      if (static_cast<unsigned>(_mm_movemask_epi8(kept)) != AllLanes) break;
      // A lane that matched is all ones, -1: subtracting it counts one.
      counts = _mm_sub_epi8(_mm_sub_epi8(counts, firstFeeds), secondFeeds);
      if (++steps == StepsBeforeSum) sum();
    }
    sum();
  }
  // The rest a lane at a time, up to the byte that ends the run.
  for (; at + Lane <= size; at += Lane) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    __m128i kept = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, stopByte), printable(bytes));
    unsigned feeds = 0;
    if constexpr (CountLines) {
      const __m128i fed = _mm_cmpeq_epi8(bytes, lineFeed);
      kept = _mm_or_si128(kept, fed);
      feeds = static_cast<unsigned>(_mm_movemask_epi8(fed));
    }
    const auto keptLanes = static_cast<unsigned>(_mm_movemask_epi8(kept));
    if (keptLanes != AllLanes) {
      const int first = std::countr_zero(~keptLanes);
      if constexpr (CountLines) lineFeeds += bitsSet(feeds & ((1u << first) - 1));
      return at + static_cast<std::size_t>(first);
    }
    if constexpr (CountLines) lineFeeds += bitsSet(feeds);
  }
#endif
  if constexpr (!CountLines) {
    // Eight bytes at a time, for a short text or the end of one. A byte below 32 or the stop
    // byte borrows into its high bit; one of 127 or more has it set after adding 1.
    constexpr std::uint64_t Ones = 0x0101010101010101u;
    constexpr std::uint64_t HighBits = 0x8080808080808080u;
    const std::uint64_t stops = Ones * static_cast<unsigned char>(stop);
    for (; at + sizeof(std::uint64_t) <= size; at += sizeof(std::uint64_t)) {
      std::uint64_t word = 0;
      std::memcpy(&word, data + at, sizeof word);
      const std::uint64_t matched = word ^ stops;
      const std::uint64_t stopped = (matched - Ones) & ~matched;
      const std::uint64_t below = (word - Ones * FirstPrintable) & ~word;
      const std::uint64_t above = (word + Ones) | word;
      if (((stopped | below | above) & HighBits) != 0) break;
    }
  }
  for (; at < size; ++at) {
    const char c = data[at];
    if (CountLines && c == '\n') {
      ++lineFeeds;
      continue;
    }
    if (!isPrintableAscii(c) || c == stop) break;
  }
  return at;
}

// No byte of a text is this: a run stopped by it stops only where the text stops being plain.
constexpr int NoStop = 256;

}  // namespace

std::size_t printableAsciiPrefix(std::string_view text) {
  std::size_t unused = 0;
  return asciiRun<false>(text, NoStop, unused);
}

std::size_t printableAsciiPrefixBefore(std::string_view text, char stop) {
  std::size_t unused = 0;
  return asciiRun<false>(text, static_cast<unsigned char>(stop), unused);
}

PlainRun printableAsciiLines(std::string_view text) {
  PlainRun run;
  run.length = asciiRun<true>(text, NoStop, run.lineFeeds);
  return run;
}
