// The platform services: the default error box through the application object, the message
// box texts, the shell's result numbers, the browser and mail hand-over, the random source.
#include "data/Table.h"
#include "platform/Application.h"
#include "platform/ErrorLog.h"
#include "platform/QtServices.h"
#include "shell/Identity.h"
#include "support/gui/FakePlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVideoWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include <fcntl.h>
#include <unistd.h>

using namespace caldrin;
using namespace caldrin::platform;

namespace {

// Drives the platform layer from escaped exceptions to the failure log. Where a box would block, a
// FakePlatform stands in for the services, records each message and gives scripted answers; the
// real Qt dialogs, shell, media and random source are built directly and driven through timers,
// callbacks or temporary files. The services, environment variables, log folder and operator
// identity are process-wide, so tests that change them put them back or reset them. This widget
// throws from its key handler to feed the exception tests.
class ThrowingWidget : public QWidget
{
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *) override
    {
        ++keys; // done before the failure: stays done
        throw DataError("TbUsu: Dataset not in edit or insert mode");
    }
};

// Compares a recorded message with the default error box: fixed caption, error icon and Ok as the
// only button. The text passed in is the final one, full stop included.
void expectDefaultErrorBox(const test::ShownMessage &m, const QString &text)
{
    EXPECT_EQ(m.caption, QStringLiteral(".:: CALDRIN - Norvessa Ltda/ME ::."));
    EXPECT_EQ(m.text, text);
    EXPECT_EQ(m.icon, Icon::Error);
    EXPECT_EQ(m.buttons, unsigned(Ok));
}

} // namespace

TEST(ApplicationObject, ExceptionLeavingATimerHandlerIsShownAndTheProgramGoesOn)
{
    // The exception tests depend on the running application being this class, since it stands
    // between Qt's event delivery and the handlers that throw.
    ASSERT_NE(qobject_cast<Application *>(qApp), nullptr);
    test::FakePlatform fake;
    bool before = false, later = false;
    QTimer::singleShot(0, [&] {
        before = true;
        throw DataError("TbUsu: Dataset not in edit or insert mode");
    });
    // Queued behind the throwing timer, so it runs only if the event loop survives the exception.
    QTimer::singleShot(0, [&] { later = true; });
    QTRY_VERIFY(later);
    EXPECT_TRUE(before);
    ASSERT_EQ(fake.messages.size(), 1u);
    expectDefaultErrorBox(fake.messages[0], "TbUsu: Dataset not in edit or insert mode.");
}

TEST(ApplicationObject, ExceptionLeavingAKeyHandlerIsShownEachTime)
{
    test::FakePlatform fake;
    ThrowingWidget w;
    w.show();
    QTest::keyClick(&w, Qt::Key_A);
    QTest::keyClick(&w, Qt::Key_B);
    EXPECT_EQ(w.keys, 2);
    ASSERT_EQ(fake.messages.size(), 2u);
    // The second message is checked because a handler that reported only the first failure would
    // pass on messages[0].
    expectDefaultErrorBox(fake.messages[1], "TbUsu: Dataset not in edit or insert mode.");
}

TEST(ApplicationObject, UnknownExceptionStillGetsTheBox)
{
    test::FakePlatform fake;
    bool later = false;
    // An int has no what() text, so the test asks only for the error icon and some wording, not
    // for a particular sentence.
    QTimer::singleShot(0, [] { throw 7; });
    QTimer::singleShot(0, [&] { later = true; });
    QTRY_VERIFY(later);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].icon, Icon::Error);
    EXPECT_FALSE(fake.messages[0].text.isEmpty());
}

