// The log's consultations per operator and day, counted from the log itself and as the engine's
// per-day counter holds them, in SQL both engines read: the same rows when the counter is right.
#pragma once

#include <gtest/gtest.h>

namespace caldrin::test {

inline const char *const kLoggedPerDay =
    "SELECT \"Usuario\", \"Data\", count(*) FROM \"tbl_Estatisticas03\" WHERE \"Usuario\" IS NOT "
    "NULL AND \"Data\" IS NOT NULL GROUP BY \"Usuario\", \"Data\" ORDER BY 1, 2";
inline const char *const kCountedPerDay =
    "SELECT \"Usuario\", \"Data\", sum(\"Qtd\") FROM \"tbl_Estatisticas03_Dia\" GROUP BY "
    "\"Usuario\", \"Data\" ORDER BY 1, 2";

/// Expects the counter to hold exactly the log's counts, over a log that counts something.
template <class Db> void expectCountedAsLogged(const Db &db)
{
    const auto logged = db.rows(kLoggedPerDay);
    EXPECT_FALSE(logged.empty()) << "nothing logged: the comparison would prove nothing";
    EXPECT_EQ(db.rows(kCountedPerDay), logged);
}

} // namespace caldrin::test
