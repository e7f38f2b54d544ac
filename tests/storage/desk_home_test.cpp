// Where the home folder is (the environment, the machine's setting, the account's default) and
// what the program and caldrin-admin say before opening it when it cannot serve.
#include "data/DataError.h"
#include "storage/DeskHome.h"
#include "storage/PrivateFiles.h"
#include "support/data/Environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace caldrin;
namespace fs = std::filesystem;

namespace {

/// A temporary folder, with the home variables cleared and put back afterwards.
class HomeSettings : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = createTemporaryFolder("caldrin-desk-home-"); }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    test::ScopedEnv m_home{"CALDRIN_HOME", std::nullopt}, m_conf{"CALDRIN_CONF", std::nullopt},
        m_xdg{"XDG_DATA_HOME", std::nullopt};
    fs::path m_dir;
};

} // namespace

TEST_F(HomeSettings, TheEnvironmentThenTheMachineSettingThenTheAccountsFolder)
{
    const fs::path conf = m_dir / "caldrin.conf";
    m_conf.set(conf.string());
    m_xdg.set((m_dir / "xdg").string());
    // No machine setting: the account's own folder, as a one-person desk has always had.
    HomeSetting s = homeSetting();
    EXPECT_EQ(s.folder, (m_dir / "xdg" / "caldrin").string());
    EXPECT_EQ(s.source, HomeSource::AccountDefault);

    std::ofstream(conf) << "# a mesa de todos os operadores\n\n  home = /var/lib/caldrin/  \n";
    s = homeSetting();
    EXPECT_EQ(s.folder, "/var/lib/caldrin");
    EXPECT_EQ(s.source, HomeSource::MachineSetting);

    m_home.set("/srv/outra/");
    s = homeSetting();
    EXPECT_EQ(s.folder, "/srv/outra");
    EXPECT_EQ(s.source, HomeSource::Environment);
    m_home.set(std::nullopt);

    // A setting that names no absolute folder is refused, not guessed at.
    for (const char *text : {"# nada\n", "home=\n", "home=relativa/caldrin\n", "pasta=/x\n"}) {
        std::ofstream(conf) << text;
        try {
            homeSetting();
            ADD_FAILURE() << "accepted: " << text;
        } catch (const DataError &e) {
            EXPECT_NE(std::string(e.what()).find(conf.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("home="), std::string::npos) << e.what();
        }
    }
}

TEST_F(HomeSettings, EachMissingPieceIsToldWithWhatToRun)
{
    const fs::path home = m_dir / "caldrin";
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        HomeState state;
        bool shared;
    };
    const std::vector<Case> cases = {
        {"no folder", [] {}, HomeState::Missing, true},
        {"no folder, one account", [] {}, HomeState::Missing, false},
        {"a file in its place", [&] { std::ofstream(home) << "x"; }, HomeState::NotAFolder, false},
        {"no BD", [&] { fs::create_directories(home); }, HomeState::NoDatabase, true},
        {"empty BD", [&] { fs::create_directories(home / "BD"); }, HomeState::NoDatabase, false},
        {"the database",
         [&] {
             fs::create_directories(home / "BD");
             std::ofstream(home / "BD" / "Caldrin.db") << "";
         },
         HomeState::Ready, false},
        {"the server setting",
         [&] {
             fs::create_directories(home / "BD");
             std::ofstream(home / "BD" / "conexao.conf") << "host=x\n";
         },
         HomeState::Ready, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(home, ec);
        c.prepare();
        const HomeDiagnosis d = diagnoseHome(home.string(), c.shared, true);
        EXPECT_EQ(d.state, c.state);
        if (c.state == HomeState::Ready) {
            EXPECT_TRUE(d.message.empty()) << d.message;
            continue;
        }
        EXPECT_NE(d.message.find(home.string()), std::string::npos) << d.message;
        if (c.state == HomeState::NotAFolder)
            continue;
        // Both ways to a desk, with sudo only where the desk is the machine's.
        EXPECT_NE(d.message.find(c.shared ? "sudo caldrin-admin init" : "    caldrin-admin init"),
                  std::string::npos)
            << d.message;
        EXPECT_NE(d.message.find("caldrin-admin join --server"), std::string::npos) << d.message;
        EXPECT_EQ(d.message.find("vídeo"), std::string::npos) << d.message;
    }
}
