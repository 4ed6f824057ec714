#pragma once

#include <cstdint>
#include <string>

// A file's bytes, or why they cannot be had.
struct LoadedFile {
  std::string bytes;
  std::string error;  // not empty: the file was refused, and this says why
};

// Reads a whole regular file of at most `largestBytes`. Anything else (a directory, a named
// pipe, a device, a socket) is refused without being opened, so that nothing waits on it or is
// started by opening it; a larger file is refused before it is read.
LoadedFile loadFile(const std::string& path, std::uint64_t largestBytes);
