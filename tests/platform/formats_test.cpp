// The Brazilian formats, independent of the machine's locale.
#include "platform/Formats.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace caldrin::platform;

// Compares the Brazilian date, time and money texts with fixed tables of inputs and results. The
// long-date test first makes US English the default locale, so a formatter that leaned on the
// default would give English names. The last test also reads full dates back and converts Qt
// values into the data layer's DateTime.
TEST(Formats, LongDateInBrazilianPortuguese)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::pair<QDate, QString> cases[] = {
        {QDate(2026, 12, 20), "domingo, 20 de dezembro de 2026"},
        {QDate(2027, 3, 1), "segunda-feira, 1 de março de 2027"},
        {QDate(2026, 8, 1), "sábado, 1 de agosto de 2026"},
        {QDate(2024, 2, 29), "quinta-feira, 29 de fevereiro de 2024"},
    };
    for (const auto &[date, text] : cases)
        EXPECT_EQ(formatLongDate(date), text) << date.toString(Qt::ISODate).toStdString();
    // The default locale is shared by the whole process; left at US English it would carry over
    // into later tests.
    QLocale::setDefault(QLocale::system());
}

TEST(Formats, TimeShortDateAndMoney)
{
    EXPECT_EQ(formatLongTime(QTime(9, 5, 3)), "09:05:03");
    EXPECT_EQ(formatLongTime(QTime(23, 59, 59)), "23:59:59");
    EXPECT_EQ(formatShortDate(QDate(2026, 12, 20)), "20/12/26");
    EXPECT_EQ(formatShortDate(QDate(2001, 2, 3)), "03/02/01");
    // Integer amounts carry four decimals: 12345600 is 1234.5600. Halves round away from zero, so
    // 50 (0.0050) gives 0,01 and 12345650 gives 1.234,57.
    const std::pair<std::int64_t, QString> money[] = {
        {12345600, "R$ 1.234,56"},
        {0, "R$ 0,00"},
        {50, "R$ 0,01"},
        {12345650, "R$ 1.234,57"},
        {1234567890000, "R$ 123.456.789,00"},
        {-12345600, "-R$ 1.234,56"},
        {9990000, "R$ 999,00"},
    };
    for (const auto &[amount, text] : money)
        EXPECT_EQ(formatMoney(amount), text) << amount;
    EXPECT_EQ(formatMoney(1234.56), "R$ 1.234,56");
}

// The four-digit day both ways, and Qt's dates as the data layer holds them, at the edges of
// months and years.
TEST(Formats, FullDatesAndQtDatesAsTheDataLayerHoldsThem)
{
    const std::pair<QDate, QString> cases[] = {
        {QDate(2026, 1, 2), "02/01/2026"},
        {QDate(1999, 12, 31), "31/12/1999"},
        {QDate(2000, 1, 1), "01/01/2000"},
        {QDate(2024, 2, 29), "29/02/2024"},
    };
    for (const auto &[date, text] : cases) {
        EXPECT_EQ(formatFullDate(date), text);
        EXPECT_EQ(readFullDate(text), date) << text.toStdString();
        const caldrin::DateTime held = toDateTime(date);
        EXPECT_EQ(held.toIso(), date.toString(Qt::ISODate).toStdString() + " 00:00:00");
    }
    EXPECT_EQ(formatFullDate(QDate()), "");
    // Reading is strict: impossible days, another field order, single digits and a blank input
    // mask all give an invalid date.
    for (const char *bad : {"29/02/2025", "31/04/2026", "2026-01-02", "1/2/2026", "  /  /    "})
        EXPECT_FALSE(readFullDate(bad).isValid()) << bad;
    // A full date and time loses its 999 milliseconds; a bare time keeps them and is placed on the
    // day 1899-12-30.
    const QDateTime late(QDate(2026, 12, 31), QTime(23, 59, 59, 999));
    EXPECT_EQ(toDateTime(late).toIso(), "2026-12-31 23:59:59");
    EXPECT_EQ(toDateTime(late.time()).toIso(), "1899-12-30 23:59:59.999");
}
