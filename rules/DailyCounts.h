// The consultations of the log (tbl_Estatisticas03) counted per operator and day in
// tbl_Estatisticas03_Dia, which the engine's triggers keep in the log's own transaction: the
// day's count is a few indexed rows (one per writing connection), whatever the log's length.
#pragma once

#include "data/Value.h"

#include <cstdint>
#include <string>

namespace caldrin {

class Database;

/// The log rows of operator `login` whose Data is `day` (compared as the log stores it: the
/// consultation writes the day at midnight), the sum of the day's counter parts.
std::int64_t loggedConsultations(Database &db, const std::string &login, const DateTime &day);

/// Fills an empty counter from the log, every operator and day counted once; does nothing when
/// the counter holds any row (the triggers keep it from then on). The upgrade that makes the
/// counter runs it in the same transaction, after making the triggers.
void fillDailyCounts(Database &db);

/// True for the counter's table: its rows are the triggers' to write, so rows added to the log
/// elsewhere and copied in are counted there, never copied along.
bool keptByTriggers(const std::string &table);

} // namespace caldrin
