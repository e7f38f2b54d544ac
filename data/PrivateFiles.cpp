// Private modes of the home folder's folders and files (see PrivateFiles.h).
#include "data/PrivateFiles.h"

namespace caldrin {

// True only when this call made the folder: an existing one returns false and keeps its mode.
// Other failures throw std::filesystem::filesystem_error.
bool createPrivateFolder(const std::filesystem::path &folder)
{
    namespace fs = std::filesystem;
    if (fs::is_directory(folder))
        return false;
    // create_directory makes one level only, so missing parents come first; they keep the default
    // mode.
    if (folder.has_parent_path() && !folder.parent_path().empty())
        fs::create_directories(folder.parent_path());
    const bool created = fs::create_directory(folder);
#ifndef _WIN32
    if (created)
        fs::permissions(folder, kPrivateFolderMode, fs::perm_options::replace);
#endif
    return created;
}

void makeFilePrivate(const std::filesystem::path &file)
{
#ifndef _WIN32
    // replace drops any mode bit not in kPrivateFileMode.
    std::filesystem::permissions(file, kPrivateFileMode, std::filesystem::perm_options::replace);
#else
    (void)file;
#endif
}

} // namespace caldrin
