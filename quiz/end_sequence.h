#pragma once

#include <functional>
#include <string_view>

#include "console/text_console.h"
#include "sound/tone_queue.h"

// The error report: the colours become 7 on 0, a new line, then "Error",
// the number, " at pgm-ctr:" and the position. The end sequence follows.
void reportError(TextConsole& console, int number, int position);

// The end sequence, the same for every way a run ends: what is queued plays
// out, then the display is given back as it was found.
// `heard`, when given, says whether anybody still hears the music: once nobody does, what is
// left of it is dropped.
void endProgram(ToneQueue& tones, const std::function<void()>& restoreDisplay,
                const std::function<bool()>& heard = {});

// What the last row says when a break leaves music to play out: the game is
// ending, and the break keys once more end it now.
inline constexpr std::string_view EndingAfterMusicLine =
    "Ending after the music - press Ctrl+C again to stop it now";
