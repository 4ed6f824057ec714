#pragma once

#include <cstdint>
#include <span>

// Tables of the Unicode Character Database, generated into text/unicode_tables.cpp by
// scripts/generate_unicode_tables.py. Every table is sorted by its first code point.

struct CodeRange {
  char32_t first;
  char32_t last;
};

// A character's full canonical decomposition: `length` characters of decompositionCharacters()
// from `start`.
struct Decomposition {
  char32_t character;
  std::uint16_t start;
  std::uint8_t length;
};

// Two characters that compose canonically into a third (composition exclusions left out).
struct Composition {
  char32_t first;
  char32_t second;
  char32_t composite;
};

struct CombiningClassRange {
  char32_t first;
  char32_t last;
  std::uint8_t combiningClass;
};

std::span<const char32_t> decompositionCharacters();
std::span<const Decomposition> decompositions();
std::span<const Composition> compositions();
std::span<const CombiningClassRange> combiningClasses();
// Nonspacing and enclosing marks: what sits on the character before it, in its cell.
std::span<const CodeRange> marks();
// East Asian wide and full-width characters: two cells each.
std::span<const CodeRange> wideCharacters();
