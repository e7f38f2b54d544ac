// The encrypted copy's file: a header (magic, the key's salt and Argon2id limits, the public key,
// the sealed stream key, the secretstream header), then the stream in chunks of up to 64 KiB,
// each with its length, the last one tagged final. Read back, anything cut short, changed or
// added after the final chunk fails.
#include "storage/BackupCipher.h"

#include "data/DataError.h"
#include "data/Database.h"
#include "data/Table.h"
#include "storage/PrivateFiles.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace caldrin {

namespace {

// Encrypts a backup copy to a public key and decrypts it again with the passphrase behind that
// key. makeBackupKey runs the passphrase through derive and keeps the public half; saveBackupKey
// and readBackupKey move it to and from the database, and encryptBackup works from it alone.
// decryptBackup rebuilds the key pair with derive from the salt and limits in the file, opens the
// sealed stream key and pulls the chunks in order. Both directions write through Output, which
// deletes its file unless finish completed. The write order in encryptBackup, the offsets in
// decryptBackup and headerSize must change together.
constexpr char magic[] = "CALDRIN copia cifrada 1\n";
// Leaves out the terminating NUL that sizeof counts: the literal takes 25 bytes, and 24 go into
// the file.
constexpr std::size_t magicSize = sizeof magic - 1;
// Part of the file format: decryptBackup sizes its buffers by it and refuses a longer chunk, so
// files written with a larger value would not open here.
constexpr std::size_t chunkSize = 64 * 1024;
constexpr const char *keyTable = "Tbl_ChaveBackup";

void ensureSodium()
{
    // sodium_init returns 1 when the library is already up, so only a negative result is a failure
    // and each entry point may call this again.
    if (sodium_init() < 0)
        throw DataError("libsodium não pôde ser iniciada");
}

/// The secret key of `key`'s passphrase; false when the derivation fails (memory).
bool derive(const std::string &passphrase, const BackupKey &key,
            std::array<unsigned char, crypto_box_PUBLICKEYBYTES> &pk,
            std::array<unsigned char, crypto_box_SECRETKEYBYTES> &sk)
{
    std::array<unsigned char, crypto_box_SEEDBYTES> seed{};
    // The salt's length is tested first because crypto_pwhash takes a bare pointer and reads
    // crypto_pwhash_SALTBYTES from it.
    if (key.salt.size() != crypto_pwhash_SALTBYTES ||
        crypto_pwhash(seed.data(), seed.size(), passphrase.data(), passphrase.size(),
                      key.salt.data(), key.opsLimit, std::size_t(key.memLimit),
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return false;
    // The key pair follows from the seed alone, so the same passphrase, salt and limits give the
    // same pair again; that is what lets a restore do without a stored private key.
    crypto_box_seed_keypair(pk.data(), sk.data(), seed.data());
    sodium_memzero(seed.data(), seed.size());
    return true;
}

// Appends `v` as eight bytes, lowest first, whatever the machine's byte order: 258 (0x0102)
// becomes 02 01 and six zero bytes.
void put64(std::string &out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out += char((v >> (8 * i)) & 0xff);
}

std::uint64_t get64(const unsigned char *p)
{
    std::uint64_t v = 0;
    // Goes from the highest byte down, undoing put64: for 02 01 00 and so on, v is 0 until p[1]
    // makes it 1, and p[0] then makes it 1 * 256 + 2 = 258.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

DataError fileError(const std::string &what, const std::string &path)
{
    return DataError("Não foi possível " + what + " " + path);
}

/// Removes a half-written output unless the work succeeded.
struct Output
{
    std::string path;
    std::ofstream out;
    bool done = false;
    explicit Output(std::string p) : path(std::move(p))
    {
        std::error_code ec;
        // Throwing from the constructor means the destructor never runs, so a file that was
        // already there is refused and not deleted.
        if (std::filesystem::exists(path, ec))
            throw DataError("O arquivo já existe: " + path);
        out.open(path, std::ios::binary);
        if (!out)
            throw fileError("gravar", path);
        // Done before the first write, while the file is still empty.
        makeFilePrivate(path);
    }
    ~Output()
    {
        if (done)
            return;
        // Closed before the removal, since Windows does not delete a file that is still open.
        out.close();
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    void write(const void *p, std::size_t n)
    {
        out.write(static_cast<const char *>(p), std::streamsize(n));
        if (!out)
            throw fileError("gravar", path);
    }
    void finish()
    {
        // Closing flushes what is still buffered, so a full disk may show only here; `done` is set
        // after the test so that such a file is removed too.
        out.close();
        if (!out)
            throw fileError("gravar", path);
        done = true;
    }
};

// The fixed part before the first chunk: 24 + 16 + 8 + 8 + 32 + 48 + 32 + 24 = 192 bytes. A
// shorter file cannot be a complete copy.
constexpr std::size_t headerSize = magicSize + crypto_pwhash_SALTBYTES + 8 + 8 +
                                   crypto_box_PUBLICKEYBYTES + crypto_box_SEALBYTES +
                                   crypto_secretstream_xchacha20poly1305_KEYBYTES +
                                   crypto_secretstream_xchacha20poly1305_HEADERBYTES;

} // namespace

BackupKey makeBackupKey(const std::string &passphrase)
{
    ensureSodium();
    BackupKey key;
    key.salt.resize(crypto_pwhash_SALTBYTES);
    randombytes_buf(key.salt.data(), key.salt.size());
    // The limits are stored with the key because a restore must repeat the derivation with exactly
    // these numbers.
    key.opsLimit = crypto_pwhash_OPSLIMIT_MODERATE;
    key.memLimit = crypto_pwhash_MEMLIMIT_MODERATE;
    std::array<unsigned char, crypto_box_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_box_SECRETKEYBYTES> sk{};
    if (!derive(passphrase, key, pk, sk))
        throw DataError("Não há memória para derivar a chave da frase-senha");
    // The private key is dropped here: only the public half leaves this function, and
    // decryptBackup derives the private one anew.
    sodium_memzero(sk.data(), sk.size());
    key.publicKey.assign(pk.begin(), pk.end());
    return key;
}

std::optional<BackupKey> readBackupKey(Database &db)
{
    Table t(db, "TbChaveBackup", keyTable);
    t.open();
    std::optional<BackupKey> key;
    // The last key set is the desk's.
    if (t.recordCount() > 0) {
        t.last();
        BackupKey k;
        k.publicKey = t.value("Chave_Publica").asBytes();
        k.salt = t.value("Sal").asBytes();
        k.opsLimit = std::uint64_t(t.value("Ops").asInteger());
        k.memLimit = std::uint64_t(t.value("Mem").asInteger());
        // A stored public key of the wrong length counts as no key at all. The salt's length is
        // not tested here; encryptBackup refuses a wrong one.
        if (k.publicKey.size() == crypto_box_PUBLICKEYBYTES)
            key = k;
    }
    t.close();
    return key;
}

void saveBackupKey(Database &db, const BackupKey &key)
{
    // Removing the old rows and adding the new one share one transaction, so that a failure
    // between them does not leave the desk without a key.
    db.engine().transaction([&] {
        Table t(db, "TbChaveBackup", keyTable);
        t.open();
        while (!t.isEmpty())
            t.remove();
        t.append();
        t.setValue("Chave_Publica", Value::bytes(key.publicKey));
        t.setValue("Sal", Value::bytes(key.salt));
        t.setValue("Ops", Value::integer(std::int64_t(key.opsLimit)));
        t.setValue("Mem", Value::integer(std::int64_t(key.memLimit)));
        t.post();
        t.close();
    });
}

bool isEncryptedBackup(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    char head[magicSize] = {};
    in.read(head, magicSize);
    // A file shorter than the magic makes the read fail, so it is reported as not encrypted
    // without comparing.
    return in && std::memcmp(head, magic, magicSize) == 0;
}

void encryptBackup(const std::string &plain, const std::string &encrypted, const BackupKey &key)
{
    ensureSodium();
    // Both go into the header at fixed sizes, so another length would shift every field after
    // them.
    if (key.publicKey.size() != crypto_box_PUBLICKEYBYTES ||
        key.salt.size() != crypto_pwhash_SALTBYTES)
        throw DataError("A chave das cópias de segurança está incompleta");
    std::ifstream in(plain, std::ios::binary);
    if (!in)
        throw fileError("ler", plain);
    Output out(encrypted);

    std::array<unsigned char, crypto_secretstream_xchacha20poly1305_KEYBYTES> streamKey{};
    crypto_secretstream_xchacha20poly1305_keygen(streamKey.data());
    std::array<unsigned char, crypto_box_SEALBYTES + crypto_secretstream_xchacha20poly1305_KEYBYTES>
        sealed{};
    // The sealed box can be opened only with the private key of key.publicKey. It must be made
    // before streamKey is wiped below.
    crypto_box_seal(sealed.data(), streamKey.data(), streamKey.size(), key.publicKey.data());
    crypto_secretstream_xchacha20poly1305_state state;
    std::array<unsigned char, crypto_secretstream_xchacha20poly1305_HEADERBYTES> header{};
    crypto_secretstream_xchacha20poly1305_init_push(&state, header.data(), streamKey.data());
    // The state now holds what the stream needs, so the key itself can go before any data is read.
    sodium_memzero(streamKey.data(), streamKey.size());

    std::string head(magic, magicSize);
    head.append(reinterpret_cast<const char *>(key.salt.data()), key.salt.size());
    put64(head, key.opsLimit);
    put64(head, key.memLimit);
    head.append(reinterpret_cast<const char *>(key.publicKey.data()), key.publicKey.size());
    head.append(reinterpret_cast<const char *>(sealed.data()), sealed.size());
    head.append(reinterpret_cast<const char *>(header.data()), header.size());
    out.write(head.data(), head.size());

    std::vector<unsigned char> buf(chunkSize),
        cipher(chunkSize + crypto_secretstream_xchacha20poly1305_ABYTES);
    // One chunk read ahead, so the last one is known when it is written.
    in.read(reinterpret_cast<char *>(buf.data()), std::streamsize(chunkSize));
    // An empty file gives n = 0 and still produces one final chunk, which decryptBackup needs in
    // order to finish.
    std::size_t n = std::size_t(in.gcount());
    for (;;) {
        std::vector<unsigned char> next(chunkSize);
        std::size_t m = 0;
        // A short read already means the end of the file, so only a full chunk calls for reading
        // on. A plain file of 100000 bytes gives chunks of 65536 and 34464; one of exactly 65536
        // gives a single chunk, because the next read returns 0.
        if (n == chunkSize) {
            in.read(reinterpret_cast<char *>(next.data()), std::streamsize(chunkSize));
            m = std::size_t(in.gcount());
        }
        // Reaching the end sets eof and fail but not bad, so only a real read error stops the
        // copy; without this test it would pass for the end of the file.
        if (in.bad())
            throw fileError("ler", plain);
        const bool last = m == 0;
        unsigned long long len = 0;
        crypto_secretstream_xchacha20poly1305_push(
            &state, cipher.data(), &len, buf.data(), n, nullptr, 0,
            last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
        // The length of the encrypted chunk, lowest byte first. A full chunk is 65536 + 17 = 65553
        // bytes (0x10011), written as 11 00 01 00.
        unsigned char size[4] = {static_cast<unsigned char>(len & 0xff),
                                 static_cast<unsigned char>((len >> 8) & 0xff),
                                 static_cast<unsigned char>((len >> 16) & 0xff),
                                 static_cast<unsigned char>((len >> 24) & 0xff)};
        out.write(size, 4);
        out.write(cipher.data(), std::size_t(len));
        if (last)
            break;
        // The chunk read ahead becomes the current one; the old buffer is dropped with `next`.
        buf.swap(next);
        n = m;
    }
    sodium_memzero(&state, sizeof state);
    out.finish();
}

void encryptInPlace(const std::string &path, const BackupKey &key)
{
    const std::string sealed = path + ".cifrando";
    std::error_code ec;
    // Needed because Output refuses a path that already exists.
    std::filesystem::remove(sealed, ec); // left by a copy that was killed
    encryptBackup(path, sealed, key);
    // The plain copy stays at `path` until the encrypted one is finished and closed, so a failure
    // before this point loses nothing.
    std::filesystem::rename(sealed, path, ec);
    if (ec) {
        std::filesystem::remove(sealed, ec);
        throw DataError("Não foi possível gravar a cópia criptografada em " + path);
    }
}

void decryptBackup(const std::string &encrypted, const std::string &plain,
                   const std::string &passphrase)
{
    ensureSodium();
    std::ifstream in(encrypted, std::ios::binary);
    if (!in)
        throw fileError("ler", encrypted);
    std::vector<unsigned char> head(headerSize);
    in.read(reinterpret_cast<char *>(head.data()), std::streamsize(head.size()));
    if (std::size_t(in.gcount()) != head.size() || std::memcmp(head.data(), magic, magicSize) != 0)
        throw DataError(encrypted + " não é uma cópia cifrada completa do CALDRIN");
    const unsigned char *p = head.data() + magicSize;
    BackupKey key;
    key.salt.assign(p, p + crypto_pwhash_SALTBYTES);
    p += crypto_pwhash_SALTBYTES;
    key.opsLimit = get64(p);
    key.memLimit = get64(p + 8);
    p += 16;
    // From here the pointers look into `head`, which must stay alive and unresized until the
    // stream is opened.
    const unsigned char *filePk = p;
    p += crypto_box_PUBLICKEYBYTES;
    const unsigned char *sealed = p;
    p += crypto_box_SEALBYTES + crypto_secretstream_xchacha20poly1305_KEYBYTES;
    const unsigned char *header = p;

    std::array<unsigned char, crypto_box_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_box_SECRETKEYBYTES> sk{};
    // Limits far beyond libsodium's strongest are no copy of ours (and would exhaust memory).
    if (key.opsLimit > crypto_pwhash_OPSLIMIT_SENSITIVE ||
        key.memLimit > crypto_pwhash_MEMLIMIT_SENSITIVE || !derive(passphrase, key, pk, sk) ||
        sodium_memcmp(pk.data(), filePk, pk.size()) != 0) {
        sodium_memzero(sk.data(), sk.size());
        throw DataError(wrongPassphraseText);
    }
    std::array<unsigned char, crypto_secretstream_xchacha20poly1305_KEYBYTES> streamKey{};
    // The derived public key already matched the file's, so a failure from here on is reported as
    // an altered file and not as a wrong passphrase.
    const int opened =
        crypto_box_seal_open(streamKey.data(), sealed,
                             crypto_box_SEALBYTES + crypto_secretstream_xchacha20poly1305_KEYBYTES,
                             pk.data(), sk.data());
    sodium_memzero(sk.data(), sk.size());
    crypto_secretstream_xchacha20poly1305_state state;
    if (opened != 0 ||
        crypto_secretstream_xchacha20poly1305_init_pull(&state, header, streamKey.data()) != 0) {
        sodium_memzero(streamKey.data(), streamKey.size());
        throw DataError(encrypted + " foi alterada: a cópia não pode ser aberta");
    }
    sodium_memzero(streamKey.data(), streamKey.size());

    // Created only after the key has opened, so a wrong passphrase makes no file. An exception
    // later on removes what was written.
    Output out(plain);
    std::vector<unsigned char> cipher(chunkSize + crypto_secretstream_xchacha20poly1305_ABYTES),
        buf(chunkSize);
    const DataError damaged(encrypted + " está incompleta ou foi alterada: a cópia não pode "
                                        "ser aberta");
    for (;;) {
        unsigned char size[4];
        in.read(reinterpret_cast<char *>(size), 4);
        if (in.gcount() != 4)
            throw damaged;
        const std::size_t len = std::size_t(size[0]) | std::size_t(size[1]) << 8 |
                                std::size_t(size[2]) << 16 | std::size_t(size[3]) << 24;
        // Tested before the read because `cipher` holds at most 65553 bytes. The lower bound is
        // the 17 bytes that even an empty chunk carries, and the upper one keeps the plain text
        // within `buf`.
        if (len < crypto_secretstream_xchacha20poly1305_ABYTES || len > cipher.size())
            throw damaged;
        in.read(reinterpret_cast<char *>(cipher.data()), std::streamsize(len));
        if (std::size_t(in.gcount()) != len)
            throw damaged;
        unsigned long long n = 0;
        unsigned char tag = 0;
        // Each pull depends on the state left by the one before, so chunks that were changed,
        // dropped or reordered fail here.
        if (crypto_secretstream_xchacha20poly1305_pull(&state, buf.data(), &n, &tag, cipher.data(),
                                                       len, nullptr, 0) != 0)
            throw damaged;
        out.write(buf.data(), std::size_t(n));
        // Only the final tag ends the loop. A file cut off between two chunks runs into the
        // missing length above and fails.
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL)
            break;
    }
    // Nothing may follow the final chunk.
    if (in.peek() != std::char_traits<char>::eof())
        throw damaged;
    sodium_memzero(&state, sizeof state);
    sodium_memzero(buf.data(), buf.size());
    out.finish();
}

} // namespace caldrin
