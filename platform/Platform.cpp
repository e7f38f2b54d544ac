// The production platform services and the one place the installed services live.
#include "platform/Platform.h"
#include "platform/QtServices.h"

#include <QApplication>
#include <QAudioDevice> // before QAudioOutput/QMediaDevices: they use it incomplete in Qt 6.4
#include <QAudioOutput>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QWidget>

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace caldrin::platform {

// ---- message boxes

QString toDisplayText(const QString &text)
{
    // The pair is replaced first, so that \r\n gives one line break and not two.
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

namespace {

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// One table serves both directions: our bits to Qt's buttons when the box is built, and the
// pressed button back to our bit afterwards.
struct ButtonPair
{
    Button ours;
    QMessageBox::StandardButton qt;
};
constexpr ButtonPair buttonPairs[] = {{Ok, QMessageBox::Ok},
                                      {Cancel, QMessageBox::Cancel},
                                      {Yes, QMessageBox::Yes},
                                      {No, QMessageBox::No}};

} // namespace

// The answer for a box closed without a button depends on what was offered: Yes|No gives No,
// Yes|No|Cancel gives Cancel, and Ok alone gives Cancel although that button was not shown.
// Callers should therefore test for the answer that lets them go on.
Button QtDialogs::message(const QString &caption, const QString &text, Icon icon, unsigned buttons)
{
    // A mask with none of the known bits would build a box without any of our buttons.
    if ((buttons & (Ok | Cancel | Yes | No)) == 0)
        buttons = Ok;
    // The active window becomes the parent, which keeps the box above it; with no active window
    // the parent is null and the box stands alone.
    QMessageBox box(qtIcon(icon), caption, toDisplayText(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    for (const auto &p : buttonPairs)
        if (buttons & p.ours)
            box.addButton(p.qt);
    box.exec();
    if (QAbstractButton *clicked = box.clickedButton()) {
        const auto pressed = box.standardButton(clicked);
        for (const auto &p : buttonPairs)
            if (p.qt == pressed && (buttons & p.ours))
                return p.ours;
    }
    // Closed without a button: the refusing answer.
    return (buttons & No) && !(buttons & Cancel) ? No : Cancel;
}

int QtDialogs::choose(const QString &caption, const QString &text, Icon icon,
                      const QStringList &buttons)
{
    QMessageBox box(qtIcon(icon), caption, toDisplayText(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    // Holds the buttons in the caller's order, so the position of the clicked one is the answer.
    // With no clicked button the search is for null, which is not in the list, and gives -1.
    QList<QAbstractButton *> added;
    for (const QString &b : buttons)
        added << box.addButton(b, QMessageBox::ActionRole);
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

// ---- printing

bool QtPrinting::print(const QString &documentName,
                       const std::function<void(QPagedPaintDevice &)> &paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(documentName);
    // The dialog writes the operator's choices into this same printer object, so painting has to
    // wait until it is accepted.
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    paint(printer);
    return true;
}

// ---- shell

QtShell::QtShell(UrlOpener opener, HandlerCheck hasHandler, StartPageOpener startPage)
    : m_opener(std::move(opener)), m_hasHandler(std::move(hasHandler)),
      m_startPage(std::move(startPage))
{
}

// True means that a program was started, not that a window appeared. Each candidate that is not
// found or does not start gives way to the next, so BROWSER="a:b" tries a, then b, then the two
// system commands.
bool openBrowserStartPage()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The user's choice ($BROWSER), then Debian's default-browser commands.
    QStringList candidates = qEnvironmentVariable("BROWSER").split(':', Qt::SkipEmptyParts);
    candidates << QStringLiteral("sensible-browser") << QStringLiteral("x-www-browser");
    for (const QString &name : candidates) {
        const QString program = QStandardPaths::findExecutable(name.trimmed());
        if (!program.isEmpty() && QProcess::startDetached(program, {}))
            return true;
    }
    return false;
#else
    return QDesktopServices::openUrl(QUrl(QStringLiteral("about:blank")));
#endif
}

// Doubt counts as yes: without the query tool, or without an answer from it, the result is true.
// False needs an empty answer for the type and for each of its ancestors.
bool hasDefaultHandler(const QString &absolutePath)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(absolutePath);
    // A subtype is opened by its ancestor's program (a C file by the text editor).
    QStringList names{type.name()};
    // The exact type is asked first, the ancestors only while no handler has been found.
    names += type.allAncestors();
    for (const QString &name : names) {
        QProcess query;
        query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), name});
        // Bounds the wait, which runs in the caller's thread, to 3 seconds for a query. A process
        // that fails to start also ends here. After kill() the second wait lets the process end
        // before its QProcess is destroyed.
        if (!query.waitForFinished(3000)) {
            query.kill();
            query.waitForFinished(1000);
            return true; // no answer: let the opener decide
        }
        if (!query.readAllStandardOutput().trimmed().isEmpty())
            return true;
    }
    return false;
#else
    Q_UNUSED(absolutePath);
    return true;
#endif
}

// The one way out for files, mail and web addresses alike, so an opener given to the constructor
// catches them all; an empty one means Qt's desktop services.
bool QtShell::open(const QUrl &url)
{
    return m_opener ? m_opener(url) : QDesktopServices::openUrl(url);
}

// The checks go from the general to the particular, since each code names the first thing missing.
// For /a/b/c.pdf, a missing /a/b gives 3, and a missing c.pdf in an existing /a/b gives 2.
int QtShell::openFile(const QString &path)
{
    if (path.isEmpty())
        return 2;
    const QFileInfo info(path);
    if (!QDir(info.absolutePath()).exists())
        return 3;
    if (!info.exists())
        return 2;
    const QString absolute = info.absoluteFilePath();
    // Asked before opening, because the opener's own result cannot tell a type without a program
    // from a successful start.
    if (!(m_hasHandler ? m_hasHandler(absolute) : hasDefaultHandler(absolute)))
        return 31;
    // Qt reports only whether the opener could be started: any refusal is "no handler".
    return open(QUrl::fromLocalFile(absolute)) ? 42 : 31;
}

void QtShell::mail(const QString &mailto)
{
    // Only one plain address goes to the mail program, whatever a record holds: no headers,
    // bodies or attachments (mailto:a@b.com?attach=/etc/passwd).
    static const QLatin1String scheme("mailto:");
    const QString text = mailto.trimmed();
    if (!text.startsWith(scheme, Qt::CaseInsensitive))
        return;
    // The scheme is cut off and put back in lower case below, so "MAILTO:" is accepted as well and
    // only the address itself is tested.
    const QString address = text.mid(scheme.size());
    if (!plainMailAddress(address))
        return;
    // StrictMode makes the URL invalid instead of repairing odd characters, and the test below
    // repeats the rule on the parsed form.
    const QUrl url(QLatin1String("mailto:") + address, QUrl::StrictMode);
    if (url.isValid() && !url.hasQuery() && !url.hasFragment())
        open(url);
}

bool plainMailAddress(const QString &address)
{
    // Letters of any script, digits and . _ + - in the name; dotted labels in the domain.
    static const QRegularExpression plain(
        QStringLiteral("\\A[\\w.+-]+@[\\w-]+(\\.[\\w-]+)+\\z"),
        QRegularExpression::UseUnicodePropertiesOption);
    return plain.match(address).hasMatch() && !address.startsWith(QLatin1Char('-'));
}

// Both refusals fall through to the focus call at the end, while a plain address returns before
// it. A null edit is allowed and skips the focus.
void sendMail(const QString &address, QWidget *edit)
{
    if (address.isEmpty()) {
        msg(QStringLiteral("O sistema não pode encontrar nenhum endereço de e-mail!!!"),
            Icon::Information);
    } else if (!plainMailAddress(address)) {
        msg(QStringLiteral("O endereço de e-mail não é válido!\rDigite somente o endereço, como "
                           "nome@empresa.com.br, sem espaços nem os caracteres ? & # %."),
            Icon::Information);
    } else {
        services().shell->mail(QStringLiteral("mailto:") + address);
        return;
    }
    if (edit)
        edit->setFocus(Qt::OtherFocusReason);
}

// An empty URL stands for both "nothing typed" and "refused"; browse tells them apart by testing
// for blank text first.
QUrl browseUrl(const QString &address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression schemeRe(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!schemeRe.match(text).hasMatch())
        text.prepend(QLatin1String("http://"));
    QUrl url(text);
    const QString scheme = url.scheme().toLower();
    // A typed address must not launch local files or other programs.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

void QtShell::browse(const QString &address)
{
    // No address: the browser opens on its own start page.
    if (address.trimmed().isEmpty()) {
        // As in open, a function given to the constructor takes the place of the real action.
        m_startPage ? m_startPage() : openBrowserStartPage();
        return;
    }
    const QUrl url = browseUrl(address);
    if (!url.isEmpty())
        open(url);
}

// ---- sound

QtSound::QtSound() = default;

QtSound::~QtSound()
{
    // Destroyed at program exit after the application object: a Qt object must not be
    // deleted then, and the process is ending anyway.
    if (!QCoreApplication::instance())
        (void)m_effect.release();
}

// A folder or an empty path also fails the isFile() test and gets the beep.
void QtSound::play(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        QApplication::beep();
        return;
    }
    // Kept in a member because the effect must outlive this call to be heard. Assigning a new one
    // destroys the previous effect, so a second call cuts off a sound still playing.
    m_effect = std::make_unique<QSoundEffect>();
    m_effect->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    m_effect->play(); // queued until loaded; returns at once
}

// ---- video

namespace {

// The video widget belongs to the panel in Qt's tree and the player to the widget, while this
// object may live longer or shorter than either. The two QPointers turn null when Qt deletes their
// targets, so each method tests m_player and does nothing once the panel is gone.
class QtVideoPlayer : public VideoPlayer
{
public:
    QtVideoPlayer(const QString &path, QWidget *panel)
    {
        m_widget = new QVideoWidget(panel);
        m_widget->setObjectName(QStringLiteral("VideoWidget"));
        // Owned by the video widget: if the panel goes first, the player goes with it.
        m_player = new QMediaPlayer(m_widget);
        if (panel) {
            // A panel's existing layout is reused, since a widget takes only one; a new one gets
            // no margins, so the picture fills the panel.
            QLayout *layout = panel->layout();
            if (!layout) {
                layout = new QVBoxLayout(panel);
                layout->setContentsMargins(0, 0, 0, 0);
            }
            layout->addWidget(m_widget);
        }
        m_player->setVideoOutput(m_widget.data());
        // No sound device (a headless machine): play the picture only.
        if (!QMediaDevices::audioOutputs().isEmpty())
            m_player->setAudioOutput(new QAudioOutput(m_player));
        m_player->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        // Catches only an error already known when setSource returns. The destructor does not run
        // for a constructor that throws, so the widget is deleted here, and the player with it;
        // the error text is copied out before that.
        if (m_player->error() != QMediaPlayer::NoError) {
            const QString why = m_player->errorString();
            delete m_widget.data();
            throw std::runtime_error(
                QStringLiteral("Não foi possível reproduzir o vídeo \"%1\": %2")
                    .arg(path, why)
                    .toStdString());
        }
    }

    ~QtVideoPlayer() override
    {
        // Stops first, while the output widget still exists. If the panel has already taken the
        // widget, the pointer is null and the delete does nothing.
        if (m_player)
            m_player->stop();
        delete m_widget.data();
    }

    void play() override
    {
        if (!m_player)
            return;
        // Resuming at the end would have nothing left to play; a paused or stopped video keeps its
        // position.
        if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
            m_player->setPosition(0);
        m_player->play();
    }

    void rewindAndPlay() override
    {
        if (!m_player)
            return;
        m_player->setPosition(0);
        m_player->play();
    }

    void stop() override
    {
        if (m_player)
            m_player->stop();
    }

private:
    QPointer<QVideoWidget> m_widget;
    QPointer<QMediaPlayer> m_player;
};

} // namespace

// These checks give a missing file and an unreadable one their own messages before a widget is put
// into the panel. Failures of the player itself come from the constructor as the same exception
// type.
std::unique_ptr<VideoPlayer> QtMedia::openVideo(const QString &path, QWidget *panel)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw std::runtime_error(
            QStringLiteral("Arquivo de vídeo não encontrado: %1").arg(path).toStdString());
    if (!info.isReadable())
        throw std::runtime_error(QStringLiteral("Arquivo de vídeo sem permissão de leitura: %1")
                                     .arg(path)
                                     .toStdString());
    return std::make_unique<QtVideoPlayer>(path, panel);
}

// ---- random and clock

SodiumRandom::SodiumRandom()
{
    static std::once_flag once;
    // If the initialisation throws, call_once leaves the flag unset and the next SodiumRandom
    // tries again. sodium_init() gives 1 when the library was already initialised, so only a
    // negative result is a failure.
    std::call_once(once, [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium could not be initialised");
    });
}

std::uint32_t SodiumRandom::uniform(std::uint32_t upper)
{
    // For 0 and 1 the answer is 0 without a draw: a range of one value has no choice, and 0 has no
    // valid result at all.
    return upper < 2 ? 0 : randombytes_uniform(upper);
}

QDateTime SystemClock::now()
{
    return QDateTime::currentDateTime();
}

// ---- the installed services

namespace {

// The services are members here and the table points at them, so the table is good as long as this
// object lives. It is declared last, after everything it points to.
struct Production
{
    QtDialogs dialogs;
    QtShell shell;
    QtSound sound;
    QtMedia media;
    SodiumRandom random;
    SystemClock clock;
    QtPrinting printing;
    Services services{&dialogs, &shell, &sound, &media, &random, &clock, &printing};
};

Services &installed()
{
    // A copy of the production table: install() overwrites this one, and the defaults stay intact
    // to be put back.
    static Services current = productionServices();
    return current;
}

} // namespace

const Services &productionServices()
{
    static Production production;
    return production.services;
}

Services &services()
{
    return installed();
}

// Null members fall back to the production service, not to the one installed before, so installing
// only a clock also resets the other six. Pointers are stored without ownership: the caller keeps
// its objects alive while they are installed.
void install(const Services &s)
{
    const Services &p = productionServices();
    Services &c = installed();
    c.dialogs = s.dialogs ? s.dialogs : p.dialogs;
    c.shell = s.shell ? s.shell : p.shell;
    c.sound = s.sound ? s.sound : p.sound;
    c.media = s.media ? s.media : p.media;
    c.random = s.random ? s.random : p.random;
    c.clock = s.clock ? s.clock : p.clock;
    c.printing = s.printing ? s.printing : p.printing;
}

void installDefaults()
{
    // A table of nulls makes each member fall back.
    install(Services{});
}

// ---- shorthands

Button msg(const QString &text, Icon icon, unsigned buttons)
{
    return services().dialogs->message(QString::fromLatin1(messageCaption), text, icon, buttons);
}

// Only a full stop counts as an ending: "Erro." stays as it is, "Erro" becomes "Erro.", and an
// empty text stays empty.
QString withFullStop(const QString &text)
{
    if (text.isEmpty() || text.endsWith(QLatin1Char('.')))
        return text;
    return text + QLatin1Char('.');
}

void errorBox(const QString &text)
{
    // Goes through the installed dialogs, so a replacement receives error boxes too.
    services().dialogs->message(applicationTitle(), withFullStop(text), Icon::Error, Ok);
}

QString applicationTitle()
{
    return QStringLiteral(".:: CALDRIN - Norvessa Ltda/ME ::.");
}

QDateTime now()
{
    // Reads the installed clock, so callers follow a replaced one.
    return services().clock->now();
}

} // namespace caldrin::platform
