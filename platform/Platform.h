// Adapters for what the desktop platform gives the program: message boxes and the default error
// box, shell open, e-mail and browser hand-over, sound, video, random source and clock. The
// application installs the Qt implementations once at start; tests install doubles.
#pragma once

#include <QDateTime>
#include <QString>

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QPagedPaintDevice;
class QWidget;

namespace caldrin::platform {

enum class Icon { None, Information, Warning, Error, Question };

/// Buttons of a message box, combinable; the answer is one of them.
enum Button : unsigned { Ok = 1, Cancel = 2, Yes = 4, No = 8 };

class Dialogs
{
public:
    virtual ~Dialogs() = default;
    /// Shows a modal box and returns the pressed button (Cancel/No when closed otherwise).
    /// `\r` in the text is a line break.
    virtual Button message(const QString &caption, const QString &text, Icon icon,
                           unsigned buttons) = 0;
    /// A box whose buttons carry the given captions; returns the index of the pressed one, -1
    /// when it was closed otherwise.
    virtual int choose(const QString &caption, const QString &text, Icon icon,
                       const QStringList &buttons) = 0;
};

class Shell
{
public:
    virtual ~Shell() = default;
    /// Opens a file with its default handler. Above 32 is success; otherwise 2 (no such
    /// file), 3 (no such folder) or 31 (no handler for the file's type).
    virtual int openFile(const QString &path) = 0;
    /// Hands a "mailto:" + plain address to the mail program; anything else is not handed over.
    virtual void mail(const QString &mailto) = 0;
    /// Opens a browser window at an address (an address without a scheme is opened as http).
    virtual void browse(const QString &address) = 0;
};

class Sound
{
public:
    virtual ~Sound() = default;
    /// Starts playing a sound file without waiting for it; a missing file plays the default beep.
    virtual void play(const QString &path) = 0;
};

/// A video shown inside a panel.
class VideoPlayer
{
public:
    virtual ~VideoPlayer() = default;
    /// Plays from the current position, or from the start when it has played to its end.
    virtual void play() = 0;
    virtual void rewindAndPlay() = 0;
    virtual void stop() = 0;
};

class Media
{
public:
    virtual ~Media() = default;
    /// Opens a video file into `panel`. Throws std::runtime_error with the player's message when
    /// the file is missing or cannot be played.
    virtual std::unique_ptr<VideoPlayer> openVideo(const QString &path, QWidget *panel) = 0;
};

class Random
{
public:
    virtual ~Random() = default;
    /// Uniform in [0, upper).
    virtual std::uint32_t uniform(std::uint32_t upper) = 0;
};

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() = 0;
};

class Printing
{
public:
    virtual ~Printing() = default;
    /// Shows the print dialog; when the operator confirms it, `paint` paints the document onto
    /// the chosen printer. False when the dialog was cancelled. Errors of `paint` go up.
    virtual bool print(const QString &documentName,
                       const std::function<void(QPagedPaintDevice &)> &paint) = 0;
};

struct Services
{
    Dialogs *dialogs = nullptr;
    Shell *shell = nullptr;
    Sound *sound = nullptr;
    Media *media = nullptr;
    Random *random = nullptr;
    Clock *clock = nullptr;
    Printing *printing = nullptr;
};

/// The installed services (the Qt ones unless a test installed others).
Services &services();
/// Installs services; null members keep the production implementation.
void install(const Services &s);
/// Puts back the production implementations.
void installDefaults();

// Shorthands used by the screens.
inline constexpr const char *messageCaption = "Lumetra";
/// A box with the caption "Lumetra".
Button msg(const QString &text, Icon icon, unsigned buttons = Ok);
/// The default error box: caption = application title, error icon, OK, a full stop added when
/// the text has none.
void errorBox(const QString &text);
/// One plain e-mail address (name@domain.tld): no blanks or control characters, nothing that
/// starts a mailto: field or escape (?, &, #, %), no second address.
bool plainMailAddress(const QString &address);
/// What every e-mail button does with its edit's text: empty, the message "O sistema não pode
/// encontrar nenhum endereço de e-mail!!!"; not a plain address, a message saying so; both give
/// the focus back to `edit`. A plain address goes to the mail program as "mailto:" + address.
void sendMail(const QString &address, QWidget *edit);
/// The application title ".:: CALDRIN - Norvessa Ltda/ME ::.".
QString applicationTitle();
QDateTime now();

} // namespace caldrin::platform
