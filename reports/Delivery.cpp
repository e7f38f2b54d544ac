/*
 * Renders a built report to a PDF file and lets the operator open or print it. deliver() picks a
 * free file name, renders and saves, then shows the choice. deliverAuthenticated() runs those
 * saving steps together with authenticate() inside logWithFiles(), so that the logged code and the
 * file succeed or fail as one, and offers the file afterwards. A ReportError raised while saving
 * ends in a message and an empty path; other exceptions pass on to the caller.
 */
#include "reports/Delivery.h"

#include "data/Database.h"
#include "platform/FileOpening.h"
#include "platform/Platform.h"
#include "reports/Authenticate.h"
#include "reports/ReportDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QPagedPaintDevice>

namespace caldrin::reports {

using platform::Icon;

bool refuseWithoutDeskHeader(const DeskHeader &header)
{
    if (!header.tradeName.trimmed().isEmpty())
        return false;
    platform::msg(QStringLiteral("A T E N Ç Ã O...\rOs dados da empresa ainda não foram "
                                 "cadastrados: o documento sairia sem o cabeçalho que diz quem o "
                                 "emite.\rCadastre-os em Configurações do Sistema e gere o "
                                 "documento de novo."),
                  Icon::Warning);
    return true;
}

QString reportPath(const QString &baseName, std::string_view place)
{
    const QString folder = QString::fromStdString(homeFile(place));
    QString path = folder + QLatin1Char('/') + baseName + QStringLiteral(".pdf");
    // The plain name counts as the first, so suffixes start at 2: with a.pdf and a_2.pdf present
    // the result is a_3.pdf.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QStringLiteral("%1/%2_%3.pdf").arg(folder, baseName).arg(n);
    return path;
}

namespace {

void offer(const ReportDocument &doc, const QString &path)
{
    const int choice = platform::services().dialogs->choose(
        QString::fromLatin1(platform::messageCaption),
        QStringLiteral("Documento gravado em:\r%1").arg(path), Icon::Information,
        {QStringLiteral("Abrir"), QStringLiteral("Imprimir…"), QStringLiteral("Fechar")});
    // The choice is the button's index in the list above; any value but 0 and 1 just leaves the
    // file saved.
    if (choice == 0) {
        platform::openMadeDocument(path);
    } else if (choice == 1) {
        // Printing lays the document out afresh on the printer, so paint() can fail here although
        // the PDF was made.
        try {
            const bool printed = platform::services().printing->print(
                doc.title(), [&doc](QPagedPaintDevice &printer) { doc.paint(printer); });
            if (!printed)
                platform::msg(QStringLiteral("Impressão cancelada. O documento continua gravado "
                                             "em:\r%1")
                                  .arg(path),
                              Icon::Information);
        } catch (const ReportError &e) {
            platform::msg(QStringLiteral("Não foi possível imprimir: %1\rO documento continua "
                                         "gravado em:\r%2")
                              .arg(QString::fromUtf8(e.what()), path),
                          Icon::Information);
        }
    }
}

} // namespace

QString deliver(const ReportDocument &doc, const QString &baseName, std::string_view place)
{
    const QString path = reportPath(baseName, place);
    try {
        saveFile(doc.toPdf(), path);
    } catch (const ReportError &e) {
        platform::msg(QString::fromUtf8(e.what()), Icon::Information);
        return {};
    }
    offer(doc, path);
    return path;
}

void logWithFiles(Database &db, const std::function<void(QStringList &saved)> &work)
{
    // Declared outside the try so that the handler can still read it.
    QStringList saved;
    try {
        db.engine().transaction([&] { work(saved); });
    } catch (...) {
        for (const QString &path : saved)
            QFile::remove(path);
        throw;
    }
}

QString deliverAuthenticated(ReportDocument &doc, Database &db, const ReportFacts &facts,
                             const QString &baseName)
{
    QString path;
    try {
        logWithFiles(db, [&](QStringList &saved) {
            // Must come before toPdf(): the document is passed for changing, and the PDF shows it
            // as it stands when rendered.
            authenticate(doc, db, facts);
            path = reportPath(baseName);
            saveFile(doc.toPdf(), path);
            saved << path;
        });
    } catch (const ReportError &e) {
        platform::msg(QString::fromUtf8(e.what()), Icon::Information);
        return {};
    }
    // Offered only after the transaction has ended, so the database does not wait for the
    // operator's answer.
    offer(doc, path);
    return path;
}

} // namespace caldrin::reports
