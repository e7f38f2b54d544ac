/*
 * Turns dates, times and amounts into fixed Brazilian texts, and Qt's date types into the data
 * layer's DateTime. The formatters of dates and times give an empty text for an invalid value, so
 * an unset field shows as blank. Money is worked out in whole numbers; the version for doubles
 * only converts and hands over to it.
 */
#include "platform/Formats.h"

#include <cmath>

namespace caldrin::platform {

namespace {

// Own tables: the machine's locale data must not change what the operator sees.
const char *const weekDays[] = {"segunda-feira", "terça-feira", "quarta-feira", "quinta-feira",
                                "sexta-feira",   "sábado",      "domingo"};
const char *const months[] = {"janeiro",  "fevereiro", "março",    "abril",
                              "maio",     "junho",     "julho",    "agosto",
                              "setembro", "outubro",   "novembro", "dezembro"};

// Pads but never cuts: 5 gives "05", 123 stays "123".
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatLongTime(const QTime &time)
{
    if (!time.isValid())
        return {};
    return twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute()) + QLatin1Char(':') +
           twoDigits(time.second());
}

QString formatLongDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    // Qt counts weekdays from Monday = 1 and months from 1, hence the - 1 on both tables: a Sunday
    // is 7 and reads entry 6, "domingo". The validity test above keeps both indexes in range.
    return QStringLiteral("%1, %2 de %3 de %4")
        .arg(QString::fromUtf8(weekDays[date.dayOfWeek() - 1]))
        .arg(date.day())
        .arg(QString::fromUtf8(months[date.month() - 1]))
        .arg(date.year());
}

QString formatShortDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    // The remainder of a negative year is negative in C++; adding 100 brings it back to 0 to 99,
    // so -1 gives 99.
    return twoDigits(date.day()) + QLatin1Char('/') + twoDigits(date.month()) + QLatin1Char('/') +
           twoDigits(((date.year() % 100) + 100) % 100);
}

QString formatFullDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QString::fromStdString(toDateTime(date).toFullDate());
}

QDate readFullDate(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
}

DateTime toDateTime(const QDate &date)
{
    return DateTime{date.year(), date.month(), date.day()};
}

DateTime toDateTime(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    return DateTime{d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second()};
}

// The date fields keep DateTime's defaults.
DateTime toDateTime(const QTime &time)
{
    DateTime t;
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = time.second();
    t.msec = time.msec();
    return t;
}

QString formatMoney(std::int64_t tenThousandths)
{
    const bool negative = tenThousandths < 0;
    // Unsigned so that the most negative amount has a magnitude too.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(tenThousandths)
                                       : static_cast<std::uint64_t>(tenThousandths);
    // Rounds on the magnitude, which makes halves go away from zero for both signs: 12345678 is
    // 123456 cents with 78 left over, so 123457 and "R$ 1.234,57".
    const std::uint64_t cents = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
    // Points go in from the right, so earlier positions stay valid: "1234567" gets one at 4, then
    // at 1. Stopping above 0 keeps "123" free of a leading point.
    QString whole = QString::number(cents / 100);
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char('.'));
    QString text = QStringLiteral("R$ ") + whole + QLatin1Char(',') + twoDigits(int(cents % 100));
    // An amount that rounds to nothing loses its sign: -49 gives "R$ 0,00", -50 gives "-R$ 0,01".
    return negative && cents != 0 ? QLatin1Char('-') + text : text;
}

QString formatMoney(double reais)
{
    // A double seldom holds a decimal fraction exactly; llround takes the nearest ten-thousandth
    // where a plain cast would cut downwards.
    return formatMoney(static_cast<std::int64_t>(std::llround(reais * 10000.0)));
}

} // namespace caldrin::platform
