#include "statistics/StatisticsSummary.h"

#include "data/CellCodec.h"
#include "data/Field.h"
#include "data/Filter.h"
#include "data/RowMatch.h"
#include "statistics/StatisticsScreen.h"

#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <string_view>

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
void appendDateTime(std::string &out, const DateTime &d)
{
    if (d.isTimeOnly())
        out += d.toTimeOfDay();
    else if (d.hour == 0 && d.minute == 0 && d.second == 0)
        out += d.toFullDate();
    else
        out += d.toFullDate() + ' ' + d.toTimeOfDay();
}

/// A spreadsheet runs a cell that begins like a formula (=, +, @, a tab or a carriage return,
/// or a minus sign not followed by a number alone); names typed by operators are data.
bool looksLikeFormula(std::string_view t)
{
    if (t.empty())
        return false;
    if (t[0] == '=' || t[0] == '+' || t[0] == '@' || t[0] == '\t' || t[0] == '\r')
        return true;
    if (t[0] != '-')
        return false;
    std::string_view rest = t.substr(1);
    if (!rest.empty() && rest.back() == '\n') // a number alone may end the text with one line break
        rest.remove_suffix(1);
    return rest.find_first_not_of("0123456789,.") != std::string_view::npos;
}

/// One UTF-8 field: an apostrophe before a formula, quotes around a field that holds ';',
/// quotes or line breaks, inner quotes doubled.
void appendField(std::string &out, std::string_view t)
{
    const bool quoted = t.find_first_of(";\"\n\r") != std::string_view::npos;
    if (quoted)
        out += '"';
    if (looksLikeFormula(t))
        out += '\'';
    if (!quoted) {
        out.append(t);
        return;
    }
    for (char c : t) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

/// A stored date-time's ISO text ("YYYY-MM-DD HH:MM:SS", milliseconds after it ignored) as
/// appendDateTime writes it, without making a value; false for any other form.
bool appendIsoDateTime(std::string &out, std::string_view iso)
{
    const auto digits = [&](std::size_t at, std::size_t n) {
        for (std::size_t i = at; i < at + n; ++i)
            if (iso[i] < '0' || iso[i] > '9')
                return false;
        return true;
    };
    if (iso.size() < 19 || iso[4] != '-' || iso[7] != '-' || iso[10] != ' ' || iso[13] != ':' ||
        iso[16] != ':' || !digits(0, 4) || !digits(5, 2) || !digits(8, 2) || !digits(11, 2) ||
        !digits(14, 2) || !digits(17, 2) || (iso.size() > 19 && iso[19] != '.'))
        return false;
    const std::string_view date = iso.substr(0, 10), time = iso.substr(11, 8);
    const std::string_view d = iso.substr(8, 2), m = iso.substr(5, 2), y = iso.substr(0, 4);
    if (date == "1899-12-30") {
        out.append(time);
        return true;
    }
    out.append(d).append(1, '/').append(m).append(1, '/').append(y);
    if (time != "00:00:00")
        out.append(1, ' ').append(time);
    return true;
}

void appendValue(std::string &out, const Value &v, FieldKind kind)
{
    if (v.isNull())
        return;
    if (kind == FieldKind::DateTime)
        appendDateTime(out, v.asDateTime());
    else
        appendField(out, v.asText());
}

/// The buffered bytes of a CSV file, handed to the device a large piece at a time.
class CsvOut
{
public:
    explicit CsvOut(QIODevice &device) : m_device(device) { m_text.reserve(kPiece + 4096); }
    std::string &text() { return m_text; }
    /// After each row: false once the device refused bytes.
    bool rowDone()
    {
        m_text += "\r\n";
        ++m_rows;
        return m_text.size() < kPiece || flush();
    }
    bool flush()
    {
        const bool ok =
            m_device.write(m_text.data(), qint64(m_text.size())) == qint64(m_text.size());
        m_text.clear();
        m_ok = m_ok && ok;
        return m_ok;
    }
    qint64 finish() { return flush() ? m_rows - 1 : -1; } // the title row is no record

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    QIODevice &m_device;
    std::string m_text;
    qint64 m_rows = 0;
    bool m_ok = true;
};

std::vector<const GridColumn *> shownColumns(const StatisticsLayout &layout)
{
    std::vector<const GridColumn *> shown;
    for (const GridColumn &c : layout.columns) {
        const bool hidden = std::any_of(layout.hidden.begin(), layout.hidden.end(),
                                        [&](const char *h) { return std::string(h) == c.column; });
        if (!hidden)
            shown.push_back(&c);
    }
    return shown;
}

} // namespace

