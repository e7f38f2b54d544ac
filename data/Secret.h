// Password hashing for the secret columns: salted argon2id strings (libsodium).
#pragma once

#include <string>
#include <string_view>

namespace caldrin {

/// A crypto_pwhash_str string for `plain` (interactive limits).
std::string hashSecret(std::string_view plain);
/// True when `plain` matches the stored hash string.
bool verifySecretHash(const std::string &hash, std::string_view plain);

} // namespace caldrin
