// Encrypted backups: a copy is encrypted to the desk's backup public key, so that a copy needs
// no passphrase and a lost disk or a stolen workstation holds nothing that opens one. Each file
// gets a fresh key for libsodium's secretstream (XChaCha20-Poly1305), sealed (crypto_box_seal)
// to an X25519 public key whose private key is derived with Argon2id from the desk's backup
// passphrase; the database keeps only the public key and the derivation's salt and limits, and
// the file carries them too, so a restore needs only the file and the passphrase. No Qt here.
#pragma once

#include "data/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace caldrin {

class Database;

/// The public half of the desk's backup key and how its private half is derived.
struct BackupKey
{
    Value::Bytes publicKey; // 32 bytes, X25519
    Value::Bytes salt;      // 16 bytes
    std::uint64_t opsLimit = 0;
    std::uint64_t memLimit = 0;
};

/// A new key from `passphrase`: a fresh salt, Argon2id at libsodium's moderate limits.
BackupKey makeBackupKey(const std::string &passphrase);
/// The desk's key (Tbl_ChaveBackup), none while the desk has not set one.
std::optional<BackupKey> readBackupKey(Database &db);
/// Stores `key` as the desk's key, in place of any earlier one.
void saveBackupKey(Database &db, const BackupKey &key);

/// True when the file begins as an encrypted copy does.
bool isEncryptedBackup(const std::string &path);
/// Writes `plain` encrypted to `key` into `encrypted` (a new file, private to the desk).
/// DataError when a file cannot be read or written; no partial file is left then.
void encryptBackup(const std::string &plain, const std::string &encrypted, const BackupKey &key);
/// Replaces the finished copy at `path` by its encryption (written beside it, then renamed over
/// it). The plain copy's disk blocks are freed, not overwritten.
void encryptInPlace(const std::string &path, const BackupKey &key);
/// Writes the decrypted `encrypted` into `plain` (a new file). DataError, with nothing left
/// behind, when the passphrase does not open it ("A frase-senha não abre esta cópia") or the
/// file was cut short or altered.
void decryptBackup(const std::string &encrypted, const std::string &plain,
                   const std::string &passphrase);

/// The message of a passphrase that does not open a copy.
inline constexpr const char *wrongPassphraseText = "A frase-senha não abre esta cópia";

} // namespace caldrin
