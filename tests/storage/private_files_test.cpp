// Temporary folders of the admin tool, the benchmarks and the tests: new each time, private.
#include "storage/PrivateFiles.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>

namespace fs = std::filesystem;

// Checks the folder helpers against the real file system. Temporary folders must come out new,
// empty and open to their creator alone, and a private path must get the private mode on each
// level it creates.
TEST(TemporaryFolder, EachIsANewEmptyFolderOfItsCreatorAlone)
{
    caldrin::test::TempHome home;
    const fs::path under = home.home();
    std::set<fs::path> made;
    for (int i = 0; i < 20; ++i) {
        const fs::path f = caldrin::createTemporaryFolder("caldrin-x-", under);
        EXPECT_EQ(f.parent_path(), under);
        EXPECT_EQ(f.filename().string().rfind("caldrin-x-", 0), 0u) << f;
        // The prefix is 10 characters, so a whole name has 22.
        EXPECT_EQ(f.filename().string().size(), std::string("caldrin-x-").size() + 12) << f;
        EXPECT_TRUE(fs::is_directory(f));
        EXPECT_TRUE(fs::is_empty(f));
#ifndef _WIN32
        EXPECT_EQ(fs::status(f).permissions(), fs::perms::owner_all) << f;
#endif
        made.insert(f);
    }
    // A set keeps one copy of equal paths, so a repeated name would leave fewer than 20.
    EXPECT_EQ(made.size(), 20u);
    // The tools turn this into their own message.
    EXPECT_THROW(caldrin::createTemporaryFolder("caldrin-x-", under / "missing"),
                 fs::filesystem_error);
}

#ifndef _WIN32
TEST(PrivateFolder, EveryFolderMadeOnTheWayIsPrivateWhateverTheUmask)
{
    caldrin::test::TempHome home;
    const fs::path deep = fs::path(home.home()) / "Relatorios" / "Correcoes" / "2026";
    // The umask belongs to the whole process, so it is put back before any check can end the test.
    const mode_t before = umask(022);
    const bool made = caldrin::createPrivateFolder(deep);
    umask(before);
    EXPECT_TRUE(made);
    // Climbs from 2026 through Correcoes to Relatorios and stops at the home, which the call did
    // not create.
    for (fs::path f = deep; f != fs::path(home.home()); f = f.parent_path())
        EXPECT_EQ(fs::status(f).permissions(), caldrin::kPrivateFolderMode) << f;
    EXPECT_FALSE(caldrin::createPrivateFolder(deep));
}
#endif