TEST(ApplicationObject, PrepareEnvironmentChoosesFfmpegOnlyWhenUnset)
{
    // qgetenv returns a null array for an unset variable and an empty one for a variable set to
    // nothing. The isNull() test at the end uses that difference to restore exactly what was
    // there.
    const QByteArray saved = qgetenv("QT_MEDIA_BACKEND");
    qunsetenv("QT_MEDIA_BACKEND");
    Application::prepareEnvironment();
    EXPECT_EQ(qgetenv("QT_MEDIA_BACKEND"), "ffmpeg");
    // A backend already chosen in the environment must survive the call, so the second run starts
    // from a different value and expects it back.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
    Application::prepareEnvironment();
    EXPECT_EQ(qgetenv("QT_MEDIA_BACKEND"), "gstreamer");
    if (saved.isNull())
        qunsetenv("QT_MEDIA_BACKEND");
    else
        qputenv("QT_MEDIA_BACKEND", saved);
}

TEST(ErrorBox, FullStopAddedOnlyWhenMissing)
{
    test::FakePlatform fake;
    // Only a final full stop counts as one: a question mark still gets a stop after it, an
    // ellipsis already ends in one, and an empty text stays empty instead of becoming a lone stop.
    const std::pair<QString, QString> cases[] = {
        {"Field 'X' not found", "Field 'X' not found."},
        {"Já termina com ponto.", "Já termina com ponto."},
        {"Pergunta?", "Pergunta?."},
        {"Reticências...", "Reticências..."},
        {"", ""},
    };
    for (const auto &[in, out] : cases) {
        errorBox(in);
        ASSERT_FALSE(fake.messages.empty());
        expectDefaultErrorBox(fake.messages.back(), out);
    }
}

TEST(Messages, MsgUsesTheLumetraCaptionAndTheScriptedAnswer)
{
    test::FakePlatform fake;
    // One answer is scripted and the first call uses it up. The later calls get the fake's own
    // choice: Ok where Ok is offered, Yes for Yes and No.
    fake.answers = {No};
    EXPECT_EQ(msg("A T E N Ç Ã O ! ! !\rApagar?", Icon::Question, Yes | No), No);
    EXPECT_EQ(msg("Registro salvo.", Icon::Warning), Ok);
    EXPECT_EQ(msg("Cancelar?", Icon::Question, Ok | Cancel), Ok);
    EXPECT_EQ(msg("Sim?", Icon::Question, Yes | No), Yes);
    ASSERT_EQ(fake.messages.size(), 4u);
    // The fake records what msg() was given, so the carriage return is still in the text; only the
    // real box turns it into a line break.
    EXPECT_EQ(fake.messages[0].caption, "Lumetra");
    // QString against QString: Qt 6.4 misjudges some UTF-8 literals compared as const char *.
    EXPECT_EQ(fake.messages[0].text, QStringLiteral("A T E N Ç Ã O ! ! !\rApagar?"));
    EXPECT_EQ(fake.messages[0].buttons, unsigned(Yes | No));
}

TEST(Messages, DisplayTextTurnsCarriageReturnsIntoLineBreaks)
{
    // A carriage return with a line feed makes one break, while two carriage returns make two, so
    // the blank line between c and d is kept.
    EXPECT_EQ(toDisplayText("a\rb\r\nc\r\rd"), "a\nb\nc\n\nd");
}

// The real box: answered through its buttons, or closed with Esc.
TEST(Messages, QtBoxShowsTextIconButtonsAndReturnsThePressedOne)
{
    struct Case
    {
        Icon icon;
        unsigned buttons;
        QMessageBox::Icon qtIcon;
        QMessageBox::StandardButton press; // NoButton: Esc
        Button expected;
    };
    // The two Esc rows give the way out of each button pair: No for Yes and No, Cancel for Ok and
    // Cancel. The other rows press a button and expect the same one back.
    const Case cases[] = {
        {Icon::Question, Yes | No, QMessageBox::Question, QMessageBox::Yes, Yes},
        {Icon::Question, Yes | No, QMessageBox::Question, QMessageBox::NoButton, No},
        {Icon::Information, Ok | Cancel, QMessageBox::Information, QMessageBox::NoButton, Cancel},
        {Icon::Warning, Ok, QMessageBox::Warning, QMessageBox::Ok, Ok},
        {Icon::None, Ok, QMessageBox::NoIcon, QMessageBox::Ok, Ok},
        {Icon::Error, Ok, QMessageBox::Critical, QMessageBox::Ok, Ok},
    };
    for (const Case &c : cases) {
        QString seenText, seenCaption;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        int seenButtons = 0;
        // Queued before the box opens, because message() does not return until the box is
        // answered; the box's own event loop runs this callback. The captured locals outlive it,
        // since message() returns within the same pass of the loop.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seenText = box->text();
            seenCaption = box->windowTitle();
            seenIcon = box->icon();
            seenButtons = box->buttons().size();
            if (c.press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.press)->click();
        });
        const Button got = QtDialogs().message("Lumetra", "linha 1\rlinha 2", c.icon, c.buttons);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(seenText, "linha 1\nlinha 2");
        EXPECT_EQ(seenCaption, "Lumetra");
        EXPECT_EQ(seenIcon, c.qtIcon);
        // Each button is one bit of the mask, so the number of set bits is the number of buttons:
        // Yes | No has two bits and must show two buttons.
        EXPECT_EQ(seenButtons, std::popcount(c.buttons));
    }
}

