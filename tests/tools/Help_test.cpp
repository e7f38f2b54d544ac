// The command lines' manners: --help and --version of both programs, --help of every
// subcommand, the password rules stated where an administrator reads them, and the guides
// naming only commands and options that exist.
#include "support/data/AdminRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace caldrin::test;

namespace {

fs::path buildDir()
{
    const char *b = std::getenv("CALDRIN_BUILD_DIR");
    if (!b)
        throw std::runtime_error("CALDRIN_BUILD_DIR is not set");
    return b;
}

/// Runs a program of the build with its output captured; no display is needed for these.
Result runProgram(const fs::path &exe, const std::vector<std::string> &args)
{
    TempDir io;
    const std::string command = exe.string();
    std::string line = "'" + command + "'";
    for (const auto &a : args)
        line += " '" + a + "'";
    line +=
        " >" + (io.path() / "out").string() + " 2>" + (io.path() / "err").string() + " </dev/null";
    const int status = std::system(line.c_str());
    Result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(io.path() / "out");
    r.err = slurp(io.path() / "err");
    return r;
}

/// The subcommands the usage text lists, in its order.
std::vector<std::string> listedSubcommands()
{
    const Result help = admin({"--help"});
    static const std::regex usageLine(R"(^  caldrin-admin ([a-z-]+) )");
    std::vector<std::string> names;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, usageLine))
            names.push_back(m[1]);
    }
    return names;
}

} // namespace

TEST(CommandLine, BothProgramsAnswerHelpAndVersionWithoutADisplay)
{
    // No home: --help and --version come before the home or the application object.
    Result help = runProgram(buildDir() / "caldrin", {"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("caldrin --version"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("caldrin-admin init"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("CALDRIN_HOME"), std::string::npos) << help.out;
    Result version = runProgram(buildDir() / "caldrin", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("caldrin [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
    Result adminVersion = admin({"--version"});
    EXPECT_EQ(adminVersion.status, 0);
    EXPECT_EQ(adminVersion.out, "caldrin-admin " + version.out.substr(8));
}

TEST(CommandLine, EverySubcommandExplainsItselfWithHelpAndDoesNothingElse)
{
    const std::vector<std::string> names = listedSubcommands();
    ASSERT_GE(names.size(), 11u);
    for (const char *expected : {"init", "join", "check", "upgrade", "backup", "restore"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    TempDir tmp;
    const fs::path home = tmp.path() / "nada";
    for (const auto &name : names) {
        SCOPED_TRACE(name);
        // --help wins over every other argument, even a missing required one: nothing runs.
        for (const auto &args : std::vector<std::vector<std::string>>{
                 {name, "--help"}, {name, "--home", home.string(), "--help"}, {"help", name}}) {
            Result r = admin(args, password);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out.rfind("Uso: caldrin-admin " + name + " ", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("--help"), std::string::npos) << r.out;
        }
        EXPECT_FALSE(fs::exists(home));
    }
    Result unknown = admin({"help", "nenhum"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("Subcomando desconhecido: nenhum"), std::string::npos);
}

TEST(CommandLine, ThePasswordRulesAreInInitsHelpAndInTheManualPage)
{
    Result help = admin({"init", "--help"});
    ASSERT_EQ(help.status, 0);
    const std::string manual = slurp(buildDir() / "man" / "caldrin-admin.1");
    ASSERT_FALSE(manual.empty());
    for (const std::string &rule : {std::string("1 a 10 caracteres"), std::string("maiúsculas")}) {
        EXPECT_NE(help.out.find(rule), std::string::npos) << help.out;
        EXPECT_NE(manual.find(rule), std::string::npos) << rule;
    }
    // Wrapped for a terminal: no line of the help is wider than 80 columns.
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        std::size_t width = 0;
        for (unsigned char c : line)
            width += (c & 0xC0) != 0x80;
        EXPECT_LE(width, 80u) << line;
    }
}

TEST(CommandLine, EveryCommandTheGuidesNameExistsWithTheOptionsTheyShow)
{
    // The administrator's guide as the build completes it (its reference generated), and the
    // operator's manual pages: every caldrin-admin subcommand they name must exist, and every
    // option shown on a command line of theirs must be one that subcommand's --help lists.
    std::vector<fs::path> documents = {buildDir() / "docs" / "administracao.md"};
    for (const auto &e : fs::directory_iterator(buildDir() / "manual"))
        if (e.path().extension() == ".html")
            documents.push_back(e.path());
    const std::vector<std::string> names = listedSubcommands();
    std::map<std::string, std::string> helpOf;
    for (const auto &n : names)
        helpOf[n] = admin({n, "--help"}).out;
    // A command line runs to the end of its code span or table cell; in prose, to the end of
    // the clause.
    static const std::regex mention(R"(caldrin-admin ([a-z][a-z-]*)((?: [^`\n|<);,]*)?))");
    static const std::regex option(R"((--[a-z][a-z0-9-]*))");
    std::set<std::string> named;
    for (const auto &doc : documents) {
        const std::string text = slurp(doc);
        ASSERT_FALSE(text.empty()) << doc;
        for (std::sregex_iterator it(text.begin(), text.end(), mention), end; it != end; ++it) {
            const std::string sub = (*it)[1];
            // "caldrin-admin check" in prose and "caldrin-admin SUBCOMANDO" as a placeholder.
            if (sub == "subcomando")
                continue;
            named.insert(sub);
            ASSERT_TRUE(helpOf.count(sub)) << doc << ": caldrin-admin " << sub << " does not exist";
            std::string rest = (*it)[2];
            rest = rest.substr(0, rest.find(". "));
            for (std::sregex_iterator o(rest.begin(), rest.end(), option); o != end; ++o)
                EXPECT_NE(helpOf[sub].find((*o)[1]), std::string::npos)
                    << doc << ": caldrin-admin " << sub << " has no option " << (*o)[1];
        }
    }
    // The guide names the day's work, the reference names every subcommand.
    for (const auto &n : names)
        EXPECT_TRUE(named.count(n)) << n << " is not in the guide";
    for (const char *day : {"init", "join", "backup", "restore", "upgrade", "check"})
        EXPECT_TRUE(named.count(day)) << day;
}
