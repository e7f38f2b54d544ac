/*
 * Turns a PDF into plain text or a page count by running the poppler command-line tools and
 * reading what they print. The tools take a path, so a document given as bytes is first written to
 * a temporary file that lives until the tool has ended. A failed run gives an empty string, which
 * becomes empty text or zero pages.
 */
#include "support/gui/PdfText.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace caldrin::test {

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // A tool that cannot be started ends here too, since waitForFinished then returns false.
    // Output of a run with a nonzero exit code is dropped.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// CALDRIN_KEEP_PDF=<folder> keeps a copy of every document read, to look at by eye.
void keepCopy(const QByteArray &pdf)
{
    const QString folder = qEnvironmentVariable("CALDRIN_KEEP_PDF");
    if (folder.isEmpty())
        return;
    static int n = 0;
    QFile f(QStringLiteral("%1/%2-%3.pdf")
                .arg(folder)
                .arg(QCoreApplication::applicationPid())
                .arg(++n));
    if (f.open(QIODevice::WriteOnly))
        f.write(pdf);
}

} // namespace

QString pdfFileText(const QString &path, int page)
{
    if (!qEnvironmentVariable("CALDRIN_KEEP_PDF").isEmpty()) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            keepCopy(f.readAll());
    }
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // The first and last page are the same number: page 3 gives "-f 3 -l 3". With 0 both options
    // are left out and pdftotext reads the whole document.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << path << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

QString pdfText(const QByteArray &pdf, int page)
{
    keepCopy(pdf);
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.write(pdf);
    // Without the flush the other process could open the file by name and find part of it still in
    // this process's buffer.
    file.flush();
    return pdfFileText(file.fileName(), page);
}

int pdfPages(const QByteArray &pdf)
{
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(pdf);
    file.flush();
    const QString info = run(QStringLiteral("pdfinfo"), {file.fileName()});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace caldrin::test
