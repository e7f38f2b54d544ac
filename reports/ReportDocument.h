// The desk's printed documents (consultation reports, statements, letters): one builder that lays
// out the desk's header, a title, fields, paragraphs and tables on A4 pages, with "Página N de M"
// and a footer carrying the document's authenticity code on every page.
//
// Use: build the content; take contentDigest() (the code is not part of it) and log it to get the
// code (reports/Authenticate.h); setFooter(code, sentence); then toPdf() or paint() onto a
// printer. A table that does not fit continues on the next page under its headings again. A logo
// that cannot be read as a picture is left out; the document is made all the same.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class QPagedPaintDevice;

namespace caldrin {
class Table;
}

namespace caldrin::reports {

/// A failure to make or save a document; what() is the message for the operator (UTF-8).
class ReportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The desk's settings record as the header shows it.
struct DeskHeader
{
    QString tradeName, companyName, cnpj, address, city, state, postalCode, phone, email, site;
    QByteArray logo; // the stored picture's bytes (a BMP file); empty: none
};

/// The first record of Tbl_Empresa through its table object (TbSIS); the table object is opened
/// when closed and its current record is left where it was. Empty when the table has no record.
DeskHeader deskHeader(Table &empresa);

class ReportDocument
{
public:
    ReportDocument(DeskHeader header, QString title);
    ~ReportDocument();
    ReportDocument(const ReportDocument &) = delete;
    ReportDocument &operator=(const ReportDocument &) = delete;

    const DeskHeader &header() const;
    const QString &title() const;

    /// A section heading (bold), kept on the page of what follows it.
    void addHeading(const QString &text);
    /// Running text, wrapped to the page width; "\n" breaks the line.
    void addParagraph(const QString &text);
    /// One "Label: value" line, the label bold.
    void addField(const QString &label, const QString &value);
    /// A table with one heading per column; every row has one text per column (missing cells are
    /// empty). Without rows `emptyText` stands in its place.
    void addTable(const QStringList &headings, const QList<QStringList> &rows,
                  const QString &emptyText = QStringLiteral("Nada consta"));
    /// Vertical space of about one line.
    void addSpace();

    /// Whom the document is about ("JOSÉ DA SILVA - CPF 123.456.789-09"): the pages after the
    /// first carry it in their running header, with the section that goes on there.
    void setSubject(const QString &subject);

    /// Hex SHA-256 of the header, the title, the subject and every block added, in order.
    QString contentDigest() const;

    /// The footer of every page: "Código de autenticidade: <code>" and a sentence saying how to
    /// check it. Without a footer the pages carry only their numbers.
    void setFooter(const QString &code, const QString &sentence);

    /// Lays the document out on the device's pages and paints it; returns the number of pages.
    /// ReportError when the device cannot be painted on.
    int paint(QPagedPaintDevice &device) const;
    /// The whole document as an A4 PDF file's bytes. ReportError on failure.
    QByteArray toPdf() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

/// Writes a file whole or not at all (a full disk leaves no partial file), creating its folder
/// first, both private to the desk (folders 0770, files 0660). ReportError naming the folder or
/// the file when it cannot be done.
void saveFile(const QByteArray &bytes, const QString &path);

} // namespace caldrin::reports
