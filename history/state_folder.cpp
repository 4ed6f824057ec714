/*
 * Takes the first of the two paths that begins with a slash; a null pointer or an empty text fails
 * that test.
 */
#include "history/state_folder.h"

#include <string_view>

namespace {

bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::optional<std::string> stateFolder(const char* xdgStateHome, const char* home) {
  if (absolute(xdgStateHome)) return std::string(xdgStateHome) + "/talverin";
  if (absolute(home)) return std::string(home) + "/.local/state/talverin";
  return std::nullopt;
}
