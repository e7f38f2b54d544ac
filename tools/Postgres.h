// The PostgreSQL server's own tools for a desk whose database is on a server: pg_dump in its
// custom format for backup, pg_restore into an empty database for restore. They are run as
// programs with their arguments as given, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace caldrin::admin {

/// Runs `argv` (argv[0] looked up on PATH) and waits for it. Returns its exit status, or -1
/// when it could not be started or did not end normally; what it wrote on stderr goes to
/// `errors` (and what it wrote on stdout too, `withOutput`).
int runTool(const std::vector<std::string> &argv, std::string &errors, bool withOutput = false);

/// Failure, saying what to install, unless the PostgreSQL program `tool` (pg_dump, pg_restore)
/// is there and of the server's major version or newer: an older one cannot read the server.
void requireClientFor(const std::string &conninfo, const std::string &tool);

/// pg_dump of the server database `conninfo` into `destination` (custom format), through a
/// hidden temporary name that becomes `destination` only once the dump ended well and
/// pg_restore --list reads it back. Failure otherwise, and no such file.
void dumpServer(const std::string &conninfo, const std::string &destination);

/// pg_restore of a custom-format dump into the server database `conninfo`, which must hold
/// none of the program's tables; one transaction, so a failure leaves it empty.
void restoreServer(const std::string &dump, const std::string &conninfo);

} // namespace caldrin::admin
