// The clients' idempotency keys of caldrin-server's consultations (tbl_Consultas_Servidor): a
// unique index lets one row per client hold a key, so that two servers on one database cannot
// both log a repeated request. A key that has served its time is taken off its old rows (set
// to the empty text, as a consultation without a key stores it) before it names a new one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace caldrin {

class Database;

/// Takes `key` off the rows `ids` of tbl_Consultas_Servidor that still hold it. A row another
/// connection took it off meanwhile is left as it is: the unique index then decides which of
/// the two new rows stays.
void releaseKey(Database &db, const std::vector<std::int64_t> &ids, const std::string &key);

/// The upgrade's step before the unique index: where rows of one client share a key (logged
/// before the index by two requests at once, or a key used again after it expired), the newest
/// row keeps it and the older ones lose it; the newest is the one a repeat answers.
void keepNewestKeys(Database &db);

} // namespace caldrin