// Qt's own texts come from its Brazilian Portuguese translation, loaded by the application.
TEST(Messages, StandardButtonsAndTheEditMenuReadInPortuguese)
{
    struct Case
    {
        unsigned buttons;
        QStringList captions;
    };
    const Case cases[] = {
        {Yes | No, {"Sim", "Não"}},
        {Ok | Cancel, {"OK", "Cancelar"}},
    };
    for (const Case &c : cases) {
        QStringList seen;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Button texts carry an ampersand that marks the accelerator key; it is removed so
            // that only the caption is compared.
            for (QAbstractButton *b : box->buttons())
                seen << b->text().remove('&');
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QtDialogs().message("Lumetra", "?", Icon::Question, c.buttons);
        // The order of buttons in a box follows the desktop's style, so both lists are sorted
        // before they are compared.
        seen.sort();
        QStringList expected = c.captions;
        expected.sort();
        EXPECT_EQ(seen.join(", ").toStdString(), expected.join(", ").toStdString());
    }

    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    // A menu action's text may hold the shortcut after a tab and an ampersand in the caption:
    // "&Desfazer\tCtrl+Z" is cut to "Desfazer".
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            items << a->text().section('\t', 0, 0).remove('&');
    EXPECT_TRUE(items.contains("Desfazer")) << items.join(", ").toStdString();
    EXPECT_TRUE(items.contains("Colar")) << items.join(", ").toStdString();
}

TEST(Shell, OpenFileMapsRefusalsToResultNumbers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString present = dir.filePath("Ajuda.ppsm");
    QFile f(present);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    // The shell gets its opener and its handler check as callbacks. Both read these locals by
    // reference, so changing started or registered between calls changes what the same shell
    // object meets.
    QList<QUrl> asked;
    bool registered = true, started = false;
    QtShell shell(
        [&](const QUrl &u) {
            asked << u;
            return started;
        },
        [&](const QString &) { return registered; });
    // A missing folder gives 3, while a missing file in a folder that exists gives 2, as does an
    // empty name. These are settled before the opener is called, which is why asked is still empty
    // afterwards.
    EXPECT_EQ(shell.openFile(dir.filePath("BD/TORVA.mde")), 3);
    EXPECT_EQ(shell.openFile(dir.filePath("TORVA.mde")), 2);
    EXPECT_EQ(shell.openFile(""), 2);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(shell.openFile(present), 31); // the opener could not start
    started = true;
    EXPECT_EQ(shell.openFile(present), 42);
    registered = false;
    EXPECT_EQ(shell.openFile(present), 31); // no program for the type: not even tried
    // Three calls were made for the file that exists, but only the first two reached the opener;
    // the one without a registered program stopped earlier.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], QUrl::fromLocalFile(present));
}

