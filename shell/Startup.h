// Program start-up: the splash first (hidden), the data module, the windows that stay for the
// run, and only then the splash on screen. Whatever stops start-up leaves no window behind.
#pragma once

#include "data/UntModuloDados.h"
#include "storage/HomeLock.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace caldrin::shell {

/// What start-up made; destroying it frees every window, then the data module.
class Program
{
public:
    Program() = default;
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    /// Held for the run: tells caldrin-admin restore that this home is in use.
    HomeLock homeLock;
    std::unique_ptr<TModuloDados> dataModule;
};

/// Creates everything and shows the splash. `registerScreens` fills the screen catalogue.
/// Throws (the data layer's or the media player's error, or a restore under way) after freeing
/// whatever it made.
std::unique_ptr<Program> startProgram(const std::string &databaseFile,
                                      const std::function<void()> &registerScreens);
/// The same over the connection `connect` makes (the home's database, whichever engine); the
/// home's lock is taken on `lockedDatabaseFile` (the home's BD/Caldrin.db) when given.
std::unique_ptr<Program> startProgram(const std::function<std::unique_ptr<Database>()> &connect,
                                      const std::function<void()> &registerScreens,
                                      const std::string &lockedDatabaseFile = {});

/// The program's own start: the home folder the setting names is looked at first (no folder, no
/// database, no right to read it: one box that says what to run or whom to ask), then
/// startProgram over the home's database. A failure is logged when the home can take it and
/// reported in the error box; then nullptr.
std::unique_ptr<Program> startDesk(const std::function<void()> &registerScreens);

/// Reports a start-up failure on stderr and in the error box (caption = application title).
void reportStartupFailure(const QString &text);

/// Frees every top-level window.
void deleteAllWindows();

} // namespace caldrin::shell
