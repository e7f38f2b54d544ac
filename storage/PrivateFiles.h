// Everything under the home folder is private to the desk: folders 0770, files 0660, so the
// operators' accounts in one group share them and no other account reads them. Whatever the
// creating account's umask. No effect on Windows, where the folder's ACLs decide.
#pragma once

#include <filesystem>
#include <string>

namespace caldrin {

inline constexpr auto kPrivateFolderMode = std::filesystem::perms(0770);
inline constexpr auto kPrivateFileMode = std::filesystem::perms(0660);

/// Creates the folder (and missing parents) when absent; every folder created here gets the
/// private mode. True when the folder itself was created. Throws std::filesystem::filesystem_error.
bool createPrivateFolder(const std::filesystem::path &folder);
/// Gives an existing file the private file mode.
void makeFilePrivate(const std::filesystem::path &file);

/// A new empty folder `under`/`prefix` followed by random letters and digits, for the creating
/// account alone (0700); another name is drawn when one is taken. Throws
/// std::filesystem::filesystem_error when it cannot be made.
std::filesystem::path
createTemporaryFolder(const std::string &prefix,
                      const std::filesystem::path &under = std::filesystem::temp_directory_path());

} // namespace caldrin
