// The data layer's error, and the kinds of failure an engine reports. Every engine maps its own
// codes into these kinds, so the operator reads the same Portuguese message whatever the engine,
// while the engine's own words go to the log only.
#pragma once

#include <stdexcept>
#include <string>

namespace caldrin {

enum class FailureKind {
    General,     // anything without a kind of its own (and the data layer's own refusals)
    Busy,        // another workstation holds the lock after the busy wait
    DiskFull,    // no space left for the write
    Corrupt,     // the file is damaged
    ReadOnly,    // no permission to write
    NotDatabase, // empty, foreign or not a database at all
    Io,          // a read or write of the disk failed
    Conflict,    // the row changed or went away on another workstation after it was read
    Duplicate,   // a unique index refused a second row with the same value
    Invalid,     // a value the database does not accept (missing, out of range, refused check)
    Denied,      // the database account lacks the permission for the operation
    Lost,        // the connection to the database server dropped
};

/// Every error of the data layer. what() is the whole message the operator reads.
class DataError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    /// `technical`: the engine's own text, for the log; never SQL nor a value.
    DataError(const std::string &message, FailureKind kind, std::string technical)
        : std::runtime_error(message), m_kind(kind), m_technical(std::move(technical))
    {
    }

    FailureKind kind() const { return m_kind; }
    const std::string &technical() const { return m_technical; }

    /// The same failure with another message (a table object's name put in front).
    DataError withMessage(const std::string &message) const
    {
        return DataError(message, m_kind, m_technical);
    }

private:
    FailureKind m_kind = FailureKind::General;
    std::string m_technical;
};

/// What the operator reads for a failure of the database `where` (its file or name): what
/// happened and what to do. The one place these texts live.
std::string failureMessage(FailureKind kind, const std::string &where);

} // namespace caldrin
