// Salted argon2id hash strings for the secret columns (libsodium).
#include "data/Secret.h"

#include "data/Table.h"

#include <sodium.h>

namespace caldrin {

namespace {

void ensureSodium()
{
    // The static initialiser calls sodium_init once per process; later calls only test the stored
    // result. It returns 1 when libsodium was already initialised, so only a negative value is a
    // failure.
    static const int ready = sodium_init();
    if (ready < 0)
        throw DataError("libsodium não pôde ser iniciada");
}

} // namespace

std::string hashSecret(std::string_view plain)
{
    ensureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.data(), plain.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DataError("Memória insuficiente para gerar o resumo da senha");
    // The NUL-terminated string carries its own salt and cost limits, so verifying needs nothing
    // else.
    return out;
}

bool verifySecretHash(const std::string &hash, std::string_view plain)
{
    ensureSodium();
    if (hash.empty())
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), plain.data(), plain.size()) == 0;
}

} // namespace caldrin
