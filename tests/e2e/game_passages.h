#pragma once
// The notes a game plays, as passages for checkRecording: worked out by the
// game's own tune player from the game's own tune strings.

#include <vector>

#include "sound/tone_event.h"
#include "tests/e2e/recorded_notes.h"

namespace e2e {

// The events of the game's opening tune (both parts) and closing tune, with
// the tune settings in force when the game plays them.
struct GameTunes {
  std::vector<ToneEvent> opening;
  std::vector<ToneEvent> closing;
};
GameTunes gameTunes();

// A game of one question answered wrongly: the opening tune (both parts,
// one passage), the buzz, the closing tune.
std::vector<Passage> oneWrongAnswerGame();

// The count prompt comes once this much of the opening has sounded.
double secondsToCountPrompt();

// How many notes sound in `passages` together.
std::size_t soundingNotes(const std::vector<Passage>& passages);

}  // namespace e2e
