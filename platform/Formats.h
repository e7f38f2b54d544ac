// The Brazilian formats of dates, times and money, whatever the machine's locale.
#pragma once

#include "data/Value.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>

namespace caldrin::platform {

/// "HH:mm:ss", as 09:05:03.
QString formatLongTime(const QTime &time);
/// The "dddddd" long date: "domingo, 20 de dezembro de 2026".
QString formatLongDate(const QDate &date);
/// "dd/MM/yy", as 20/12/26.
QString formatShortDate(const QDate &date);
/// "dd/MM/yyyy", as 20/12/2026.
QString formatFullDate(const QDate &date);
/// A date typed as "dd/MM/yyyy"; an invalid date when the text is not one.
QDate readFullDate(const QString &text);

/// A Qt date as the data layer holds it, at midnight.
DateTime toDateTime(const QDate &date);
/// A Qt date and time as the data layer holds it (milliseconds dropped).
DateTime toDateTime(const QDateTime &t);
/// A Qt time of day as a time column holds it: on the zero date, milliseconds kept.
DateTime toDateTime(const QTime &time);
/// "R$ 1.234,56" from ten-thousandths of a real (the currency columns), rounded to cents half
/// away from zero; negative amounts as "-R$ 1.234,56".
QString formatMoney(std::int64_t tenThousandths);
QString formatMoney(double reais);

} // namespace caldrin::platform
