// Start-up: what it creates, in which order, and that a failure leaves no window behind.
#include "data/Table.h"
#include "shell/Startup.h"
#include "shell/UntAbout.h"
#include "shell/UntCALDRIN.h"
#include "shell/UntPrincipal.h"
#include "support/data/TempDatabase.h"
#include "support/gui/FakePlatform.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace caldrin;
using namespace caldrin::test;

namespace {

// Starts the program on a temporary home and a fake platform, then checks what is up and that
// nothing stays behind. startProgram() returns an object that owns the running program, and
// resetting it takes down the windows and the data module; on failure it throws instead.
// windowCount() includes hidden top-level widgets, so a leftover screen that was never shown is
// caught too. The last test calls only the failure report.
int windowCount()
{
    return static_cast<int>(QApplication::topLevelWidgets().size());
}

} // namespace

TEST(Startup, ShowsOnlyTheSplashWithEverythingElseReady)
{
    TempHome home;
    FakePlatform fake;
    int registered = 0;
    // Declared after home and fake, so it is destroyed before them even when an ASSERT leaves the
    // test early.
    auto program = shell::startProgram(home.dbPath(), [&] { ++registered; });
    ASSERT_TRUE(program);
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(ModuloDados(), program->dataModule.get());
    EXPECT_TRUE(ModuloDados()->TbSIS.active());
    ASSERT_TRUE(shell::FrmInicial && shell::FrmPrincipal && shell::FrmAbout);
    EXPECT_TRUE(shell::FrmInicial->isVisible());
    EXPECT_FALSE(shell::FrmPrincipal->isVisible());
    EXPECT_FALSE(shell::FrmAbout->isVisible());
    // Must be an ASSERT, since the next lines index the list; sounds.value(0) below yields an
    // empty string if no sound was recorded.
    ASSERT_EQ(fake.videosOpened.size(), 3);
    EXPECT_TRUE(fake.videosOpened[0].endsWith("Medias/CALDRIN.wmv"));
    EXPECT_TRUE(fake.videosOpened[1].endsWith("Medias/Lumetra.wmv"));
    EXPECT_TRUE(fake.videosOpened[2].endsWith("Medias/Creditos.wmv"));
    EXPECT_TRUE(fake.sounds.value(0).endsWith("Medias/Intro.wav"));

    program.reset();
    EXPECT_EQ(windowCount(), 0);
    EXPECT_EQ(ModuloDados(), nullptr);
}

TEST(Startup, AMissingVideoOrDatabaseStopsItWithNoWindowLeft)
{
    // One thing is missing per case, and a null missingVideo marks the database case. The videos
    // stand in opening order, so the Creditos case fails after the other two were opened and has
    // the most to clean up.
    const struct
    {
        const char *missingVideo;
        bool missingDatabase;
    } cases[] = {
        {"CALDRIN.wmv", false}, {"Lumetra.wmv", false}, {"Creditos.wmv", false}, {nullptr, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.missingVideo ? c.missingVideo : "database");
        // A fresh home and fake for each case keep one failure's missing video or removed database
        // out of the next.
        TempHome home;
        FakePlatform fake;
        if (c.missingVideo)
            fake.missingVideos << c.missingVideo;
        std::string db = home.dbPath();
        if (c.missingDatabase)
            std::filesystem::remove(db);
        std::string message;
        try {
            shell::startProgram(db, [] {});
            ADD_FAILURE() << "start-up went on";
        } catch (const std::exception &e) {
            // Copied because the exception object is gone once the handler ends.
            message = e.what();
        }
        if (c.missingVideo)
            EXPECT_NE(message.find(c.missingVideo), std::string::npos) << message;
        else
            EXPECT_FALSE(message.empty());
        EXPECT_EQ(windowCount(), 0);
        EXPECT_EQ(ModuloDados(), nullptr);
        EXPECT_FALSE(shell::FrmInicial);
    }
}

TEST(Startup, AnUnreachableServerInTheHomesSettingStopsItNamingTheServer)
{
    TempHome home;
    FakePlatform fake;
    // The temporary stream closes at the end of this statement, so the setting is on disk before
    // start-up reads it. A host that is a directory makes libpq look there for a Unix socket,
    // named .s.PGSQL.1 for port 1, which is the name expected in the message below.
    std::ofstream(connectionSettingPath(home.home()))
        << "host=" << home.home() << " port=1 dbname=caldrin user=caldrin\n";
    std::string message;
    try {
        // The database is opened inside startProgram() through this callback, so the connection
        // error passes through start-up's own clean-up.
        shell::startProgram([&] { return Database::openHome(home.home()); }, [] {});
        ADD_FAILURE() << "start-up went on";
    } catch (const std::exception &e) {
        message = e.what();
    }
    EXPECT_NE(message.find("Não foi possível conectar ao servidor de banco de dados 'host=" +
                           home.home() + " port=1 dbname=caldrin user=caldrin'"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(".s.PGSQL.1"), std::string::npos) << message; // the reason
    EXPECT_EQ(windowCount(), 0);
    EXPECT_EQ(ModuloDados(), nullptr);
}

TEST(Startup, FailureGoesToTheErrorBoxWithTheTitle)
{
    FakePlatform fake;
    // Needs neither a home nor a started program: the text passes unchanged into one error box
    // with an Ok button.
    shell::reportStartupFailure("TbUsu: no such table");
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].caption, ".:: CALDRIN - Norvessa Ltda/ME ::.");
    EXPECT_EQ(fake.messages[0].text, "TbUsu: no such table");
    EXPECT_EQ(fake.messages[0].icon, platform::Icon::Error);
    EXPECT_EQ(fake.messages[0].buttons, unsigned(platform::Ok));
}
