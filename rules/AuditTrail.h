// The audit trail: every insert, change, discontinuation and deletion that a table object makes
// in the six registries, the clients, the operator accounts and the legal settings, logged in
// the change's own transaction with the writer (operator, workstation), the time, the table,
// the record and its values before and after, never a password or its hash. Each entry carries
// a SHA-256 over the previous entry's hash and its own columns, and the chain's head (the last
// entry's number and hash) is kept in a row of its own, so that an entry altered, removed or
// put in afterwards, the last ones included, breaks the chain where it happened. No Qt here:
// the screen and caldrin-admin read and check it alike.
//
// The chain proves that nobody changed an entry without rewriting every entry after it; a
// writer who rewrites all of them with the database's own rights is caught only against a head
// noted elsewhere (the check prints it).
#pragma once

#include "data/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace caldrin {
class Database;
}

namespace caldrin::audit {

/// True for the tables whose changes are logged.
bool audited(const std::string &table);
/// The logged tables, in the order the screen offers them.
const std::vector<std::string> &auditedTables();

/// Makes `db` log every audited change (every Database does at construction).
void keepTrail(Database &db);
/// The trail's hook on a connection (Database::removeChangeHook), for the benchmark that
/// measures what it costs.
inline constexpr const char *hookName = "auditoria";

/// "INCLUSÃO", "ALTERAÇÃO", "DESCONTINUAÇÃO", "EXCLUSÃO".
struct Entry
{
    std::int64_t id = 0;
    DateTime when;
    std::string login, workstation, table;
    std::int64_t record = 0;
    std::string operation;
    std::string before, after; // "Coluna=valor" lines
};

/// Which entries to list; an empty or zero member does not filter.
struct Query
{
    std::string table;
    std::int64_t record = 0;
    std::string login;
    std::optional<DateTime> from, to; // whole days, both included
};

/// The entries that match `q`, oldest first.
std::vector<Entry> entries(Database &db, const Query &q);

struct ChainCheck
{
    bool ok = true;
    std::int64_t count = 0;    // entries read
    std::int64_t lastId = 0;   // the head's entry
    std::string lastHash;      // the head's hash (hex)
    std::int64_t firstBad = 0; // the first entry where the chain breaks (0: after the last)
    std::string problem;       // why, in Portuguese
};
/// Reads the whole trail in order and checks every entry's hash and link, and the head.
ChainCheck verifyChain(Database &db);

} // namespace caldrin::audit
