/*
 * Turns the rows a statistics table currently shows into counts for the chart and into CSV text
 * for the export. summarize walks the rows once, adding each row's count to a map by day and a map
 * by group. It then settles the period, lays out one bar per day or month and ranks the groups.
 * periodOfFilter reads dates back out of the filter text for it, and exportBaseName puts a period
 * into a file name. writeCsv reads the table on its own, so the two paths share only the table and
 * the layout.
 */
#include "statistics/StatisticsSummary.h"

#include "statistics/StatisticsScreen.h"

#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace caldrin::statistics {

namespace {

QDate toDate(const DateTime &d)
{
    return QDate(d.year, d.month, d.day);
}

bool isWeekend(const QDate &d)
{
    // Qt numbers the days from Monday 1 to Sunday 7, so 6 and 7 are the weekend.
    return d.dayOfWeek() >= 6;
}

/// A date-time cell as a spreadsheet reads it: a time of day alone when the column holds
/// times (stored on 30/12/1899), the date alone at midnight, else both.
QString dateTimeText(const DateTime &d)
{
    const QString time = QString::asprintf("%02d:%02d:%02d", d.hour, d.minute, d.second);
    if (d.year == 1899 && d.month == 12 && d.day == 30)
        return time;
    const QString date = QString::asprintf("%02d/%02d/%04d", d.day, d.month, d.year);
    if (d.hour == 0 && d.minute == 0 && d.second == 0)
        return date;
    return date + QLatin1Char(' ') + time;
}

QString csvField(const QString &text)
{
    QString t = text;
    // A spreadsheet runs a cell that begins like a formula; names typed by operators are data.
    static const QRegularExpression formula(QStringLiteral("^[=+@\\t\\r]|^-(?![0-9,.]*$)"));
    // A leading minus is left alone when only digits, commas and points follow: "-12,5" stays,
    // "-1+2" gets the apostrophe. This runs before the quoting, so the apostrophe ends up inside
    // the quotes.
    if (formula.match(t).hasMatch())
        t.prepend(QLatin1Char('\''));
    if (t.contains(QLatin1Char(';')) || t.contains(QLatin1Char('"')) ||
        t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer pair is added, or that pair would be doubled
        // too: a"b becomes "a""b".
        t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        t = QLatin1Char('"') + t + QLatin1Char('"');
    }
    return t;
}

std::vector<const GridColumn *> shownColumns(const StatisticsLayout &layout)
{
    std::vector<const GridColumn *> shown;
    for (const GridColumn &c : layout.columns) {
        // Both names are C strings, so one side becomes a std::string to compare the text and not
        // the pointers.
        const bool hidden =
            std::any_of(layout.hidden.begin(), layout.hidden.end(),
                        [&](const char *h) { return std::string(h) == c.column; });
        if (!hidden)
            shown.push_back(&c);
    }
    return shown;
}

} // namespace

std::optional<Period> periodOfFilter(const std::string &filter, int currentYear)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*Data>='([^']*)'\\s*and\\s+Data<='([^']*)'\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromStdString(filter));
    if (!m.hasMatch())
        return std::nullopt;
    const auto from = DateTime::fromBrazilian(m.captured(1).toStdString(), currentYear);
    const auto to = DateTime::fromBrazilian(m.captured(2).toStdString(), currentYear);
    // An unreadable date or an end before the start counts as no period. Equal dates are a period
    // of one day.
    if (!from || !to || *to < *from)
        return std::nullopt;
    return Period{toDate(*from), toDate(*to)};
}

