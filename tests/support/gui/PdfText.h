// Reading PDF documents back in tests: their text through pdftotext (poppler-utils), page by page.
#pragma once

#include <QByteArray>
#include <QString>

namespace caldrin::test {

/// The text of a PDF (all pages, or only page `page` counting from 1), in reading order with the
/// layout kept; empty when pdftotext fails (the test then fails on what it expected).
/// With CALDRIN_KEEP_PDF=<folder> set, a copy of each document read is kept there.
QString pdfText(const QByteArray &pdf, int page = 0);
QString pdfFileText(const QString &path, int page = 0);
/// The number of pages pdfinfo reports; 0 when it cannot tell.
int pdfPages(const QByteArray &pdf);

} // namespace caldrin::test
