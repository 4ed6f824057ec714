#pragma once

#include <optional>
#include <string>

// The game's state folder as the XDG base directory rules have it: $XDG_STATE_HOME/talverin,
// or $HOME/.local/state/talverin when XDG_STATE_HOME is unset, empty or relative (a relative
// path is to be ignored). Nothing when neither gives an absolute path. Only the environment's
// texts go into it: no shell is asked to expand them.
std::optional<std::string> stateFolder(const char* xdgStateHome, const char* home);
