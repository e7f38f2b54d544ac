// What a table object tells its observers (the data sources), apart from the table object
// itself, so that what only listens needs neither the table object nor its values.
#pragma once

#include <string>

namespace caldrin {

/// What a table object tells its observers (the data sources).
enum class TableEvent {
    Opened,
    Closed,
    Scrolled,     // the current record moved (or another record is now shown)
    StateChanged, // entering or leaving Insert/Edit
    FieldChanged, // a column of the current record was written (column name given)
    DataChanged,  // rows re-read or the visible set changed (filter, refresh, delete, post)
    UpdateRecord, // "write your changed text into the record now" (before post / settle)
};

class TableObserver
{
public:
    virtual ~TableObserver() = default;
    /// `column` is set for FieldChanged only.
    virtual void tableEvent(TableEvent event, const std::string &column) = 0;
};

} // namespace caldrin
