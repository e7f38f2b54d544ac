// caldrin-admin run as a process over temporary homes: the runner, a temporary folder and
// plain SQL on the files it makes, shared by the tests of every subcommand.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace caldrin::test {

namespace fs = std::filesystem;

struct Result
{
    int status = -1;
    std::string out, err;
};

std::string slurp(const fs::path &p);

/// A fresh empty folder under the system's temporary folder, removed at the end.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const fs::path &path() const { return m_path; }

private:
    fs::path m_path;
};

/// build/caldrin-admin (CALDRIN_BUILD_DIR).
std::string adminExecutable();

/// The account "nobody", for running as an operator without the tester's rights when the
/// tests run as root (as CI does).
constexpr unsigned kNobody = 65534;

/// Runs caldrin-admin with stdin from /dev/null (no terminal), with `env` added to the
/// environment (an empty value removes the variable); as `nobody` with `asNobody` when root.
Result admin(const std::vector<std::string> &args,
             const std::map<std::string, std::string> &env = {}, bool asNobody = false);

/// A Unix account to run as: user, primary group and supplementary groups.
struct Account
{
    unsigned uid = 0, gid = 0;
    std::vector<unsigned> groups;
};

/// caldrin-admin as `account` (the tests must run as root), otherwise as admin().
Result adminAs(const Account &account, const std::vector<std::string> &args,
               const std::map<std::string, std::string> &env = {});

/// An empty database of its own on the test server (CALDRIN_TEST_PG), dropped at the end.
class ServerDatabase
{
public:
    ServerDatabase();
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;
    std::string conninfo() const;
    std::vector<std::vector<std::string>> rows(const std::string &sql) const;
    void exec(const std::string &sql) const;

private:
    std::string m_name;
};

extern const std::map<std::string, std::string> password;

/// caldrin-admin init of `home` with operator ADMIN.
Result initHome(const fs::path &home);

/// caldrin-admin init of `home` on `server` with operator ADMIN.
Result initServerHome(const fs::path &home, const ServerDatabase &server);

/// SQL straight on a database file.
class Sql
{
public:
    explicit Sql(const fs::path &file);
    ~Sql();
    Sql(const Sql &) = delete;
    Sql &operator=(const Sql &) = delete;
    std::vector<std::vector<std::string>> rows(const std::string &sql) const;
    std::string scalar(const std::string &sql) const;
    long long count(const std::string &table) const;
    void exec(const std::string &sql) const;

private:
    sqlite3 *m_db = nullptr;
};

/// The tests of caldrin-admin on the test server: skipped without one, unless it is required.
class AdminServer : public ::testing::Test
{
protected:
    void SetUp() override;
};

} // namespace caldrin::test