Summary summarize(const Table &table, const StatisticsLayout &layout, int currentYear)
{
    Summary s;
    if (!table.active())
        return s;
    const int n = table.recordCount();
    s.rows = n;
    std::map<QDate, qint64> perDay;
    std::map<QString, qint64> perGroup;
    for (int i = 0; i < n; ++i) {
        const qint64 count =
            layout.countColumn ? table.rowValue(i, layout.countColumn).asInteger() : 1;
        const Value day = table.rowValue(i, "Data");
        // A row without a date still counts in its group and in the total, so the bars can add up
        // to less than the total.
        if (!day.isNull())
            perDay[toDate(day.asDateTime())] += count;
        perGroup[QString::fromStdString(table.rowValue(i, layout.chartKey).asText())] += count;
        s.total += count;
    }
    if (table.filtered())
        if (auto p = periodOfFilter(table.filter(), currentYear))
            s.period = *p;
    // The map is ordered by date, so its ends are the first and last day with rows.
    if (!s.period.from.isValid() && !perDay.empty())
        s.period = {perDay.begin()->first, perDay.rbegin()->first};

    if (s.period.from.isValid()) {
        // daysTo leaves out the starting day, hence the + 1: 01/01/2023 to 03/04/2023 is 92 + 1 =
        // 93, still daily; one day more goes by month.
        s.byMonth = s.period.from.daysTo(s.period.to) + 1 > maxDailyBars;
        if (!s.byMonth) {
            for (QDate d = s.period.from; d <= s.period.to; d = d.addDays(1)) {
                auto it = perDay.find(d);
                s.days.push_back({d, it == perDay.end() ? 0 : it->second, isWeekend(d)});
            }
        } else {
            std::map<QDate, qint64> perMonth;
            for (const auto &[d, c] : perDay)
                perMonth[QDate(d.year(), d.month(), 1)] += c;
            const QDate last(s.period.to.year(), s.period.to.month(), 1);
            // Starts on the first of the month to match the keys of perMonth; 20/01 to 02/05 gives
            // five bars, January to May.
            for (QDate m(s.period.from.year(), s.period.from.month(), 1); m <= last;
                 m = m.addMonths(1)) {
                auto it = perMonth.find(m);
                s.days.push_back({m, it == perMonth.end() ? 0 : it->second, false});
            }
        }
    }

    s.top.reserve(perGroup.size());
    for (const auto &[key, c] : perGroup)
        s.top.push_back({key, c});
    // The map hands the groups over in key order and a stable sort keeps it among equal counts.
    std::stable_sort(s.top.begin(), s.top.end(),
                     [](const GroupCount &a, const GroupCount &b) { return a.count > b.count; });
    // Without this test resize would pad a short list with empty groups.
    if (s.top.size() > static_cast<size_t>(topGroups))
        s.top.resize(topGroups);
    return s;
}

QString exportBaseName(const StatisticsLayout &layout, const Period &period)
{
    QString name = QString::fromUtf8(layout.fileLabel);
    if (period.from.isValid())
        name += QStringLiteral("_%1_a_%2")
                    .arg(period.from.toString(QStringLiteral("dd-MM-yyyy")),
                         period.to.toString(QStringLiteral("dd-MM-yyyy")));
    return name;
}

bool writeCsv(const Table &table, const StatisticsLayout &layout, QIODevice &out)
{
    const auto columns = shownColumns(layout);
    QString text;
    const auto flush = [&]() {
        const QByteArray bytes = text.toUtf8();
        text.clear();
        // A partial write counts as a failure too.
        return out.write(bytes) == bytes.size();
    };
    text += QChar(0xFEFF);
    for (size_t c = 0; c < columns.size(); ++c)
        text += (c ? QStringLiteral(";") : QString()) + csvField(QString::fromUtf8(columns[c]->title));
    text += QStringLiteral("\r\n");

    std::vector<FieldKind> kinds;
    for (const GridColumn *c : columns)
        kinds.push_back(table.field(c->column).kind());
    const int n = table.recordCount();
    for (int i = 0; i < n; ++i) {
        for (size_t c = 0; c < columns.size(); ++c) {
            // The separator goes in before the null test, so an empty cell still holds its place
            // in the row.
            if (c)
                text += QLatin1Char(';');
            const Value v = table.rowValue(i, columns[c]->column);
            if (v.isNull())
                continue;
            if (kinds[c] == FieldKind::DateTime)
                text += dateTimeText(v.asDateTime());
            else
                text += csvField(QString::fromStdString(v.asText()));
        }
        text += QStringLiteral("\r\n");
        // The size is in UTF-16 units, not bytes, and is tested only after a full row.
        if (text.size() > 64 * 1024 && !flush())
            return false;
    }
    return flush();
}

} // namespace caldrin::statistics
