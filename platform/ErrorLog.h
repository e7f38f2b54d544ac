// What the program did wrong, for the administrator: <home>/Logs/caldrin.log, one line per
// failure with the time, the workstation, the operator and the technical text (the engine's own
// words for a data-layer error; never SQL, values or secrets). The operator reads the
// Portuguese message in the error box; the log keeps the rest. Rotated by size: caldrin.log.1
// to .3 keep the older lines.
#pragma once

#include <QString>

#include <cstdint>
#include <exception>

namespace caldrin::platform {

/// The home folder whose Logs/ receives the log (the program's home folder unless set).
void setLogHome(const QString &home);
/// The logged operator's login, written into each line (empty before a login).
void setLogOperator(const QString &login);
/// The log's file name under Logs/ ("caldrin.log" unless set; caldrin-server has its own).
void setLogName(const QString &fileName);
/// The size beyond which the log is rotated before the next line (1 MiB unless set).
void setLogLimit(std::int64_t bytes);
/// <home>/Logs/<name>
QString logPath();

/// Appends one line for an exception: what() and, for a data-layer error, its technical text.
/// Never throws: a log that cannot be written loses the line, not the program's work.
void logFailure(const std::exception &e);
/// Appends one line for a failure that is not an exception of ours.
void logFailure(const QString &text);

} // namespace caldrin::platform
