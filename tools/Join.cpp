// caldrin-admin join: one more workstation of a desk whose database is already on a PostgreSQL
// server. The server is looked at first (a CALDRIN database of this program's schema version);
// only then the home folder is made, with its media and BD/conexao.conf.
#include "storage/Connect.h"
#include "storage/DeskHome.h"
#include "tools/Admin.h"
#include "tools/Home.h"

#include "data/Database.h"
#include "storage/PostgresEngine.h"

#include <iostream>

namespace fs = std::filesystem;

namespace caldrin::admin {

// Works in three stages: check the arguments and the home path, ask the server what it holds, and
// only then touch the disk. A refusal before NewHome is made ends in an exception, which is why
// those messages can say that nothing was created.
int runJoin(const std::vector<std::string> &args)
{
    Options opts(args, {"home", "server"});
    if (!opts.has("server"))
        throw UsageError("join precisa de --server 'host=... dbname=... user=...'");
    const std::string conninfo = opts.get("server");
    // Checked before probeServer uses the string to connect and before it is written to the
    // setting file.
    requireSafeConnection(conninfo);
    const fs::path home = homeFrom(opts);
    const fs::path setting = caldrin::connectionSettingPath(home.string());
    // Comes before the server is contacted, so a problem with the home is reported without waiting
    // for a connection.
    requireNoDesk(home);

    const ServerProbe probe = probeServer(conninfo);
    const int want = caldrin::schemaVersion();
    // Both refusals throw, so the version comparison below runs only for a CALDRIN database.
    switch (probe.kind) {
    case ServerDesk::Empty:
        throw Failure("O banco de dados do servidor '" + probe.server +
                      "' está vazio: ainda não há mesa nele. A primeira estação cria a mesa com "
                      "caldrin-admin init --server (ou leva um banco existente com copy --to). "
                      "Nada foi criado.");
    case ServerDesk::Foreign:
        throw Failure("O banco de dados do servidor '" + probe.server +
                      "' não é um banco do CALDRIN (" + std::to_string(probe.tables) +
                      " tabela(s) de outro programa). Confira o dbname. Nada foi criado.");
    case ServerDesk::Caldrin:
        break;
    }
    // Only an equal version passes. If this program wants 7, a server at 6 must be upgraded first
    // and one at 8 needs a newer package on this workstation.
    if (probe.version < want)
        throw Failure("O banco de dados do servidor está na versão " +
                      std::to_string(probe.version) + ", mais antiga que a versão " +
                      std::to_string(want) +
                      " deste programa: rode caldrin-admin upgrade uma vez, de uma estação com "
                      "o pacote novo, e depois join. Nada foi criado.");
    if (probe.version > want)
        throw Failure("O banco de dados do servidor está na versão " +
                      std::to_string(probe.version) + ", mais nova que a versão " +
                      std::to_string(want) +
                      " deste programa: instale nesta estação o pacote da mesma versão das "
                      "outras. Nada foi criado.");

    // Looked up before NewHome exists, so that a missing media folder fails with no home begun.
    const fs::path media = findMediaFolder();
    NewHome made(home);
    made.makeFolders();
    made.copyMedia(media);
    made.writeConnectionSetting(conninfo);
    // The setting just written opens, as the program will open it.
    caldrin::openServer(caldrin::readConnectionSetting(setting.string()));
    // Last on purpose: an exception from the copy, the write or the test opening leaves before the
    // new home is marked as kept.
    made.keep();

    std::cout << "Pasta do CALDRIN: " << shown(home) << "\n"
              << "Servidor: " << probe.server << " (banco do CALDRIN na versão " << probe.version
              << ")\n"
              << "Configuração de conexão gravada: " << shown(setting) << "\n"
              << "Mídias em: " << shown(home / caldrin::homePlace::media) << "\n"
              << "Esta estação está pronta: cada operador entra no programa com o seu login.\n";
    return 0;
}

} // namespace caldrin::admin
