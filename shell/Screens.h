// The catalogue through which the main window (and other screens) open the program's screens
// by the main window's action names ("CadBanco", "CadCliente", "ConsBaseDados", "ConfSis",
// "MenuMSG", "Enviar", "Estatisticas", ...). Each subsystem registers its factories at start
// (app/AllScreens.cpp); an action without a factory does nothing.
#pragma once

#include <QString>

#include <functional>

namespace caldrin::shell {

class Screen;

using ScreenFactory = std::function<Screen *()>;

/// Registering an action again replaces its factory.
void registerScreen(const QString &action, ScreenFactory factory);
bool hasScreen(const QString &action);
/// Creates a fresh instance and shows it modally; returns it (nullptr when none registered).
Screen *openScreen(const QString &action);
/// Creates a fresh instance without showing it.
Screen *createScreen(const QString &action);

/// Opens the "Auditoria" screen for operators of level "AVANÇADO" (others are told they may
/// not), showing the entries of record `record` of `table`, or every entry when `table` is
/// empty.
void openAuditFor(const QString &table, qint64 record);

/// Log-off: hides the main window and shows a fresh login window.
void logoff();

/// Ends the program: ends the event loop without closing any window first.
void endProgram();
/// Replaces what endProgram does (tests); an empty function puts back the default.
void setEndProgram(std::function<void()> f);

/// The installed copy of the program's media: <program's folder>/../share/caldrin/media.
QString installedMediaFolder();
/// A media file, e.g. mediaFile("Click.wav"): the home's Medias/ copy, else the one in
/// `installed` (a desk's own videos win over the package's); the home's path when neither
/// exists, so that the failure names where the desk's copy belongs.
QString mediaFile(const QString &name, const QString &installed = installedMediaFolder());

} // namespace caldrin::shell
