// The administrator's log of failures (see ErrorLog.h).
#include "platform/ErrorLog.h"
#include "storage/Connect.h"

#include "data/DataError.h"
#include "data/Database.h"
#include "storage/DeskHome.h"
#include "storage/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cstdio>
#include <mutex>

namespace caldrin::platform {

namespace {

// One set of settings serves the whole process. The setters below change it and each new line
// reads it again, so a changed operator, name or limit shows from the next line on.
struct LogSettings
{
    // Empty means that logPath asks homeFolder() at each call.
    QString home;
    QString login;
    QString name = QStringLiteral("caldrin.log");
    std::int64_t limit = 1 << 20;
};

// The object is built on the first call, so a setter may run at any point of the start without
// depending on the order of static initialisation.
LogSettings &settings()
{
    static LogSettings s;
    return s;
}

// Keeps one failure on one line of the log. The pair "\r\n" must go first: "a\r\nb" becomes "a /
// b", while replacing the single characters first would leave two separators.
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" / "));
    text.replace(QLatin1Char('\r'), QLatin1String(" / "));
    text.replace(QLatin1Char('\n'), QLatin1String(" / "));
    return text;
}

// Works from the oldest file to the newest, because QFile::rename does not overwrite: .3 is
// removed, .2 becomes .3, .1 becomes .2, and the log itself becomes .1. A number that does not
// exist yet just makes its rename fail, which is harmless.
void rotate(const QString &path)
{
    const int kept = 3;
    QFile::remove(path + QLatin1Char('.') + QString::number(kept));
    for (int i = kept - 1; i >= 1; --i)
        QFile::rename(path + QLatin1Char('.') + QString::number(i),
                      path + QLatin1Char('.') + QString::number(i + 1));
    QFile::rename(path, path + QLatin1String(".1"));
}

// A log that cannot be written costs its lines, not the program's work; the administrator is
// told so once on standard error, as there is no log to tell it in. Called under append's lock.
void unwritable(const QString &path, const QString &why)
{
    // One flag for every reason: after the first notice, a later failure of another kind is silent
    // too.
    static bool told = false;
    if (told)
        return;
    told = true;
    std::fprintf(stderr,
                 "CALDRIN: não foi possível gravar o registro de falhas %s (%s); o programa "
                 "continua sem ele.\n",
                 qPrintable(QDir::toNativeSeparators(path)), qPrintable(why));
}

void append(const QString &text, const QString &technical)
{
    // caldrin-server writes from several threads; the rotation must not run twice at once.
    static std::mutex writing;
    const std::lock_guard lock(writing);
    const QString path = logPath();
    // This is the Logs folder; its own absolutePath(), tested next, is the home folder.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // A missing home folder is not made here: only init makes one.
    if (!QFileInfo(folder.absolutePath()).isDir()) {
        unwritable(path, QStringLiteral("a pasta do CALDRIN não existe"));
        return;
    }
    try {
        createPrivateFolder(folder.absoluteFilePath().toStdString());
    } catch (const std::exception &e) {
        unwritable(path, QString::fromLocal8Bit(e.what()));
        return;
    }
    // A missing file has size 0. The size is tested before the line is added, so with the default
    // limit a log of 1048575 bytes still takes one more whole line and is rotated at the following
    // one.
    if (QFileInfo(path).size() >= settings().limit)
        rotate(path);
    QFile file(path);
    // Must be asked before open(), which creates the file. After a rotation the path is free
    // again, so the new log gets its permissions as well.
    const bool created = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        unwritable(path, file.errorString());
        return;
    }
    if (created) {
        try {
            makeFilePrivate(path.toStdString());
        } catch (const std::exception &) {
        }
    }
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                   QStringLiteral(" | estação ") + QSysInfo::machineHostName() +
                   QStringLiteral(" | operador ") +
                   (settings().login.isEmpty() ? QStringLiteral("-") : settings().login) +
                   QStringLiteral(" | ") + oneLine(text);
    // The technical field is left out altogether when empty, unlike the operator, whose "-" keeps
    // the place.
    if (!technical.isEmpty())
        line += QStringLiteral(" | ") + oneLine(technical);
    // One write per line: O_APPEND keeps the lines of several workstations whole.
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    // QFile buffers what it is given, so a full disk may show only at the flush.
    if (file.write(bytes) != bytes.size() || !file.flush())
        unwritable(path, file.errorString());
}

} // namespace

void setLogHome(const QString &home)
{
    settings().home = home;
}

void setLogOperator(const QString &login)
{
    settings().login = login;
}

void setLogName(const QString &fileName)
{
    settings().name = fileName;
}

void setLogLimit(std::int64_t bytes)
{
    settings().limit = bytes;
}

QString logPath()
{
    const QString home =
        settings().home.isEmpty() ? QString::fromStdString(homeFolder()) : settings().home;
    const std::string file = std::string(homePlace::logs) + "/" + settings().name.toStdString();
    return QString::fromStdString(homeFile(home.toStdString(), file));
}

void logFailure(const std::exception &e)
{
    QString technical;
    // The cast gives null for any other exception, and its line then ends with what().
    if (const auto *data = dynamic_cast<const DataError *>(&e))
        technical = QString::fromStdString(data->technical());
    // logPath runs outside append's own handlers, so what it throws is stopped here. This matters
    // because reportFailure calls this function from inside a catch block of a noexcept function.
    try {
        append(QString::fromUtf8(e.what()), technical);
    } catch (...) {
    }
}

void logFailure(const QString &text)
{
    try {
        append(text, {});
    } catch (...) {
    }
}

} // namespace caldrin::platform
