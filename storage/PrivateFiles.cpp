// Private modes of the home folder's folders and files (see PrivateFiles.h).
#include "storage/PrivateFiles.h"

#include <random>
#include <system_error>

namespace caldrin {

bool createPrivateFolder(const std::filesystem::path &folder)
{
    namespace fs = std::filesystem;
    if (fs::is_directory(folder))
        return false;
    // Every folder made on the way is private too (Relatorios/ made for Relatorios/Correcoes/).
    if (folder.has_parent_path() && !folder.parent_path().empty() && folder.parent_path() != folder)
        createPrivateFolder(folder.parent_path());
    const bool created = fs::create_directory(folder);
#ifndef _WIN32
    // A folder made inside a set-group-ID folder (the desk's shared home) inherits the bit, so
    // that what is made there later belongs to the desk's group too: it stays.
    if (created)
        fs::permissions(
            folder, kPrivateFolderMode | (fs::status(folder).permissions() & fs::perms::set_gid),
            fs::perm_options::replace);
#endif
    return created;
}

void makeFilePrivate(const std::filesystem::path &file)
{
#ifndef _WIN32
    std::filesystem::permissions(file, kPrivateFileMode, std::filesystem::perm_options::replace);
#else
    (void)file;
#endif
}

std::filesystem::path createTemporaryFolder(const std::string &prefix,
                                            const std::filesystem::path &under)
{
    namespace fs = std::filesystem;
    static const char characters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof characters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 12; ++i)
            name += characters[pick(random)];
        const fs::path folder = under / name;
        // False without an error: the name is taken, so another one is drawn.
        if (fs::create_directory(folder)) {
#ifndef _WIN32
            try {
                fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
            } catch (...) {
                std::error_code ec;
                fs::remove(folder, ec);
                throw;
            }
#endif
            return folder;
        }
    }
    throw fs::filesystem_error("no free folder name", under,
                               std::make_error_code(std::errc::file_exists));
}

} // namespace caldrin
