// A new folder of the test's own with an unguessable name, made the same way on every system.
#pragma once

#include <filesystem>
#include <string>

namespace caldrin::test {

/// Creates `under`/`prefix` + random letters and digits, readable and writable by its owner
/// only, trying another name when one exists already. Throws when it cannot be made.
std::filesystem::path makePrivateFolder(const std::string &prefix,
                                        const std::filesystem::path &under =
                                            std::filesystem::temp_directory_path());

} // namespace caldrin::test
