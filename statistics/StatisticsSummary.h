// What the statistics chart and the export read from a statistics table object: the rows it
// shows (its filter applied), counted per day and per group of the screen's key, and written
// as a CSV file for a Brazilian spreadsheet; counted and read by the engine when it answers the
// filter, so that a long log never passes through the table object. No widgets: the benchmark
// times exactly what the screens run.
#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QIODevice;

namespace caldrin {
class Filter;
class Table;
} // namespace caldrin

namespace caldrin::statistics {

struct StatisticsLayout;

struct Period
{
    QDate from, to;
};

struct DayCount
{
    QDate day; // the day, or the first day of the month when the summary counts per month
    qint64 count = 0;
    bool weekend = false;
};

struct GroupCount
{
    QString key;
    qint64 count = 0;
};

struct Summary
{
    Period period;               // the days drawn; invalid dates when no row is shown
    bool byMonth = false;        // a period too long for one bar a day is counted per month
    std::vector<DayCount> days;  // every day (or month) of the period, those without any at 0
    std::vector<GroupCount> top; // the ten largest groups, largest first (ties by name)
    qint64 total = 0;            // consultations counted
    int rows = 0;                // rows shown
};

/// Longest period drawn with one bar a day.
constexpr int maxDailyBars = 93;
/// How many groups the second chart shows.
constexpr int topGroups = 10;

/// The period of a filter made by Filtrar (Data >= from and Data <= to), if it is one; two-digit
/// years read as the filter reads them.
std::optional<Period> periodOfFilter(const Filter &filter, int currentYear);

/// Counts the rows the table object shows. The period is the filter's when Filtrar set one,
/// else from the first to the last day among the rows. When the engine answers the whole
/// filter (Table::engineConditions), the engine counts the rows stored now that the filter
/// selects, in grouped queries, and no row is read into the table object; otherwise the rows
/// the object holds are counted (summarizeHeldRows).
Summary summarize(const Table &table, const StatisticsLayout &layout, int currentYear);
/// The same counted over the rows the table object holds, one by one.
Summary summarizeHeldRows(const Table &table, const StatisticsLayout &layout, int currentYear);

/// The file name (without folder or extension) of an export: the screen and the period.
QString exportBaseName(const StatisticsLayout &layout, const Period &period);

/// Writes the shown rows, the grid's shown columns in its order with their titles, as CSV:
/// UTF-8 with BOM, ';' between fields, CRLF lines, dates dd/mm/yyyy, times hh:mm:ss, fields
/// quoted when they hold ';', quotes or line breaks, inner quotes doubled. Text that a
/// spreadsheet would run as a formula is written with a leading apostrophe. When the engine
/// answers the whole filter, the rows stored now that it selects go from the engine's query
/// straight to the device, a batch at a time, never through the table object; otherwise the
/// rows the object holds are written (writeHeldRowsCsv). Returns the rows written, or -1 when
/// the device refuses the bytes.
qint64 writeCsv(const Table &table, const StatisticsLayout &layout, QIODevice &out);
/// The same written from the rows the table object holds.
qint64 writeHeldRowsCsv(const Table &table, const StatisticsLayout &layout, QIODevice &out);

} // namespace caldrin::statistics
