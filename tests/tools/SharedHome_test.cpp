// One home for every operator of a desk, as the package sets it up: a folder of the desk's
// group with the set-group-ID bit, named by the machine's setting, made by root with init.
// Run for real with throwaway accounts (the tests must run as root, as CI does), removed at the
// end: two operators of the group share one database; an account outside it is told whom to
// ask and can read nothing.
#include "storage/DeskHome.h"
#include "support/data/AdminRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace caldrin::test;

namespace {

void run(const std::string &command)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

/// A group and accounts made with the system's own tools, and removed again with them.
class ThrowawayAccounts
{
public:
    ThrowawayAccounts() : m_group("cdr" + std::to_string(getpid())) { run("groupadd " + m_group); }
    ~ThrowawayAccounts()
    {
        for (const auto &name : m_accounts)
            std::system(("userdel " + name + " >/dev/null 2>&1").c_str());
        std::system(("groupdel " + m_group + " >/dev/null 2>&1").c_str());
    }
    ThrowawayAccounts(const ThrowawayAccounts &) = delete;
    ThrowawayAccounts &operator=(const ThrowawayAccounts &) = delete;

    const std::string &group() const { return m_group; }
    unsigned groupId() const { return getgrnam(m_group.c_str())->gr_gid; }

    /// A new account without a home folder or a login shell, in the desk's group or not; its
    /// groups are read back from the system's database, as a login would.
    Account add(const std::string &suffix, bool inGroup)
    {
        const std::string name = m_group + suffix;
        m_accounts.push_back(name);
        run("useradd -M -N -g nogroup -s /usr/sbin/nologin " +
            (inGroup ? "-G " + m_group + " " : std::string()) + name);
        const passwd *pw = getpwnam(name.c_str());
        if (!pw)
            throw std::runtime_error("no account " + name);
        Account a{pw->pw_uid, pw->pw_gid, {}};
        int n = 32;
        std::vector<gid_t> groups(n);
        if (getgrouplist(name.c_str(), pw->pw_gid, groups.data(), &n) < 0)
            throw std::runtime_error("groups of " + name);
        a.groups.assign(groups.begin(), groups.begin() + n);
        return a;
    }
    std::string name(const std::string &suffix) const { return m_group + suffix; }

private:
    std::string m_group;
    std::vector<std::string> m_accounts;
};

/// Runs `work` in a child process as `account`; its return value is the child's exit status.
int asAccount(const Account &account, const std::function<int()> &work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<gid_t> groups(account.groups.begin(), account.groups.end());
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(account.gid) != 0 ||
            setuid(account.uid) != 0)
            _exit(126);
        _exit(work());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(SharedHome, OperatorsOfTheGroupShareOneDatabaseAndOthersAreToldWhomToAsk)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make throwaway accounts";
    ThrowawayAccounts accounts;
    const Account ana = accounts.add("a", true), bia = accounts.add("b", true),
                  caio = accounts.add("c", false);

    // The folder as the package's installation makes it: root, the desk's group, 2770.
    TempDir tmp;
    fs::permissions(tmp.path(), fs::perms(0755));
    const fs::path desk = tmp.path() / "var-lib-caldrin";
    fs::create_directory(desk);
    ASSERT_EQ(chown(desk.c_str(), 0, accounts.groupId()), 0);
    fs::permissions(desk, fs::perms(02770));
    const fs::path conf = tmp.path() / "caldrin.conf";
    std::ofstream(conf) << "# a pasta da mesa, de todos os operadores\nhome=" << desk.string()
                        << "\n";
    // Nobody names the folder: every account finds it through the machine's setting.
    std::map<std::string, std::string> env{
        {"CALDRIN_CONF", conf.string()}, {"CALDRIN_HOME", ""}, {"HOME", "/nonexistent"}};

    std::map<std::string, std::string> rootEnv = env;
    rootEnv.insert(password.begin(), password.end());
    Result init =
        admin({"init", "--login", "ADMIN", "--name", "Maria Souza", "--department", "TI"}, rootEnv);
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_NE(init.out.find("Pasta do CALDRIN: " + desk.string()), std::string::npos) << init.out;

    // Everything made belongs to the desk's group, private to it; folders keep the bit.
    for (const auto &entry : fs::recursive_directory_iterator(desk)) {
        struct stat st
        {
        };
        ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, accounts.groupId()) << entry.path();
        EXPECT_EQ(st.st_mode & 07777, entry.is_directory() ? 02770u : 0660u) << entry.path();
    }

    // Two operators of the group: what one writes, the other reads and overwrites.
    Result anaWrites = adminAs(ana, {"legal", "--prazo", "5"}, env);
    ASSERT_EQ(anaWrites.status, 0) << anaWrites.err;
    Result biaReads = adminAs(bia, {"legal"}, env);
    ASSERT_EQ(biaReads.status, 0) << biaReads.err;
    EXPECT_NE(biaReads.out.find("Prazo de comunicação (dias): 5"), std::string::npos)
        << biaReads.out;
    ASSERT_EQ(adminAs(bia, {"legal", "--prazo", "7"}, env).status, 0);
    Result anaReads = adminAs(ana, {"legal"}, env);
    EXPECT_NE(anaReads.out.find("Prazo de comunicação (dias): 7"), std::string::npos)
        << anaReads.out;
    Result check = adminAs(ana, {"check"}, env);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(asAccount(bia,
                        [&] {
                            return caldrin::diagnoseHome(desk.string(), true, true).state ==
                                           caldrin::HomeState::Ready
                                       ? 0
                                       : 1;
                        }),
              0);

    // An account outside the group: a clear refusal naming the group, never "run init".
    Result refused = adminAs(caio, {"check"}, env);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Esta conta (" + accounts.name("c") + ") não tem acesso"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("sudo adduser " + accounts.name("c") + " " + accounts.group()),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("não parece ser a pasta do CALDRIN"), std::string::npos)
        << refused.err;
    Result refusedWrite = adminAs(caio, {"legal", "--prazo", "1"}, env);
    EXPECT_EQ(refusedWrite.status, 1);
    EXPECT_NE(refusedWrite.err.find("grupo " + accounts.group()), std::string::npos)
        << refusedWrite.err;
    // It can read nothing: not the folder's names, not the database.
    const std::string db = (desk / "BD" / "Caldrin.db").string();
    EXPECT_EQ(asAccount(caio,
                        [&] {
                            const bool listed = opendir(desk.c_str()) != nullptr;
                            const bool opened = open(db.c_str(), O_RDONLY) >= 0;
                            return listed || opened ? 1 : errno == EACCES ? 0 : 2;
                        }),
              0);
    // The program says the same before it opens anything.
    EXPECT_EQ(asAccount(caio,
                        [&] {
                            const auto d = caldrin::diagnoseHome(desk.string(), true, true);
                            return d.state == caldrin::HomeState::NoAccess &&
                                           d.message.find("grupo " + accounts.group()) !=
                                               std::string::npos
                                       ? 0
                                       : 1;
                        }),
              0);
    // What the operators' own writes made (WAL files included) stays the group's.
    for (const auto &entry : fs::recursive_directory_iterator(desk / "BD")) {
        struct stat st
        {
        };
        ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, accounts.groupId()) << entry.path();
        EXPECT_EQ(st.st_mode & 0007, 0u) << entry.path();
    }
}
