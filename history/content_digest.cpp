/*
 * Hashes bytes with nettle's SHA-256 and spells the result as 71 characters, prefix included;
 * questionDigest joins its texts and goes through contentDigest.
 */
#include "history/content_digest.h"

#include <nettle/sha2.h>

#include <array>
#include <cstdint>

std::string contentDigest(std::string_view bytes) {
  sha256_ctx context{};
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&context, digest.size(), digest.data());
  constexpr std::string_view Hex = "0123456789abcdef";
  std::string text = "sha256:";
  for (const std::uint8_t byte : digest) {
    // The high half goes first: 0x3f gives "3f".
    text += Hex[byte >> 4];
    text += Hex[byte & 0xF];
  }
  return text;
}

std::string questionDigest(std::string_view question, std::string_view answer,
                           std::string_view reference) {
  // NUL between the texts, which none of them holds: "ab" + "c" is not "a" + "bc".
  std::string content(question);
  // Another separator or order would change the digests, and answers already kept would no longer
  // match.
  content += '\0';
  content += answer;
  content += '\0';
  content += reference;
  return contentDigest(content);
}
