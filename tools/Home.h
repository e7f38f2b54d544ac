// What init and join make of a home folder, and what they find on a server before they make
// anything: a home is made whole or not at all.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace caldrin::admin {

/// The installed media (beside the executable, or <prefix>/share/caldrin/media), else the source
/// tree's media/ folder; Failure naming where it looked.
std::filesystem::path findMediaFolder();

/// A home folder being made: its folders (private to the desk's group) and its media. Unless
/// kept, whatever it made is removed again when it goes, so a refusal or a failure halfway
/// leaves the folder as it found it.
class NewHome
{
public:
    explicit NewHome(std::filesystem::path home);
    ~NewHome();
    NewHome(const NewHome &) = delete;
    NewHome &operator=(const NewHome &) = delete;

    /// The home and its BD/, Medias/, Backup/ and Logs/, each made only when missing.
    void makeFolders();
    /// Copies the media files the home lacks from `media`.
    void copyMedia(const std::filesystem::path &media);
    /// Writes BD/conexao.conf (private) naming the server `conninfo`.
    void writeConnectionSetting(const std::string &conninfo);
    /// The home is complete: nothing is removed.
    void keep() { m_kept = true; }

private:
    std::filesystem::path m_home;
    std::vector<std::filesystem::path> m_made; // in the order made
    bool m_kept = false;
};

/// Writes the connection setting `setting` (private) naming the server `conninfo`, with the
/// comment that says where the password goes; Failure when it cannot.
void writeConnectionSetting(const std::filesystem::path &setting, const std::string &conninfo);

enum class ServerDesk { Empty, Foreign, Caldrin };

/// What the server database `conninfo` holds, read before anything is written.
struct ServerProbe
{
    ServerDesk kind = ServerDesk::Empty;
    int version = 0;        // the schema version of a CALDRIN database
    std::string server;     // host, port, database and user, for messages
    std::size_t tables = 0; // tables in the connection's schema
};
ServerProbe probeServer(const std::string &conninfo);

/// Failure when `home` is a file, or already holds a database or a server setting: init and
/// join never touch an existing desk.
void requireNoDesk(const std::filesystem::path &home);

/// Failure unless `conninfo` is a connection string without a password (the setting is read by
/// every operator of the desk).
void requireSafeConnection(const std::string &conninfo);

} // namespace caldrin::admin
