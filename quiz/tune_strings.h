#pragma once

#include <array>
#include <string_view>

// The quiz's eight tunes, in the tune notation, exactly as the game plays them. The opening's
// first part and every reward tune select background mode, so no cue ever waits for its music;
// the opening's second part and the closing tune rely on the settings the strings before them
// left.

// Each tune stays one literal, as written.
// clang-format off

// Played under the title screen, first part then second part.
inline constexpr std::string_view OpeningTuneFirstPart =
    "MB O3 L8 D L4 D L8 DD L4 A L8 AAGAB-G L2 A L8 GB-AG L4 F L8 FFEGFE L4 D L8 N0";
inline constexpr std::string_view OpeningTuneSecondPart =
    "L8 D O4 L4 DDC L8 C O3 L8 AB- O4 L8 DC O3 L8 B- L4 A L8 AAGB-AGL2 F L8 EGFE L4 DD";

// One of them, chosen at random, after a correct answer that was not the game's last.
inline constexpr std::array<std::string_view, 5> RewardTunes = {{
    "MB T110 O3 L8 DD L16 N0 F+E-D L8 F+F+ L16 N0 AGF+ L8 GG L16 N0 B-AG L8 F+ L24 E- L24 DE- L4 F+",
    "MB T180 O3 L8 CCEGFEDC L5 F L16 FFN0 L8 FFEDC L2 G L8 EFDC",
    "MB T180 O3 L8 CG+G+G L2 F L8 EFGF L2 E L4 EGGG L8 FGG+G L4FN0",
    "MB T180 O3 L8 GA L4 A+ L16 A+N0 A+ L4 A+L8 AG L4 A L8 G L16 F L4 F L8 EF L4 G L8 F L16 E L4 E L8 DE L2 F",
    "MB T120 O3 L8 EAAA L16 BA L8 G L16 GF+ L4 E L8 G L16 F+E L8 F+DE L4 E",
}};

// After the rating at the end of a game.
inline constexpr std::string_view ClosingTune =
    "T150 O2 L4 A O3 L4 D L8 DE L4 FDF L8 FG L4 AA O4 L2 D. L4 C O3 L2 A. L4 A O4 L4 D O3 L8 AG L4 FGA L8 FE L4 D O2 L4 A O3 L2 D. L8 EF L2 D.";

// clang-format on
