// The Brazilian formats of dates, times and money, whatever the machine's locale.
#pragma once

#include <QDate>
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
/// "R$ 1.234,56" from ten-thousandths of a real (the currency columns), rounded to cents half
/// away from zero; negative amounts as "-R$ 1.234,56".
QString formatMoney(std::int64_t tenThousandths);
QString formatMoney(double reais);

} // namespace caldrin::platform