std::optional<Period> periodOfFilter(const Filter &filter, int currentYear)
{
    const auto &c = filter.clauses();
    const auto isData = [](const Filter::Clause &clause) {
        return QString::fromStdString(clause.column)
                   .compare(QStringLiteral("Data"), Qt::CaseInsensitive) == 0;
    };
    if (c.size() != 2 || !isData(c[0]) || !isData(c[1]) || c[0].op != Filter::Op::Ge ||
        c[1].op != Filter::Op::Le)
        return std::nullopt;
    const auto from = Filter::dateOf(c[0].value, currentYear);
    const auto to = Filter::dateOf(c[1].value, currentYear);
    if (!from || !to || *to < *from)
        return std::nullopt;
    return Period{toDate(*from), toDate(*to)};
}

namespace {

/// What both ways of counting give: consultations per day (null days left out) and per group
/// key (UTF-8, in byte order), the total and the rows.
struct Counts
{
    std::map<QDate, qint64> perDay;
    std::vector<RowGroup> top; // the largest groups, largest first, ties by key
    qint64 total = 0;
    int rows = 0;
};

/// `names`, then the columns the conditions compare (an engine reads those it is asked for).
std::vector<std::string> withConditions(std::vector<std::string> names,
                                        const std::vector<RowMatch> &where)
{
    for (const RowMatch &m : where)
        names.push_back(m.column);
    return names;
}

/// The rows held by the table object, one by one.
Counts countRows(const Table &table, const StatisticsLayout &layout)
{
    Counts c;
    const int n = table.recordCount();
    c.rows = n;
    std::map<std::string, qint64> perGroup;
    for (int i = 0; i < n; ++i) {
        const qint64 count =
            layout.countColumn ? table.rowValue(i, layout.countColumn).asInteger() : 1;
        const Value day = table.rowValue(i, "Data");
        if (!day.isNull())
            c.perDay[toDate(day.asDateTime())] += count;
        perGroup[table.rowValue(i, layout.chartKey).asText()] += count;
        c.total += count;
    }
    for (auto &[key, count] : perGroup)
        c.top.push_back({key, false, 0, count});
    orderGroups(c.top, topGroups);
    return c;
}

/// The same counted by the engine: two grouped queries over the rows the filter selects.
Counts countInEngine(const Table &table, const StatisticsLayout &layout,
                     const std::vector<RowMatch> &where)
{
    Counts c;
    std::vector<std::string> names{"Data", layout.chartKey};
    if (layout.countColumn)
        names.push_back(layout.countColumn);
    const std::vector<ColumnDef> cols = table.engineColumns(withConditions(names, where));
    const std::string sum = layout.countColumn ? layout.countColumn : "";
    Engine &engine = table.database().engine();
    for (const RowGroup &g :
         engine.countGroupsWhere(table.tableName(), cols, where, "Data", sum, 0)) {
        c.rows += static_cast<int>(g.rows);
        c.total += g.sum;
        if (g.null)
            continue;
        if (const auto d = DateTime::fromIso(g.key))
            c.perDay[toDate(*d)] += g.sum;
    }
    c.top =
        engine.countGroupsWhere(table.tableName(), cols, where, layout.chartKey, sum, topGroups);
    return c;
}

/// The summary of the counts: the period, its days or months, the largest groups.
Summary summaryOf(const Table &table, int currentYear, const Counts &c)
{
    Summary s;
    s.rows = c.rows;
    s.total = c.total;
    const auto &perDay = c.perDay;
    if (table.filtered())
        if (auto p = periodOfFilter(table.condition(), currentYear))
            s.period = *p;
    if (!s.period.from.isValid() && !perDay.empty())
        s.period = {perDay.begin()->first, perDay.rbegin()->first};

    if (s.period.from.isValid()) {
        s.byMonth = s.period.from.daysTo(s.period.to) + 1 > maxDailyBars;
        if (!s.byMonth) {
            for (QDate d = s.period.from; d <= s.period.to; d = d.addDays(1)) {
                auto it = perDay.find(d);
                s.days.push_back({d, it == perDay.end() ? 0 : it->second, isWeekend(d)});
            }
        } else {
            std::map<QDate, qint64> perMonth;
            for (const auto &[d, n] : perDay)
                perMonth[QDate(d.year(), d.month(), 1)] += n;
            const QDate last(s.period.to.year(), s.period.to.month(), 1);
            for (QDate m(s.period.from.year(), s.period.from.month(), 1); m <= last;
                 m = m.addMonths(1)) {
                auto it = perMonth.find(m);
                s.days.push_back({m, it == perMonth.end() ? 0 : it->second, false});
            }
        }
    }

    s.top.reserve(c.top.size());
    for (const RowGroup &g : c.top)
        s.top.push_back({QString::fromStdString(g.key), g.sum});
    return s;
}

} // namespace

