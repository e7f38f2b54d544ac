// Date-time forms (stored ISO text, Brazilian short forms, serial dates), value accessors and
// the UTF-8 helpers that count widths in characters.
#include "data/Database.h"
#include "data/Value.h"
#include "storage/Connect.h"
#include "support/data/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

using namespace caldrin;

// The reference year is passed in, so the expected results don't depend on the day the test runs.
TEST(DateTime, BrazilianForms)
{
    struct Case
    {
        const char *text;
        // Reference year that decides the century of a two-digit year; a four-digit year in the
        // text is taken as written.
        int year;
        std::optional<std::string> iso; // nullopt: not a date
    };
    // With reference year 2026 the two-digit window covers 1946 to 2045, so "46" gives 1946 and
    // "45" gives 2045. With 2066 it covers 1986 to 2085, so "45" is still 2045. A time alone falls
    // on 1899-12-30, and a three-digit or absent year is refused.
    const Case cases[] = {
        {"20/12/26", 2026, "2026-12-20 00:00:00"},
        {"20/12/2026", 2026, "2026-12-20 00:00:00"},
        {"1/2/03", 2026, "2003-02-01 00:00:00"},
        {"29/02/2024 23:59:58", 2026, "2024-02-29 23:59:58"},
        {"05/06/46", 2026, "1946-06-05 00:00:00"}, // the window starts 80 years back
        {"05/06/45", 2026, "2045-06-05 00:00:00"},
        {"05/06/45", 2066, "2045-06-05 00:00:00"},
        {"05/06/86", 2066, "1986-06-05 00:00:00"},
        {"05/06/85", 2066, "2085-06-05 00:00:00"},
        {"10:30", 2026, "1899-12-30 10:30:00"},
        {"29/02/2025", 2026, std::nullopt},
        {"31/04/26", 2026, std::nullopt},
        {"20/12/026", 2026, std::nullopt},
        {"20/12", 2026, std::nullopt},
        {"25:00", 2026, std::nullopt},
        {"", 2026, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto d = DateTime::fromBrazilian(c.text, c.year);
        // Both sides must agree on presence first, because *c.iso is read below whenever d holds a
        // value.
        ASSERT_EQ(d.has_value(), c.iso.has_value()) << c.text;
        if (d) {
            EXPECT_EQ(d->toIso(), *c.iso) << c.text;
        }
    }
    // Only the time is set here, and the short form then prints no date.
    DateTime t;
    t.hour = 9;
    t.minute = 5;
    EXPECT_EQ(t.toBrazilian(), "09:05:00");
    auto d = DateTime::fromIso("2026-01-02 03:04:05.006");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->msec, 6);
    // Milliseconds survive in the ISO text but are dropped from the Brazilian form.
    EXPECT_EQ(d->toIso(), "2026-01-02 03:04:05.006");
    EXPECT_EQ(d->toBrazilian(), "02/01/26 03:04:05");
    EXPECT_EQ(DateTime::fromIso("2026-01-02")->toBrazilian(), "02/01/26");
    EXPECT_FALSE(DateTime::fromIso("2026-13-02"));
}

// Unlike toBrazilian(), which omits a midnight time, these two print their half whatever the other
// holds, including "00:00:00" and 30/12/1899.
TEST(DateTime, FullDateAndTimeOfDayEachLeaveTheOtherOut)
{
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"2026-01-02 03:04:05.006", "02/01/2026", "03:04:05"},
        {"1999-12-31 23:59:59", "31/12/1999", "23:59:59"},
        {"2000-01-01", "01/01/2000", "00:00:00"},
        {"2024-02-29 12:00:00", "29/02/2024", "12:00:00"},
        {"1899-12-30 09:05:00", "30/12/1899", "09:05:00"},
    };
    for (const auto &[iso, date, time] : cases) {
        const auto d = DateTime::fromIso(iso);
        ASSERT_TRUE(d) << iso;
        EXPECT_EQ(d->toFullDate(), date) << iso;
        EXPECT_EQ(d->toTimeOfDay(), time) << iso;
    }
}

