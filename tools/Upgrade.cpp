// caldrin-admin upgrade: first a verified copy of the database as it stands (refused, changing
// nothing, when it cannot be made), then the database brought to the program's schema version
// in one transaction (missing tables, columns and indexes, then the post-upgrade steps), then
// CPF and CNPJ numbers stored in another form brought to the masked one in a second, then the
// check. Drops nothing, and changes nothing when run again.
#include "storage/Connect.h"
#include "tools/Admin.h"
#include "tools/Postgres.h"

#include "storage/Backup.h"

#include "data/Database.h"
#include "data/Table.h"
#include "rules/DocumentRewrite.h"
#include "storage/DatabaseCheck.h"
#include "storage/PostgresEngine.h"
#include "storage/PostgresSchema.h"
#include "storage/SchemaUpgrade.h"
#include "tools/Sqlite.h"

#include <iostream>
#include <optional>

namespace caldrin::admin {

namespace {

// A damaged database is not written to: the failed integrity check, as check shows it.
void refuseDamaged(const std::string &problems)
{
    if (problems.empty())
        return;
    std::string lines;
    std::size_t start = 0;
    while (start <= problems.size()) {
        const std::size_t end = std::min(problems.find('\n', start), problems.size());
        lines += "\n  " + problems.substr(start, end - start);
        start = end + 1;
    }
    throw Failure("Integridade: FALHOU" + lines +
                  "\nO banco de dados está danificado: restaure uma cópia de segurança "
                  "(caldrin-admin restore); nada foi alterado.");
}

} // namespace

int runUpgrade(const std::vector<std::string> &args)
{
    Options opts(args, {"home"});
    const std::string home = homeFrom(opts).string();
    const auto setting = serverSetting(opts);
    const auto database = setting ? std::optional<std::filesystem::path>() : existingDatabase(opts);
    // No workstation may run on a schema that changes under it, nor write while the copy of
    // before is made; and a damaged database is not written to at all.
    const auto lock = lockHome(home, HomeLock::Mode::Exclusive, "upgrade");
    if (setting) {
        refuseDamaged(
            caldrin::PostgresEngine::connect(caldrin::readConnectionSetting(setting->string()))
                ->integrityCheck());
    } else {
        Db file(database->string(), SQLITE_OPEN_READONLY);
        std::string problems;
        for (const auto &line : caldrin::integrityProblems(file.get()))
            problems += (problems.empty() ? "" : "\n") + line;
        refuseDamaged(problems);
    }
    // The way back, made and checked before anything is written.
    std::string copy;
    try {
        if (setting) {
            copy = newBackupPath(home, ".dump", kUpgradeBackupPrefix);
            dumpServer(caldrin::readConnectionSetting(setting->string()), copy);
        } else {
            copy = newBackupPath(home, ".db", kUpgradeBackupPrefix);
            copyDatabase(database->string(), copy);
        }
    } catch (const std::exception &e) {
        throw Failure(std::string("Não foi possível fazer a cópia de segurança antes da "
                                  "atualização; nada foi alterado.\n") +
                      e.what());
    }
    std::cout << "Cópia de segurança antes da atualização: " << copy << " (verificada)\n";

    caldrin::UpgradeReport r;
    std::unique_ptr<caldrin::Database> db;
    if (setting) {
        const std::string conninfo = caldrin::readConnectionSetting(setting->string());
        r = caldrin::upgradeServer(conninfo, caldrin::postUpgradeSteps());
        std::cout << "Banco de dados: servidor " << caldrin::describeConnection(conninfo) << "\n";
        db = caldrin::openServer(conninfo);
    } else {
        r = caldrin::upgradeSqlite(database->string());
        std::cout << "Banco de dados: " << shown(*database) << "\n";
        db = caldrin::openSqlite(database->string());
    }
    if (r.fromVersion == r.toVersion)
        std::cout << "Versão do esquema: " << r.toVersion << " (já era a atual)\n";
    else
        std::cout << "Versão do esquema: " << r.fromVersion << " -> " << r.toVersion << "\n";
    if (r.created.empty()) {
        std::cout << "Estrutura: nada a acrescentar\n";
    } else {
        std::cout << "Acrescentado:\n";
        for (const auto &c : r.created)
            std::cout << "  " << c << "\n";
    }
    for (const auto &s : r.steps)
        std::cout << "Passo: " << s << "\n";
    for (const auto &d : r.deferred)
        std::cout << "Pendente: " << d << "\n";
    const caldrin::DocumentRewrite docs = caldrin::rewriteDocumentForms(*db);
    db.reset();
    std::cout << "CPF e CNPJ: " << docs.rewritten << " regravados na forma com pontuação\n";
    if (!docs.left.empty()) {
        std::cout << "CPF e CNPJ: " << docs.left.size()
                  << " deixados como estavam (corrija-os na tela de cadastro):\n";
        for (const auto &l : docs.left)
            std::cout << "  " << l << "\n";
    }
    // The upgraded database as every workstation will find it.
    std::cout << "\nVerificação depois da atualização:\n" << std::flush;
    const int checked = runCheck({"--home", home});
    if (checked != 0)
        std::cerr << "caldrin-admin upgrade: a verificação falhou; a cópia de antes está em "
                  << copy << "\n";
    return checked;
}

} // namespace caldrin::admin