Summary summarize(const Table &table, const StatisticsLayout &layout, int currentYear)
{
    if (!table.active())
        return {};
    if (const auto where = table.engineConditions())
        return summaryOf(table, currentYear, countInEngine(table, layout, *where));
    return summaryOf(table, currentYear, countRows(table, layout));
}

Summary summarizeHeldRows(const Table &table, const StatisticsLayout &layout, int currentYear)
{
    if (!table.active())
        return {};
    return summaryOf(table, currentYear, countRows(table, layout));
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

namespace {

/// The byte-order mark and the titles of the shown columns; the columns' kinds.
std::vector<FieldKind> startCsv(const Table &table, const std::vector<const GridColumn *> &columns,
                                CsvOut &csv)
{
    std::string &text = csv.text();
    text += "\xEF\xBB\xBF";
    std::vector<FieldKind> kinds;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c)
            text += ';';
        appendField(text, columns[c]->title);
        kinds.push_back(table.field(columns[c]->column).kind());
    }
    csv.rowDone();
    return kinds;
}

} // namespace

qint64 writeHeldRowsCsv(const Table &table, const StatisticsLayout &layout, QIODevice &out)
{
    const auto columns = shownColumns(layout);
    CsvOut csv(out);
    const std::vector<FieldKind> kinds = startCsv(table, columns, csv);
    const int n = table.active() ? table.recordCount() : 0;
    for (int i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                csv.text() += ';';
            appendValue(csv.text(), table.rowValue(i, columns[c]->column), kinds[c]);
        }
        if (!csv.rowDone())
            return -1;
    }
    return csv.finish();
}

qint64 writeCsv(const Table &table, const StatisticsLayout &layout, QIODevice &out)
{
    const auto where = table.engineConditions();
    if (!where)
        return writeHeldRowsCsv(table, layout, out);
    const auto columns = shownColumns(layout);
    std::vector<std::string> names;
    for (const GridColumn *c : columns)
        names.push_back(c->column);
    // The shown columns first; the conditions' and the auto-number (the grid's order) after.
    const std::vector<ColumnDef> cols = table.engineColumns(withConditions(names, *where));
    CsvOut csv(out);
    const std::vector<FieldKind> kinds = startCsv(table, columns, csv);
    bool ok = true;
    table.database().engine().streamRowsWhere(
        table.tableName(), cols, *where, [&](const Cell *cells) {
            if (!ok)
                return;
            std::string &text = csv.text();
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (c)
                    text += ';';
                const Cell &cell = cells[c];
                const std::string_view stored(cell.data, cell.size);
                if (cell.type == Cell::Text &&
                    (kinds[c] == FieldKind::Text || kinds[c] == FieldKind::Memo))
                    appendField(text, stored);
                else if (cell.type == Cell::Text && kinds[c] == FieldKind::DateTime &&
                         appendIsoDateTime(text, stored))
                    continue;
                else if (cell.type != Cell::Null)
                    appendValue(text, cellToValue(cell, kinds[c]), kinds[c]);
            }
            ok = csv.rowDone();
        });
    return ok ? csv.finish() : -1;
}

} // namespace caldrin::statistics
