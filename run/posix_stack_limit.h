#pragma once

#include <string>

// Makes room for the game's stack (run/stack_limit.h) before anything deep runs: the soft limit
// raised as need be, and the threads started from then on (the device thread, the sound
// library's) given at least NeededStackBytes, since their default was fixed from the limit the
// process started with. Returns an empty string, or the line that tells the player why the game
// cannot run.
std::string makeRoomForTheStack();
