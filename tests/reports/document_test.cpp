// The document builder read back from its PDF: the desk's header, the title, fields, tables and
// "Nada consta", the footer's code on every page, a long table going on under repeated headings,
// a logo that cannot be drawn, the content digest, and saving whole or not at all.
#include "reports/ReportDocument.h"
#include "support/gui/PdfText.h"
#include "support/gui/ScreenFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace caldrin;
using namespace caldrin::reports;
using namespace caldrin::test;

namespace {

// Builds reports from fixed desk data, renders them to PDF and checks the result by extracting
// text, counting pages and listing embedded images. The fixture supplies the header, a drawable
// logo and the image counter; the tests vary the content around them. Later tests leave rendering
// aside and look at the content digest, at the header read from the company table, and at how
// files are saved when the folder or the disk refuses them.
class DocumentTest : public ScreenTest
{
protected:
    // With no argument the logo stays empty, so tests that don't concern it run without one.
    static DeskHeader header(QByteArray logo = {})
    {
        DeskHeader h;
        h.tradeName = "BALCAO CENTRAL";
        h.companyName = "BALCAO CENTRAL DE CREDITO LTDA";
        h.cnpj = "12.345.678/0001-95";
        h.address = "RUA DAS FLORES, 100";
        h.city = "CURITIBA";
        h.state = "PR";
        h.postalCode = "80000-000";
        h.phone = "(041) 3333-4444";
        h.email = "contato@balcao.com.br";
        h.site = "www.balcao.com.br";
        h.logo = std::move(logo);
        return h;
    }
    // Encodes a plain 60 by 30 picture in memory, so the test needs no image file on disk.
    static QByteArray bmpLogo()
    {
        QImage img(60, 30, QImage::Format_RGB32);
        img.fill(QColor(200, 30, 30));
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "BMP");
        return bytes;
    }
    // Counts images by running the pdfimages tool on a temporary copy of the PDF. With no image
    // only the two heading lines remain, giving 0; one image gives 3 - 2 = 1. If the tool prints
    // nothing, the split still yields one empty line and the result is -1, which matches neither
    // expected count.
    static int imagesIn(const QByteArray &pdf)
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("d.pdf"));
        f.open(QIODevice::WriteOnly);
        f.write(pdf);
        // Closing flushes the buffered bytes, so the separate process reads the complete PDF.
        f.close();
        QProcess p;
        p.start("pdfimages", {"-list", f.fileName()});
        p.waitForFinished(30000);
        // Two heading lines, then one line per image.
        return int(QString::fromUtf8(p.readAllStandardOutput()).trimmed().split('\n').size()) - 2;
    }
};

