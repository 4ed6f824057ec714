#pragma once

#include <string>
#include <string_view>

// "sha256:" and the lower-case hex SHA-256 of `bytes`: how the history names a question file (by
// its bytes, whatever its name) and a question (by its texts).
std::string contentDigest(std::string_view bytes);

// A question's digest, of its question, answer and reference: an edited question is a new one.
std::string questionDigest(std::string_view question, std::string_view answer,
                           std::string_view reference);
