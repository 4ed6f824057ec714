/*
 * Words the reason for refusing an oversized file: a limit of 16777216 reads "16 MB", one of
 * 1000000 "1000000 bytes".
 */
#include "questions/file_loader.h"

std::string tooLargeReason(std::uint64_t largestBytes) {
  constexpr std::uint64_t Megabyte = 1024 * 1024;
  const std::string limit = largestBytes % Megabyte == 0
                                ? std::to_string(largestBytes / Megabyte) + " MB"
                                : std::to_string(largestBytes) + " bytes";
  return "larger than the " + limit + " a question file may have";
}