TEST_F(DocumentTest, HeaderFieldsTablesAndFooterAreInThePdfText)
{
    ReportDocument doc(header(bmpLogo()), "Relatório de Consulta");
    doc.addField("Cliente", "000123 - MERCADO BOM PREÇO");
    doc.addHeading("Cheques sem Fundo");
    doc.addTable({"Dt. Débito", "Valor"}, {{"05/03/2026", "R$ 1.234,56"}});
    doc.addHeading("Protestos");
    doc.addTable({"Data", "Cartório"}, {});
    doc.addParagraph("Informação válida na data e hora da consulta.");
    doc.setFooter("ABCD-EFGH-JKLM-NPQR-STUV", "Confira este código no balcão.");
    const QByteArray pdf = doc.toPdf();
    const QString text = pdfText(pdf);
    for (const char *expected : {"BALCAO CENTRAL DE CREDITO LTDA",
                                 "CNPJ: 12.345.678/0001-95",
                                 "RUA DAS FLORES, 100",
                                 "CURITIBA - PR",
                                 "CEP 80000-000",
                                 "Fone: (041) 3333-4444",
                                 "E-mail: contato@balcao.com.br",
                                 "Site: www.balcao.com.br",
                                 "Relatório de Consulta",
                                 "Cliente: 000123 - MERCADO BOM PREÇO",
                                 "Cheques sem Fundo",
                                 "Dt. Débito",
                                 "05/03/2026",
                                 "R$ 1.234,56",
                                 "Protestos",
                                 "Nada consta",
                                 "Informação válida na data e hora da consulta.",
                                 "Código de autenticidade: ABCD-EFGH-JKLM-NPQR-STUV",
                                 "Confira este código no balcão.",
                                 "Página 1 de 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.toStdString();
    // An empty table shows its "Nada consta", not its headings.
    EXPECT_FALSE(text.contains("Cartório"));
    // Text extraction can't show whether the logo was drawn, so the embedded images are counted as
    // well.
    EXPECT_EQ(imagesIn(pdf), 1);
}

TEST_F(DocumentTest, ALongTableGoesOnUnderRepeatedHeadingsWithTheFooterOnEveryPage)
{
    ReportDocument doc(header(), "Extrato");
    QList<QStringList> rows;
    // Numbers are padded to three digits so that no label is the beginning of another. Unpadded, a
    // search for LINHA 1 would also find LINHA 10 and LINHA 140, and the count of exactly one
    // below would fail.
    for (int i = 1; i <= 140; ++i)
        rows << QStringList{QString("LINHA %1").arg(i, 3, 10, QChar('0')), "BANCO DO BRASIL",
                            QString("R$ %1,00").arg(i)};
    doc.addHeading("Protestos");
    doc.addTable({"Natureza", "Banco", "Valor"}, rows);
    doc.setFooter("2345-6789-ABCD-EFGH-JKLM", "Confira.");
    const QByteArray pdf = doc.toPdf();
    const int pages = pdfPages(pdf);
    // Fatal, because the repeated headings and the page 2 check mean nothing on a single page.
    ASSERT_GE(pages, 2);
    QString all;
    for (int p = 1; p <= pages; ++p) {
        const QString page = pdfText(pdf, p);
        EXPECT_TRUE(page.contains(QString("Página %1 de %2").arg(p).arg(pages))) << p;
        EXPECT_TRUE(page.contains("Natureza")) << "headings on page " << p;
        EXPECT_TRUE(page.contains("2345-6789-ABCD-EFGH-JKLM")) << "code on page " << p;
        all += page;
    }
    // Every row once, none lost at a page break.
    for (int i = 1; i <= 140; ++i)
        EXPECT_EQ(all.count(QString("LINHA %1").arg(i, 3, 10, QChar('0'))), 1) << i;
    // The continuation page identifies itself with trade name and title.
    EXPECT_TRUE(pdfText(pdf, 2).contains("BALCAO CENTRAL - Extrato"));
}

// Unreadable logo bytes must not stop the report: the field still appears and no image is
// embedded.
TEST_F(DocumentTest, ALogoThatIsNoPictureLeavesTheReportWithoutLogo)
{
    ReportDocument doc(header("not a picture at all"), "Relatório");
    doc.addField("Consultado", "JOSE DA SILVA");
    const QByteArray pdf = doc.toPdf();
    EXPECT_TRUE(pdfText(pdf).contains("Consultado: JOSE DA SILVA"));
    EXPECT_EQ(imagesIn(pdf), 0);
}

TEST_F(DocumentTest, LongCellsWrapInsideTheirColumn)
{
    ReportDocument doc(header(), "Relatório");
    // An address without spaces, so it offers no word boundary at which to wrap.
    const QString email = "departamento.financeiro.cobrancas@empresa-muito-longa.com.br";
    doc.addTable({"Empresa", "Fone", "Email", "Data"},
                 {{"COMERCIO DE MATERIAIS DE CONSTRUCAO IRMAOS FERREIRA E FILHOS",
                   "(041) 3333-4444", email, "01/02/2026"}});
    const QString text = pdfText(doc.toPdf());
    // The last column is still on the page: nothing pushed past the margin.
    EXPECT_TRUE(text.contains("01/02/2026"));
    // Only the first word is searched, since wrapping may split the full company name over several
    // lines of extracted text.
    EXPECT_TRUE(text.contains("COMERCIO")) << text.toStdString();
}

TEST_F(DocumentTest, TheDigestCoversTheContentButNotTheFooter)
{
    // Builds documents that differ only in one cell, so any difference in digest comes from that
    // cell.
    const auto make = [](const QString &cell) {
        auto doc = std::make_unique<ReportDocument>(header(), "Relatório");
        doc->addTable({"A", "B"}, {{"1", cell}});
        return doc;
    };
    auto a = make("R$ 10,00");
    const QString digest = a->contentDigest();
    EXPECT_EQ(digest.size(), 64);
    // Set after the first digest was taken; the second call must return the same value although
    // the document now has a footer.
    a->setFooter("ABCD", "x");
    EXPECT_EQ(a->contentDigest(), digest);
    EXPECT_NE(make("R$ 10,01")->contentDigest(), digest);
    // Cells are kept apart: ("1","2x") is not ("12","x").
    ReportDocument b(header(), "T"), c(header(), "T");
    // Joined without a boundary, both rows would read 12x and give the same digest.
    b.addTable({"A", "B"}, {{"1", "2x"}});
    c.addTable({"A", "B"}, {{"12", "x"}});
    EXPECT_NE(b.contentDigest(), c.contentDigest());
}

TEST_F(DocumentTest, TheHeaderComesFromTheFirstCompanyRecordAndSkipsEmptyMasks)
{
    // The first record's CNPJ holds only the punctuation and blanks of its input mask, which must
    // count as empty. The second record shows that later companies are ignored.
    home.exec("INSERT INTO Tbl_Empresa (Nome_Fantasia, Razao_Social, CNPJ, Cidade, UF, Fone) "
              "VALUES ('PRIMEIRO', 'PRIMEIRO LTDA', '  .   .   /    -  ', 'LONDRINA', 'PR', "
              "'(043) 1111-2222');"
              "INSERT INTO Tbl_Empresa (Nome_Fantasia) VALUES ('SEGUNDO');");
    // The rows were inserted by direct SQL, not through this table, so it is closed before the
    // header is read from it.
    dm->TbSIS.close();
    const DeskHeader h = deskHeader(dm->TbSIS);
    EXPECT_EQ(h.tradeName, "PRIMEIRO");
    EXPECT_EQ(h.city, "LONDRINA");
    ReportDocument doc(h, "Relatório");
    const QString text = pdfText(doc.toPdf());
    EXPECT_TRUE(text.contains("PRIMEIRO LTDA"));
    EXPECT_FALSE(text.contains("CNPJ")) << "a blank mask is no CNPJ";
    EXPECT_FALSE(text.contains("SEGUNDO"));
}

TEST_F(DocumentTest, SavingCreatesAPrivateFolderAndNamesWhatCannotBeWritten)
{
    QTemporaryDir dir;
    // The Relatorios folder does not exist yet; saveFile has to create it.
    const QString path = dir.filePath("Relatorios/r.pdf");
    saveFile("%PDF-1.4 test", path);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("%PDF-1.4 test"));
    // The folder and the file are checked separately, because a private folder alone says nothing
    // about the file's own mode.
    EXPECT_FALSE(QFile::permissions(dir.filePath("Relatorios")) & QFileDevice::ReadOther);
    EXPECT_FALSE(saved.permissions() & QFileDevice::ReadOther);

    // A file where the folder should be: the message names the folder.
    QFile blocker(dir.filePath("Bloqueio"));
    // Opening for writing and closing at once leaves an empty regular file under the name the
    // folder would need.
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    try {
        saveFile("x", dir.filePath("Bloqueio/r.pdf"));
        ADD_FAILURE() << "no error";
    } catch (const ReportError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(dir.filePath("Bloqueio"))) << e.what();
    }
}

TEST_F(DocumentTest, AFullDiskLeavesNoPartialFileAndTheOldOneIntact)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    saveFile("antigo", path);
    // A file-size limit stands in for a full disk: writes past it fail with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    // Ignoring SIGXFSZ matters because its default action ends the process; ignored, the oversized
    // write returns an error that saveFile can report.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again afterwards. The 100000
    // bytes written below far exceed 4096, while the old content is only 6 bytes long.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    bool threw = false;
    try {
        saveFile(QByteArray(100000, 'x'), path);
    } catch (const ReportError &e) {
        threw = true;
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
    }
    // The limit applies to the whole process, so it is lifted before the remaining checks and
    // before other tests write files.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(threw);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), QByteArray("antigo"));
    // Exactly one file means that no temporary or partial file was left beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

} // namespace
