#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.h"

namespace {

// What xterm's description gives in keypad transmit mode.
const KeySequences Xterm{"\x1bOM", "\x7f", "\x1bOD"};

// Keys as letters, for readable tables: a typed character stands for
// itself; E Enter, B Backspace, L Left arrow, X Escape, i Ignored; ^U, ^W
// and ^D the shell's erase-line, erase-word and end-of-file keys.
std::string spell(const Key& key) {
  switch (key.kind) {
    case KeyKind::Character: {
      std::string text;
      appendUtf8(text, key.character);
      return text;
    }
    case KeyKind::Enter:
      return "E";
    case KeyKind::Backspace:
      return "B";
    case KeyKind::LeftArrow:
      return "L";
    case KeyKind::Escape:
      return "X";
    case KeyKind::EraseLine:
      return "^U";
    case KeyKind::EraseWord:
      return "^W";
    case KeyKind::EndOfFile:
      return "^D";
    case KeyKind::Ignored:
      return "i";
    case KeyKind::Break:
      return "!";
    case KeyKind::EndOfInput:
      return "$";
  }
  return "?";
}

// Every key of `input` as it all arrived at once and then paused; each key
// spelled and followed by '.'.
std::string decodeAll(std::string_view input, const KeySequences& sequences = Xterm) {
  std::string keys;
  while (!input.empty()) {
    const DecodedKey decoded = decodeKey(input, sequences, true);
    if (decoded.length == 0 || decoded.length > input.size()) return keys + "<stuck>";
    keys += spell(decoded.key) + ".";
    input.remove_prefix(decoded.length);
  }
  return keys;
}

// The keys of `input` arriving in pieces: each decision is taken as soon as
// the bytes so far allow it, the rest after the input pauses.
std::string decodePiecewise(std::string_view input, const std::vector<std::size_t>& cuts,
                            const KeySequences& sequences = Xterm) {
  std::string keys;
  std::string pending;
  std::size_t from = 0;
  auto takeKeys = [&](bool paused) {
    for (;;) {
      const DecodedKey decoded = decodeKey(pending, sequences, paused);
      if (decoded.length == 0 || pending.empty()) return;
      keys += spell(decoded.key) + ".";
      pending.erase(0, decoded.length);
    }
  };
  for (const std::size_t cut : cuts) {
    pending += input.substr(from, cut - from);
    from = cut;
    takeKeys(false);
  }
  pending += input.substr(from);
  takeKeys(false);
  takeKeys(true);
  return keys;
}

TEST(KeyDecoder, DecodesTheKeysTheLineEditorUses) {
  const struct {
    std::string_view input;
    std::string_view keys;
  } cases[] = {
      {"Moses 1,2", "M.o.s.e.s. .1.,.2."},
      {" ~", " .~."},
      {"\r", "E."},
      {"\n", "E."},
      {"\x1bOM", "E."},  // keypad Enter
      {"\x7f", "B."},
      {"\b", "B."},
      {"\x1bOD", "L."},  // keypad transmit mode
      {"\x1b[D", "L."},  // normal cursor keys
      {"\x1b", "X."},    // alone
      {"\x1b\x1b", "X.X."},
      {"\x1b\r", "X.E."},
      // The keys shells erase and end with.
      {"ab\x15\x17\x04", "a.b.^U.^W.^D."},
      {"\x1b\x17", "X.^W."},
      // Alt and a key: Escape with the key at once behind it, ignored whole.
      {"bus\x1bh", "b.u.s.i."},
      {"\x1b"
       "a\x1b"
       "H\x1b \x1b~\x1b"
       "1",
       "i.i.i.i.i."},
      // A terminal's replies: control strings up to ST or BEL, ignored whole.
      {"\x1b]11;rgb:0000/0000/0000\x1b\\", "i."},  // OSC, ended by ST
      {"\x1b]10;rgb:ffff/ffff/ffff\x07"
       "a",
       "i.a."},                                                   // OSC, ended by BEL
      {"\x1bP1$r0m\x1b\\\x1bP>|xterm(390)\x1b\\", "i.i."},        // DCS
      {"\x1b_Gi=1;OK\x1b\\\x1b^pm\x07\x1bXsos\x1b\\", "i.i.i."},  // APC, PM, SOS
      {"\x1b]2;title\x1b[D", "i.L."},                             // broken off by the next key
      // X10 mouse reports: ESC [ M and three bytes of any value.
      {"\x1b[M !!\x1b[M#\xff\x80x", "i.i.x."},
      // Other keys are taken whole and ignored.
      {"\x1b[A\x1b[B\x1b[C", "i.i.i."},            // Up, Down, Right
      {"\x1bOA\x1bOP", "i.i."},                    // Up and F1 in keypad mode
      {"\x1b[15~\x1b[24~", "i.i."},                // F5, F12
      {"\x1b[1;5D\x1b[1;2D", "i.i."},              // Ctrl+Left, Shift+Left
      {"\x1bO5D", "i."},                           // Ctrl+Left, older form
      {"\x1b[3~\x1b[2~\x1b[H\x1b[F", "i.i.i.i."},  // Delete, Insert, Home, End
      {"\x1b[[A", "i."},                           // the Linux console's F1
      {"\x1b[27;5;13~", "i."},                     // Ctrl+Enter, other keys mode
      // Other bytes are ignored one by one.
      {"\t\x01\x03\x1a\x1c", "i.i.i.i.i."},
      {"\x80\xff", "i.i."},
      // UTF-8: one character per sequence, however long; broken ones are
      // ignored byte by byte.
      {"\xc3\xa9s\xc3\xa4\xc3\xbc", "\xc3\xa9.s.\xc3\xa4.\xc3\xbc."},  // é, s, ä, ü
      {"\xd7\x90\xd0\x96\xe2\x82\xac\xf0\x9d\x90\x80",
       "\xd7\x90.\xd0\x96.\xe2\x82\xac.\xf0\x9d\x90\x80."},  // alef, zhe, euro, a 4-byte one
      {"\xc3", "i."},                                        // cut short when the input paused
      {"\xc3"
       "a",
       "i.a."},                                // broken off by a byte that cannot continue it
      {"\xc0\xaf\xe0\x80\xaf", "i.i.i.i.i."},  // overlong forms
      {"\xed\xa0\x80", "i.i.i."},              // a surrogate
      {"\xf4\x90\x80\x80", "i.i.i.i."},        // beyond U+10FFFF
      // A sequence broken off by a byte that cannot be in it; that byte is
      // a key of its own.
      {"\x1b[1\r", "i.E."},
      {"\x1b[1;5", "i."},  // unfinished when the input paused
      {"\x1bO", "i."},
      {"\x1b[", "i."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decodeAll(c.input), c.keys) << testing::PrintToString(c.input);
}

TEST(KeyDecoder, UsesTheSequencesTheTerminalDescriptionGives) {
  const KeySequences odd{"\x1b[8~", "\x1b[Z", "\x1bOt"};
  EXPECT_EQ(decodeAll("\x1b[8~\x1b[Z\x1bOt\x1b[D\x7f", odd), "E.B.L.L.B.");
  // A description whose sequence starts with a printable character would
  // swallow typed text: not used.
  EXPECT_EQ(decodeAll("hello", KeySequences{"h", "e", "l"}), "h.e.l.l.o.");
  EXPECT_EQ(decodeAll("\x1bOM\x1bOD", KeySequences{}), "E.L.");
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceUntilTheInputPauses) {
  for (std::string_view start :
       {"\x1b", "\x1b[", "\x1bO", "\x1b[1;", "\x1b[[", "\x1b[15", "\x1b]11;rgb", "\x1bPab\x1b",
        "\x1b[M", "\x1b[M !", "\xc3", "\xe2\x82", "\xf0\x9d\x90"}) {
    EXPECT_EQ(decodeKey(start, Xterm, false).length, 0u) << testing::PrintToString(start);
    EXPECT_EQ(decodeKey(start, Xterm, true).length, start.size()) << testing::PrintToString(start);
  }
  EXPECT_EQ(decodeKey("", Xterm, true).length, 0u);
  // Only Escape itself is a key when it stands alone.
  EXPECT_EQ(decodeKey("\x1b", Xterm, true).key.kind, KeyKind::Escape);
  EXPECT_EQ(decodeKey("\x1b[", Xterm, true).key.kind, KeyKind::Ignored);
}

TEST(KeyDecoder, ARunawaySequenceIsCutOff) {
  for (const std::string& runaway :
       {"\x1b[" + std::string(100, '1'), "\x1b]" + std::string(2 * LongestHeldBackBytes, 'x')}) {
    const DecodedKey decoded = decodeKey(runaway, Xterm, false);
    EXPECT_GT(decoded.length, 0u);
    EXPECT_LE(decoded.length, LongestHeldBackBytes);
    EXPECT_EQ(decoded.key.kind, KeyKind::Ignored);
  }
}

// Bytes arrive in pieces of any size: the keys must be those of the whole
// stream at once. Random streams of the bytes that matter.
TEST(KeyDecoder, PiecesGiveTheKeysOfTheWhole) {
  const std::string_view alphabet =
      "\x1b\x1b\x1b[O[D;M15~a\r\x7f\b\t\x80\xc3\xa9\xe2\x82\xac\xf0\x9d]P\\\x07";
  std::mt19937 random(20240101);
  for (int trial = 0; trial < 3000; ++trial) {
    std::string input;
    const auto length = std::uniform_int_distribution<std::size_t>(1, 24)(random);
    for (std::size_t i = 0; i < length; ++i) {
      input += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    }
    std::vector<std::size_t> cuts;
    for (std::size_t at = 1; at < input.size(); ++at) {
      if (random() % 3 == 0) cuts.push_back(at);
    }
    // The whole, when it never pauses but at its end.
    const std::string whole = decodePiecewise(input, {});
    ASSERT_EQ(decodePiecewise(input, cuts), whole) << testing::PrintToString(input);
    ASSERT_EQ(whole.find("<stuck>"), std::string::npos);
  }
}

}  // namespace