// The desktop's registered defaults decide "no handler", ancestors of the type included.
TEST(Shell, DefaultHandlerComesFromTheRegisteredTypes)
{
    QTemporaryDir dir;
    QFile script(dir.filePath("xdg-mime"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // A small script takes the place of xdg-mime. It looks at its third argument, the type asked
    // about, and names a program for text/plain only; for other types it prints nothing and still
    // exits with 0, so an empty answer has to be read as "no handler".
    script.write("#!/bin/sh\n[ \"$3\" = text/plain ] && echo vim.desktop\nexit 0\n");
    script.close();
    // Without the execute permission the script could not be run from PATH.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString source = dir.filePath("nota.cpp"), show = dir.filePath("Ajuda.ppsm");
    for (const QString &path : {source, show}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Both files get the same content, so a different result for each can only come from its
        // name.
        f.write("int main() {}\n");
    }
    const QByteArray savedPath = qgetenv("PATH");
    // The script's folder goes in front, so it is found before an installed xdg-mime, while the
    // rest of PATH stays available.
    qputenv("PATH", dir.path().toUtf8() + ":" + savedPath);
    const bool sourceHandled = hasDefaultHandler(source);
    const bool showHandled = hasDefaultHandler(show);
    // PATH is restored before the results are checked, so a failed expectation cannot leave the
    // altered value behind.
    qputenv("PATH", savedPath);
    EXPECT_TRUE(sourceHandled); // text/x-c++src is a text/plain
    EXPECT_FALSE(showHandled);
}

TEST(Shell, BrowseAddsHttpAndMailPassesMailto)
{
    QList<QUrl> asked;
    QtShell shell([&](const QUrl &u) {
        asked << u;
        return true;
    });
    shell.browse("www.norvessa.com.br");
    shell.browse("https://exemplo.com.br/x");
    shell.browse("site.com.br:8080/a");
    shell.mail("mailto:contato@norvessa.com.br");
    ASSERT_EQ(asked.size(), 4);
    EXPECT_EQ(asked[0], QUrl("http://www.norvessa.com.br"));
    EXPECT_EQ(asked[1], QUrl("https://exemplo.com.br/x"));
    EXPECT_EQ(asked[2], QUrl("http://site.com.br:8080/a"));
    EXPECT_EQ(asked[3].scheme(), "mailto");
    EXPECT_EQ(asked[3].path(), "contato@norvessa.com.br");
}

TEST(Shell, TypedAddressesCannotLaunchOtherSchemes)
{
    QList<QUrl> asked;
    int startPages = 0;
    QtShell shell(
        [&](const QUrl &u) {
            asked << u;
            return true;
        },
        {},
        [&] {
            ++startPages;
            return true;
        });
    shell.browse("file:///etc/passwd");
    // Spaces alone count as an empty address and open the start page. The file: address before it
    // opens nothing at all, so the count ends at 1.
    shell.browse("   ");
    shell.mail("file:///etc/passwd");
    // Only one plain address: no header fields, attachments, second addresses or escapes.
    for (const char *refused :
         {"mailto:a@b.com?attach=/etc/passwd", "mailto:a@b.com?subject=x", "mailto:a@b.com#x",
          "mailto:a@b.com,c@d.com", "mailto:a@b.com&cc=c@d.com", "mailto:a%40b.com",
          "mailto:a@b.com%3Fattach=x", "mailto:a b@c.com", "mailto:a@b.com\nBcc: x@y.com", "mailto:-x@b.com",
          "mailto:", "mailto:a@b", "mailto:<a@b.com>"})
        shell.mail(QString::fromUtf8(refused));
    EXPECT_TRUE(asked.isEmpty()) << (asked.isEmpty() ? "" : asked.first().toString().toStdString());
    EXPECT_EQ(startPages, 1); // the blank address: the browser's own start page
}

// An empty site still opens a browser window, on its start page; no address is handed over.
TEST(Shell, AnEmptyAddressOpensTheBrowsersStartPage)
{
    QList<QUrl> asked;
    int startPages = 0;
    QtShell shell(
        [&](const QUrl &u) {
            asked << u;
            return true;
        },
        {},
        [&] {
            ++startPages;
            return true;
        });
    shell.browse("");
    EXPECT_EQ(startPages, 1);
    EXPECT_TRUE(asked.isEmpty());
    // A real address goes to the opener and leaves the start page count as it was, so the two ways
    // never both run for one call.
    shell.browse("www.norvessa.com.br");
    EXPECT_EQ(startPages, 1);
    EXPECT_EQ(asked.size(), 1);
}

TEST(Shell, PlainMailAddresses)
{
    // Dots, plus signs, hyphens, underscores and accented letters are allowed, and one-letter
    // domain parts are enough.
    for (const char *plain : {"contato@norvessa.com.br", "joao.silva+cobranca@loja-1.com",
                              "conceição@exemplo.com.br", "a_b@c.d"})
        EXPECT_TRUE(plainMailAddress(QString::fromUtf8(plain))) << plain;
    // The address is judged as given: spaces around it are refused, not trimmed. The other entries
    // fail for a missing or doubled @, a domain that begins with a dot, or characters that would
    // start a query, a path, a second address or another mail header.
    for (const char *bad : {"", "a@b.com?attach=/etc/passwd", "a@b.com ", " a@b.com", "ab.com",
                            "a@@b.com", "a@b.com;c@d.com", "a@b.com\r\nBcc: x@y.com", "a@.com",
                            "a@b.com/x", "\"a\"@b.com"})
        EXPECT_FALSE(plainMailAddress(QString::fromUtf8(bad))) << bad;
}

TEST(Media, MissingOrUnplayableVideoThrowsNamingTheFile)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("Creditos.wmv");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The name looks right and the content is not a video, so the failure has to come from trying
    // to load it.
    f.write("not a video");
    f.close();
    QWidget panel;
    // The first path does not exist and the second exists but cannot be played; both errors must
    // carry the full path, since that is what tells the operator which file to look at.
    for (const QString &path : {dir.filePath("CALDRIN.wmv"), bad}) {
        try {
            QtMedia().openVideo(path, &panel);
            ADD_FAILURE() << "no exception for " << path.toStdString();
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
        }
    }
    // The panel outlives both failed calls, so a video widget created before the failure was
    // noticed would still be found here.
    EXPECT_EQ(panel.findChild<QVideoWidget *>(), nullptr); // nothing left behind
}

// A real (short) video through the FFmpeg backend: it fills the panel, and play() after the
// end starts it again from the beginning.
TEST(Media, VideoFillsThePanelAndReplaysAfterItsEnd)
{
    QTemporaryDir dir;
    const QString video = dir.filePath("Lumetra.wmv");
    QProcess ffmpeg;
    // Makes half a second of test pattern at 10 frames a second, 160 by 120. The panel is 320 by
    // 240, so equal sizes later mean that the widget fills the panel and does not keep the video's
    // own size.
    ffmpeg.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=160x120:rate=10", "-t", "0.5", "-c:v", "wmv2", video});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        GTEST_SKIP() << "ffmpeg is not available to make a test video";

    QWidget panel;
    panel.resize(320, 240);
    panel.show();
    auto player = QtMedia().openVideo(video, &panel);
    auto *widget = panel.findChild<QVideoWidget *>();
    auto *media = panel.findChild<QMediaPlayer *>();
    ASSERT_NE(widget, nullptr);
    ASSERT_NE(media, nullptr);
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(media->mediaStatus(), QMediaPlayer::EndOfMedia, 10000);
    EXPECT_EQ(widget->size(), panel.size());
    player->play();
    EXPECT_EQ(media->playbackState(), QMediaPlayer::PlayingState);
    // The clip lasts about 500 ms. A position under 400 right after play() shows that it went back
    // to the start and is not resting at the end.
    EXPECT_LT(media->position(), 400);
    player->stop();
    EXPECT_EQ(media->playbackState(), QMediaPlayer::StoppedState);
    // Destroying the player must take its widget out of the panel at once; no event loop runs
    // before the check, so a deletion put off until later would fail it.
    player.reset();
    EXPECT_EQ(panel.findChild<QVideoWidget *>(), nullptr);
}

TEST(Random, UniformStaysWithinBoundsAndCoversThem)
{
    SodiumRandom random;
    std::set<std::uint32_t> seen;
    // With ten equally likely values, the chance of missing one in 2000 draws is about 1 in 10^90,
    // so the demand for all ten below does not make the test unreliable.
    for (int i = 0; i < 2000; ++i) {
        const auto v = random.uniform(10);
        ASSERT_LT(v, 10u);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(random.uniform(1), 0u);
    // A bound of zero leaves no valid value; the result is 0, not an error or an endless search.
    EXPECT_EQ(random.uniform(0), 0u);
}

TEST(FakePlatform, InstallsItselfAndRestoresTheProductionServices)
{
    {
        // The inner block ends the fake's life, and with it the replacement of the services,
        // before the production ones are compared.
        test::FakePlatform fake;
        fake.randoms = {17};
        fake.nowValue = QDateTime(QDate(2026, 12, 20), QTime(8, 0));
        // Scripted numbers are reduced to the bound asked for: 17 with a bound of 10 gives 7.
        EXPECT_EQ(services().random->uniform(10), 7u);
        EXPECT_EQ(now(), fake.nowValue);
        // The entry is a bare file name and still matches a full path; the other video in the same
        // folder opens normally.
        fake.missingVideos << "Lumetra.wmv";
        EXPECT_THROW(services().media->openVideo("/home/x/Medias/Lumetra.wmv", nullptr),
                     std::runtime_error);
        auto player = services().media->openVideo("/home/x/Medias/CALDRIN.wmv", nullptr);
        player->play();
        player->rewindAndPlay();
        // play() and rewindAndPlay() both add to the same counter.
        EXPECT_EQ(fake.videoPlays, 2);
    }
    EXPECT_EQ(services().dialogs, productionServices().dialogs);
    EXPECT_EQ(services().random, productionServices().random);
}

namespace {

// A file that cannot be opened gives an empty list, the same as an empty log. Skipping empty parts
// keeps the final line feed from counting as one more line.
QStringList logLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Points the failure log at a folder of the test's own, and back at the end.
struct LogHere
{
    QTemporaryDir dir;
    // Member initialisers run before the constructor's body, so this reads the path in use before
    // setLogHome() moves it. It holds the Logs folder itself; setLogHome() takes the folder above,
    // which is why the destructor goes one level up: from /a/Logs back to /a.
    QString before = QFileInfo(logPath()).dir().absolutePath();
    LogHere() { setLogHome(dir.path()); }
    ~LogHere()
    {
        setLogHome(QFileInfo(before).dir().absolutePath());
        // The size limit and the identity are shared by the process too, so the small limit of the
        // rotation test and the operator of the logging test end here.
        setLogLimit(1 << 20);
        shell::setIdentity({});
    }
    QString path() const { return dir.filePath("Logs/caldrin.log"); }
};

} // namespace

TEST(FailureLog, EveryFailureTheErrorBoxShowsIsLoggedWithTimeStationOperatorAndTechnicalText)
{
    LogHere log;
    test::FakePlatform fake;
    shell::setIdentity({"MARIA", "TI", "AVANÇADO"});
    QTimer::singleShot(0, [] {
        throw DataError("CadBanco: O banco de dados está ocupado por outra estação. Tente "
                        "novamente.",
                        FailureKind::Busy,
                        "SQLite 5 (database is locked); /desk/BD/Caldrin.db");
    });
    // The line break in this text must not split the log entry, or one failure would be read as
    // two.
    QTimer::singleShot(0, [] { throw std::runtime_error("falha\ninesperada"); });
    QTest::qWait(20);
    ASSERT_EQ(fake.messages.size(), 2u);
    // The operator reads the Portuguese text only.
    expectDefaultErrorBox(fake.messages[0],
                          "CadBanco: O banco de dados está ocupado por outra estação. Tente "
                          "novamente.");
    const QStringList lines = logLines(log.path());
    ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
    // Each entry begins with date, time, station and operator, divided by bars. The station is
    // captured so that it can be compared with this machine's host name.
    const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| estação (\\S+) "
                                   "\\| operador MARIA \\| ");
    for (const QString &line : lines) {
        const auto m = stamp.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_EQ(m.captured(1), QSysInfo::machineHostName());
    }
    // The technical text follows the message as a last column, in the log only. The second failure
    // has none, so its line ends with the message, its line break written as " / ".
    EXPECT_TRUE(lines[0].endsWith("| CadBanco: O banco de dados está ocupado por outra estação. "
                                  "Tente novamente. | SQLite 5 (database is locked); "
                                  "/desk/BD/Caldrin.db"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith("| falha / inesperada")) << lines[1].toStdString();
    namespace fs = std::filesystem;
    // Owner and group may read and write, others have no access. The comparison is exact, so the
    // modes must hold whatever the process's umask would take away.
    EXPECT_EQ(fs::status(log.dir.filePath("Logs").toStdString()).permissions(), fs::perms(0770));
    EXPECT_EQ(fs::status(log.path().toStdString()).permissions(), fs::perms(0660));
}

TEST(FailureLog, IsRotatedBySizeKeepingThreeOlderFiles)
{
    LogHere log;
    // Forty entries are far more than four files of 300 bytes can hold, so the oldest ones have to
    // be dropped.
    setLogLimit(300);
    for (int i = 0; i < 40; ++i)
        logFailure(QStringLiteral("falha número %1").arg(i, 2, 10, QLatin1Char('0')));
    QStringList all;
    // Goes from the oldest file to the current one, so that the joined lines stand in the order
    // they were written.
    for (const char *suffix : {".3", ".2", ".1", ""}) {
        const QString file = log.path() + suffix;
        ASSERT_TRUE(QFile::exists(file)) << suffix;
        // Rotated before the line that would pass the limit: never much beyond it.
        EXPECT_LT(QFileInfo(file).size(), 300 + 200) << suffix;
        all += logLines(file);
    }
    EXPECT_FALSE(QFile::exists(log.path() + ".4"));
    // The newest lines are kept, in order, none twice.
    ASSERT_FALSE(all.isEmpty());
    EXPECT_TRUE(all.last().endsWith("falha número 39"));
    // The number was padded to two digits, so the last two characters are the entry's number:
    // "falha número 07" gives 7. Strictly rising numbers rule out both repeated and swapped
    // entries.
    for (int i = 1; i < all.size(); ++i)
        EXPECT_LT(all[i - 1].right(2).toInt(), all[i].right(2).toInt());
}

// A log that cannot be written: the program says so once on standard error and goes on.
TEST(FailureLog, ALogThatCannotBeWrittenIsToldOnceOnStandardErrorAndTheWorkGoesOn)
{
    LogHere log;
    // Logs/ cannot be made: a file of that name is in the way.
    QFile blocker(log.dir.filePath("Logs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString captured = log.dir.filePath("stderr.txt");
    // Text still buffered for standard error has to go out before descriptor 2 is redirected, or
    // it would land in the captured file.
    std::fflush(stderr);
    const int saved = dup(2);
    const int into = ::open(captured.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(into, 0);
    // Redirecting the descriptor itself catches the message whichever way it is written, through
    // stdio, a C++ stream or a direct write.
    dup2(into, 2);
    EXPECT_NO_THROW(logFailure(QStringLiteral("primeira falha")));
    EXPECT_NO_THROW(logFailure(QStringLiteral("segunda falha")));
    // Flushed again while descriptor 2 still points at the file, so that nothing captured ends up
    // on the real standard error.
    std::fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    ::close(into);
    QFile out(captured);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(out.readAll());
    // Two failures were logged and the notice may appear only once; a log that stays unwritable
    // must not fill standard error.
    EXPECT_EQ(text.count(QStringLiteral("não foi possível gravar o registro de falhas")), 1)
        << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(log.path()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("o programa continua"))) << text.toStdString();
}