// A serial counts days from 1899-12-30, with the time as a fraction of a day: 12:00 adds 0.5 and
// 06:00 adds 0.25. Both directions are checked.
TEST(DateTime, SerialDates)
{
    const std::pair<const char *, double> cases[] = {
        {"1899-12-30 00:00:00", 0.0},
        {"1900-01-01 00:00:00", 2.0},
        {"2026-12-20 12:00:00", 46376.5},
        {"1899-12-30 06:00:00", 0.25},
    };
    for (const auto &[iso, serial] : cases) {
        const auto d = DateTime::fromIso(iso);
        ASSERT_TRUE(d);
        EXPECT_DOUBLE_EQ(d->serial(), serial) << iso;
        EXPECT_EQ(DateTime::fromSerial(serial).toIso(), iso);
    }
}

TEST(Value, AccessorsOfEachKind)
{
    // A null value reads as the neutral value of each type instead of failing.
    EXPECT_EQ(Value().asText(), "");
    EXPECT_EQ(Value().asInteger(), 0);
    EXPECT_FALSE(Value().asBoolean());
    EXPECT_EQ(Value::integer(-7).asText(), "-7");
    // Currency is held in ten-thousandths: 12345600 / 10000 is 1234,56. At least two decimals are
    // shown, and up to four when needed, as for -5.
    EXPECT_EQ(Value::currency(12345600).asText(), "1234,56");
    EXPECT_EQ(Value::currency(-5).asText(), "-0,0005");
    EXPECT_EQ(Value::currency(10000).asText(), "1,00");
    EXPECT_EQ(Value::boolean(true).asText(), "True");
    EXPECT_EQ(Value::text("True").asBoolean(), true);
    EXPECT_TRUE(Value::bytes({}).isBytes());
    // Asking a text for its bytes gives an empty result, not its characters.
    EXPECT_TRUE(Value::text("x").asBytes().empty());
    EXPECT_EQ(Value::integer(3).asCurrency().tenThousandths, 30000);
}

TEST(Utf8, LengthAndLeftCountCharacters)
{
    // Ç and Ã take two bytes each in UTF-8, so these four characters occupy six bytes.
    EXPECT_EQ(utf8Length("AÇÃO"), 4u);
    EXPECT_EQ(utf8Left("AÇÃO", 2), "AÇ");
    EXPECT_EQ(utf8Left("AÇÃO", 10), "AÇÃO");
    EXPECT_EQ(utf8Left("€uro", 1), "€");
    EXPECT_EQ(utf8Left("", 3), "");
}

TEST(HomeFolder, SettingAndDefault)
{
    const char *saved = std::getenv("CALDRIN_HOME");
    // Copied into strings because changing the environment can invalidate the pointers getenv
    // returned; later the pointers only tell whether a variable was set.
    const std::string keep = saved ? saved : "";
    const char *savedHome = std::getenv("HOME");
    const std::string keepHome = savedHome ? savedHome : "";
    test::setEnv("CALDRIN_HOME", "/srv/caldrin/");
    EXPECT_EQ(homeFolder(), "/srv/caldrin");
    EXPECT_EQ(databasePath(homeFolder()), "/srv/caldrin/BD/Caldrin.db");
    // CALDRIN_HOME takes precedence, so it must go before the XDG_DATA_HOME and then the HOME
    // fallback can be seen.
    test::unsetEnv("CALDRIN_HOME");
    test::setEnv("XDG_DATA_HOME", "/x/data");
    EXPECT_EQ(homeFolder(), "/x/data/caldrin");
    test::unsetEnv("XDG_DATA_HOME");
    test::setEnv("HOME", "/home/ana");
    EXPECT_EQ(homeFolder(), "/home/ana/.local/share/caldrin");
    if (saved)
        test::setEnv("CALDRIN_HOME", keep);
    if (savedHome)
        test::setEnv("HOME", keepHome);
}
