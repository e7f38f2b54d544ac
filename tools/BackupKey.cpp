// caldrin-admin backup-key: sets the desk's backup passphrase. Only the public key derived from
// it (and the derivation's salt and limits) is stored; the desk keeps the passphrase on paper.
// Also the passphrase's input, shared with restore, and the encryption of a finished copy.
#include "tools/Admin.h"

#include "data/DataError.h"
#include "data/Database.h"
#include "storage/BackupCipher.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;

namespace caldrin::admin {

// The file wins over the terminal, and `twice` counts only for typed input, where a slip cannot be
// seen.
std::string readPassphrase(const Options &opts, bool twice)
{
    if (opts.has("passphrase-file")) {
        const std::string path = opts.get("passphrase-file");
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw Failure("Não foi possível ler " + path);
        std::string line;
        std::getline(in, line);
        // The file is read in binary, so a line ended by CR LF keeps its CR. Left in, it would
        // make a passphrase different from the same words typed on the terminal.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            throw Failure("A frase-senha de " + path + " está vazia.");
        return line;
    }
    // Checked before asking, so a run without a terminal, such as a scheduled one, fails with a
    // message that names the missing option.
    if (!terminal())
        throw Failure("Falta --passphrase-file e não há terminal para perguntar a frase-senha.");
    const std::string first = askHidden("Frase-senha das cópias de segurança");
    if (first.empty())
        throw Failure("A frase-senha não pode ser vazia.");
    if (twice && askHidden("Repita a frase-senha") != first)
        throw Failure("As duas frases-senha não conferem; nada foi alterado.");
    return first;
}

// False means the copy stays in the clear, either by request (silently) or for want of a key (with
// a warning). A failed encryption leaves as an exception instead, which is what makes runBackup's
// `sealed` delete the copy.
bool encryptCopy(Database &db, const std::string &copy, bool unencrypted)
{
    if (unencrypted)
        return false;
    const std::optional<BackupKey> key = readBackupKey(db);
    if (!key) {
        std::cerr << "Aviso: a cópia não está criptografada; defina a frase-senha das cópias com "
                     "\"caldrin-admin backup-key\" (--sem-criptografia faz uma cópia aberta de "
                     "propósito, sem este aviso).\n";
        return false;
    }
    encryptInPlace(copy, *key);
    return true;
}

int runBackupKey(const std::vector<std::string> &args)
{
    Options opts(args, {"home", "passphrase-file"});
    // Opened before the passphrase is asked for, so a desk that cannot be opened is refused before
    // anyone types one.
    const auto db = openDesk(opts);
    const std::string passphrase = readPassphrase(opts, true);
    if (passphrase.size() < 12)
        throw Failure("A frase-senha precisa ter ao menos 12 caracteres; nada foi alterado.");
    // Must be read before the save, after which a key would be found every time. It only picks the
    // message: a first passphrase, or a new one that leaves earlier copies under the old.
    const bool replacing = readBackupKey(*db).has_value();
    saveBackupKey(*db, makeBackupKey(passphrase));
    std::cout << (replacing ? "Nova frase-senha das cópias de segurança definida: as cópias "
                              "feitas daqui em diante só abrem com ela (as anteriores, com a "
                              "frase-senha antiga).\n"
                            : "Frase-senha das cópias de segurança definida: as próximas cópias "
                              "serão criptografadas.\n")
              << "Guarde a frase-senha em papel, fora do computador: sem ela nenhuma cópia "
                 "criptografada pode ser restaurada.\n";
    return 0;
}

} // namespace caldrin::admin
