// The production implementations of the platform services: Qt widgets and desktop services,
// QtMultimedia, libsodium and the system clock. Declared here so tests can drive them directly
// (the shell with a stand-in URL opener, so no desktop program is launched).
#pragma once

#include "platform/Platform.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QSoundEffect;

namespace caldrin::platform {

class QtDialogs : public Dialogs
{
public:
    Button message(const QString &caption, const QString &text, Icon icon,
                   unsigned buttons) override;
    int choose(const QString &caption, const QString &text, Icon icon,
               const QStringList &buttons) override;
};

/// `\r` as the line break of the message texts; "\r\n" stays one break.
QString toDisplayText(const QString &text);

class QtShell : public Shell
{
public:
    using UrlOpener = std::function<bool(const QUrl &)>;
    using HandlerCheck = std::function<bool(const QString &absolutePath)>;
    using StartPageOpener = std::function<bool()>;
    /// `opener` defaults to QDesktopServices::openUrl; `hasHandler` to hasDefaultHandler();
    /// `startPage` (browse() with an empty address) to openBrowserStartPage().
    explicit QtShell(UrlOpener opener = {}, HandlerCheck hasHandler = {},
                     StartPageOpener startPage = {});

    int openFile(const QString &path) override;
    void mail(const QString &mailto) override;
    void browse(const QString &address) override;

private:
    bool open(const QUrl &url);
    UrlOpener m_opener;
    HandlerCheck m_hasHandler;
    StartPageOpener m_startPage;
};

/// Starts the desktop's default web browser without an address, so that it shows its own start
/// page; false when no browser could be started.
bool openBrowserStartPage();

/// Whether the desktop has a default program for the file's type. Qt's openUrl only tells
/// whether the opener started, so the registered default is asked first (xdg-mime); true when
/// that cannot be asked.
bool hasDefaultHandler(const QString &absolutePath);

/// The address browse() hands over: http:// prepended when there is no scheme; an empty URL
/// for schemes other than http and https, which are not handed to the desktop.
QUrl browseUrl(const QString &address);

class QtSound : public Sound
{
public:
    QtSound();
    ~QtSound() override;
    void play(const QString &path) override;

private:
    // Kept alive while it plays; the next sound replaces it: one sound at a time.
    std::unique_ptr<QSoundEffect> m_effect;
};

class QtMedia : public Media
{
public:
    std::unique_ptr<VideoPlayer> openVideo(const QString &path, QWidget *panel) override;
};

class SodiumRandom : public Random
{
public:
    SodiumRandom();
    std::uint32_t uniform(std::uint32_t upper) override;
};

/// QPrintDialog over a QPrinter in high resolution, A4.
class QtPrinting : public Printing
{
public:
    bool print(const QString &documentName,
               const std::function<void(QPagedPaintDevice &)> &paint) override;
};

class SystemClock : public Clock
{
public:
    QDateTime now() override;
};

/// The text of the default error box: a full stop added when it does not end with one.
QString withFullStop(const QString &text);

/// The production services, created on first use and alive until the program ends.
const Services &productionServices();

} // namespace caldrin::platform
