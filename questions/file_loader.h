#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A file's bytes, or why they cannot be had. The bytes live as long as `storage` does, which a
// question list read from them may share (readQuestionText's owner), so they are never copied.
struct LoadedFile {
  std::string_view bytes;
  std::shared_ptr<const void> storage;
  std::string error;  // not empty: the file was refused, and this says why
};

// Reads a whole regular file of at most `largestBytes`. Anything else (a directory, a named
// pipe, a device, a socket) is refused without being opened, so that nothing waits on it or is
// started by opening it; a larger file is refused before it is read.
LoadedFile loadFile(const std::string& path, std::uint64_t largestBytes);

// Why a file larger than `largestBytes` is refused: "larger than the 16 MB a question file may
// have".
std::string tooLargeReason(std::uint64_t largestBytes);
