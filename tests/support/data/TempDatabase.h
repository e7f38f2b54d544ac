// A fresh temporary home folder with BD/Caldrin.db made from schema.sql, removed at the end.
#pragma once

#include <string>

namespace caldrin::test {

class TempHome
{
public:
    TempHome();   // creates <tmp>/caldrin-XXXXXX/BD/Caldrin.db
    ~TempHome();  // removes the folder
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    const std::string &home() const { return m_home; }
    const std::string &dbPath() const { return m_db; }
    /// Runs SQL straight on the file (fixtures and checks), outside the data layer.
    void exec(const std::string &sql) const;
    /// First column of the first row of a query, as text ("" for none / null).
    std::string scalar(const std::string &sql) const;

private:
    std::string m_home, m_db;
};

} // namespace caldrin::test
