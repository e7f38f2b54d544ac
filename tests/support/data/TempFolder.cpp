/*
 * Makes a randomly named folder and narrows its rights to the owner before handing back the path.
 * The caller owns the folder and has to remove it.
 */
#include "support/data/TempFolder.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace caldrin::test {

std::filesystem::path makePrivateFolder(const std::string &prefix,
                                        const std::filesystem::path &under)
{
    namespace fs = std::filesystem;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    // sizeof counts the closing zero byte as well: 36 characters give 37, and 37 - 2 = 35 is the
    // index of the last one, '9'.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 12; ++i)
            name += letters[pick(random)];
        const fs::path folder = under / name;
        std::error_code ec;
        // false without an error: the name is taken, another one is drawn.
        if (fs::create_directory(folder, ec)) {
            // A new folder's rights depend on the process's umask, so they are replaced. If that
            // fails the folder is removed, not returned open to others.
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
            if (ec) {
                fs::remove(folder);
                throw std::runtime_error("cannot make " + folder.string() + " private: " +
                                         ec.message());
            }
            return folder;
        }
        if (ec)
            throw std::runtime_error("cannot create " + folder.string() + ": " + ec.message());
    }
    throw std::runtime_error("no free folder name under " + under.string());
}

} // namespace caldrin::test
