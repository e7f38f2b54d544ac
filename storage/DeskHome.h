// The desk's home folder as this account finds it: where the setting puts it (CALDRIN_HOME, the
// machine's /etc/caldrin/caldrin.conf, or the account's own folder) and, before anything opens
// it, what stands in the way (no folder, no database, no right to read it), told in Portuguese
// with what to run or whom to ask. The program and caldrin-admin say the same. And the places
// inside it: its folders and files, each named once.
#pragma once

#include <string>
#include <string_view>

namespace caldrin {

/// The home's own folders and files, relative to the home folder: the code names them here only
/// (the manual page and the messages say them in words).
namespace homePlace {
inline constexpr std::string_view database = "BD"; // Caldrin.db, conexao.conf, TORVA.mde
inline constexpr std::string_view backupProgram = "BD/TORVA.mde";
inline constexpr std::string_view media = "Medias";
inline constexpr std::string_view helpDocument = "Ajuda.ppsm";
inline constexpr std::string_view reports = "Relatorios";
inline constexpr std::string_view letters = "Relatorios/Comunicados";
inline constexpr std::string_view corrections = "Relatorios/Correcoes";
inline constexpr std::string_view backups = "Backup";
inline constexpr std::string_view logs = "Logs";
} // namespace homePlace

/// `relative` (a place above, or a name inside one: "Medias/Click.wav") under `home`.
std::string homeFile(const std::string &home, std::string_view relative);
/// The same under the home folder the setting names (homeSetting()).
std::string homeFile(std::string_view relative);

/// Where the home folder setting came from.
enum class HomeSource { Environment, MachineSetting, AccountDefault };

struct HomeSetting
{
    std::string folder; // without a trailing separator
    HomeSource source = HomeSource::AccountDefault;
};

/// The machine's setting file: CALDRIN_CONF when set (a second desk on one machine, the tests),
/// else /etc/caldrin/caldrin.conf.
std::string machineSettingPath();

/// CALDRIN_HOME; else the `home=` line of the machine's setting file; else C:\CALDRIN on
/// Windows, $XDG_DATA_HOME/caldrin (~/.local/share/caldrin) elsewhere. DataError when the
/// setting file exists but cannot be read or names no folder.
HomeSetting homeSetting();

enum class HomeState { Ready, Missing, NotAFolder, NoAccess, NoDatabase };

struct HomeDiagnosis
{
    HomeState state = HomeState::Ready;
    /// Empty when ready: else what is wrong and what to do, lines separated by '\n'.
    std::string message;
};

/// Looks at `home` as this account may use it, opening nothing: the folder, its BD/ and either
/// the server setting (BD/conexao.conf) or the database file (BD/Caldrin.db), each readable
/// and, with `write` (the program, which posts), the file and BD/ writable too. `shared` says
/// the folder is the machine's desk (the administrator then prepares it with sudo).
HomeDiagnosis diagnoseHome(const std::string &home, bool shared, bool write);

/// The program's look at the home the setting names.
HomeDiagnosis diagnoseHome();

} // namespace caldrin
