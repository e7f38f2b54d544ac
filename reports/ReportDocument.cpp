// The document builder: the content as a list of blocks, laid out page by page on the device it
// is painted on (so printer and PDF measure the same way), then painted with the page count known.
#include "reports/ReportDocument.h"

#include "data/Table.h"
#include "data/Value.h"
#include "storage/PrivateFiles.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <filesystem>
#include <variant>
#include <vector>

namespace caldrin::reports {

namespace {

// The values double as indexes into Layout::m_fonts. Roles is the count, not a font, so a new role
// goes before it and needs its own case in fontFor().
enum FontRole { Body, BodyBold, Small, SmallBold, Title, Heading, Trade, Cell, CellBold, Roles };

QFont fontFor(FontRole role)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    // No ligatures: "fi" stays two letters, so the text can be searched and copied as typed.
    f.setStyleStrategy(QFont::PreferNoShaping);
    switch (role) {
    case Body:
        f.setPointSizeF(9.5);
        break;
    case BodyBold:
        f.setPointSizeF(9.5);
        f.setBold(true);
        break;
    case Small:
        f.setPointSizeF(7.5);
        break;
    case SmallBold:
        f.setPointSizeF(7.5);
        f.setBold(true);
        break;
    case Title:
        f.setPointSizeF(13);
        f.setBold(true);
        break;
    case Heading:
        f.setPointSizeF(10.5);
        f.setBold(true);
        break;
    case Trade:
        f.setPointSizeF(12);
        f.setBold(true);
        break;
    case Cell:
        f.setPointSizeF(8);
        break;
    case CellBold:
        f.setPointSizeF(8);
        f.setBold(true);
        break;
    case Roles:
        break;
    }
    return f;
}

// A text of the settings record that holds nothing but mask punctuation counts as empty.
QString meaningful(const QString &text)
{
    // Returns the whole trimmed text at the first letter or digit. For example " SP " gives "SP",
    // while "  .   /  -" gives an empty string.
    const QString t = text.trimmed();
    for (const QChar c : t)
        if (c.isLetterOrNumber())
            return t;
    return {};
}

// The blocks hold content only, with no positions or sizes, so one document can be laid out on
// several devices in turn.
struct HeadingBlock
{
    QString text;
};
struct ParagraphBlock
{
    QString text;
};
struct FieldBlock
{
    QString label, value;
};
// A row may have fewer cells than there are headings; the missing ones are drawn empty. The number
// of headings decides the number of columns.
struct TableBlock
{
    QStringList headings;
    QList<QStringList> rows;
    QString emptyText;
};
// Carries no data: being this alternative of the variant is all that is said.
struct SpaceBlock
{
};
using Block = std::variant<HeadingBlock, ParagraphBlock, FieldBlock, TableBlock, SpaceBlock>;

// One thing to paint on a page.
struct Op
{
    // The kind decides which members count: text, font and align serve Text only, and image serves
    // Picture only.
    enum Kind { Text, Line, Shade, Frame, Picture } kind = Text;
    // In device units. A Line uses just the top edge, so it is made with height 0.
    QRectF rect;
    QString text;
    FontRole font = Body;
    Qt::Alignment align = Qt::AlignLeft;
    QImage image;
};
using Page = std::vector<Op>;

Op makeOp(Op::Kind kind, const QRectF &rect, const QString &text = {}, FontRole font = Body,
          Qt::Alignment align = Qt::AlignLeft)
{
    Op op;
    op.kind = kind;
    op.rect = rect;
    op.text = text;
    op.font = font;
    op.align = align;
    return op;
}

// Lays the blocks out on pages of one device.
class Layout
{
public:
    // Keeps references to the device and the header, so both must outlive the layout. The first
    // page with its header exists as soon as the constructor returns, and blocks can be placed
    // straight away.
    Layout(QPaintDevice &device, const DeskHeader &header, const QString &title,
           const QString &subject, const QString &footerCode, const QString &footerSentence)
        : m_device(device), m_header(header), m_title(title), m_subject(subject),
          m_code(footerCode), m_sentence(footerSentence)
    {
        // Device units per millimetre. At 300 dpi this is 300 / 25.4, about 11.8, so the 15 mm
        // side margin becomes about 177 units.
        m_unit = device.logicalDpiY() / 25.4;
        const double w = device.width(), h = device.height();
        m_left = mm(15);
        m_right = w - mm(15);
        m_pageBottom = h - mm(12);
        for (int r = 0; r < Roles; ++r)
            m_fonts.push_back(fontFor(FontRole(r)));
        // The order of these steps matters: footerHeight() wraps text with the fonts and margins
        // set above, m_bottom is derived from its result, and newPage() draws a header that needs
        // them all.
        m_footerHeight = footerHeight();
        m_bottom = m_pageBottom - m_footerHeight - mm(3);
        newPage();
    }

    double mm(double v) const { return v * m_unit; }
    double width() const { return m_right - m_left; }
    // Measuring against the device gives line heights and text widths in the same units as the
    // page positions.
    QFontMetricsF metrics(FontRole r) const { return QFontMetricsF(m_fonts[r], &m_device); }
    const QFont &font(FontRole r) const { return m_fonts[r]; }
    double footerTop() const { return m_pageBottom - m_footerHeight; }
    double footerHeightValue() const { return m_footerHeight; }
    double left() const { return m_left; }
    double right() const { return m_right; }
    double pageBottom() const { return m_pageBottom; }

    /// The lines `text` breaks into at `w`, words kept whole unless one is wider than `w`.
    QStringList wrap(const QString &text, FontRole role, double w) const
    {
        // Empty text still gives one empty line, because split() returns a single empty part. An
        // empty field value or table cell therefore keeps the height of a line.
        QStringList lines;
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        for (const QString &p : paragraphs) {
            if (p.isEmpty()) {
                lines << QString();
                continue;
            }
            QTextLayout layout(p, m_fonts[role], &m_device);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // A narrow column less its padding could come out at zero or below; one unit still
                // lets the text be broken.
                line.setLineWidth(std::max(1.0, w));
                // The space at which a line breaks belongs to that line, so trimming takes it off.
                // Spaces that start a paragraph go too.
                lines << p.mid(line.textStart(), line.textLength()).trimmed();
            }
            layout.endLayout();
        }
        return lines;
    }

    // The section name is stored before need() is called. If the heading moves to a new page, the
    // running header there already names this section and not the one before it.
    void heading(const HeadingBlock &b, double nextHeight)
    {
        const double lh = metrics(Heading).lineSpacing();
        // The pages from here name this section in their running header.
        m_section = b.text;
        // A heading never stands alone at the bottom of a page.
        need(mm(2) + lh + nextHeight);
        m_y += mm(2);
        for (const QString &line : wrap(b.text, Heading, width()))
            text(line, Heading, m_left, width(), lh);
        m_y += mm(1);
    }

    // Room is asked for line by line, so a long paragraph fills the page and goes on to the next
    // one at any line.
    void paragraph(const ParagraphBlock &b)
    {
        const double lh = metrics(Body).lineSpacing();
        for (const QString &line : wrap(b.text, Body, width())) {
            need(lh);
            text(line, Body, m_left, width(), lh);
        }
        m_y += mm(1);
    }

    void field(const FieldBlock &b)
    {
        const QString label = b.label + QStringLiteral(": ");
        // The label takes its own width but at most half the line, so a long label still leaves
        // room for the value.
        const double labelWidth = std::min(metrics(BodyBold).horizontalAdvance(label), width() / 2);
        const double lh = metrics(Body).lineSpacing();
        const QStringList lines = wrap(b.value, Body, width() - labelWidth);
        need(lh);
        // An advance of 0 leaves m_y where it is, so the first line of the value lands beside the
        // label.
        text(label, BodyBold, m_left, labelWidth, 0);
        for (int i = 0; i < lines.size(); ++i) {
            // The need() before the label already made room for the first line. Asking again only
            // from the second line on keeps the label and the start of its value on one page;
            // continued lines keep the indent without repeating the label.
            if (i > 0)
                need(lh);
            text(lines[i], Body, m_left + labelWidth, width() - labelWidth, lh);
        }
        if (lines.isEmpty())
            m_y += lh;
    }

    void space() { m_y += metrics(Body).lineSpacing() * 0.6; }

    void table(const TableBlock &b)
    {
        const int n = int(b.headings.size());
        // Without rows or without headings there is no grid to draw, and the headings are left out
        // as well.
        if (b.rows.isEmpty() || n == 0) {
            const double lh = metrics(Body).lineSpacing();
            need(lh);
            text(b.emptyText, Body, m_left + mm(2), width() - mm(2), lh);
            m_y += mm(1);
            return;
        }
        const std::vector<double> widths = columnWidths(b);
        // Wraps one row and returns exactly n entries, filling missing cells with empty text.
        // drawRow() relies on this when it indexes the cells by column.
        const auto rowLines = [&](const QStringList &cells, FontRole role) {
            std::vector<QStringList> out;
            for (int c = 0; c < n; ++c)
                out.push_back(
                    wrap(c < cells.size() ? cells[c] : QString(), role, widths[c] - 2 * pad()));
            return out;
        };
        // The tallest cell sets the height of the row. The count starts at 1, so a row of empty
        // cells is still one line high.
        const auto rowHeight = [&](const std::vector<QStringList> &lines, FontRole role) {
            std::size_t most = 1;
            for (const QStringList &l : lines)
                most = std::max<std::size_t>(most, l.size());
            return double(most) * metrics(role).lineSpacing() + 2 * pad();
        };
        const std::vector<QStringList> headLines = rowLines(b.headings, CellBold);
        const double headHeight = rowHeight(headLines, CellBold);
        // The headings wait for the first row, so that one need() covers both and the headings are
        // not left alone at the foot of a page.
        bool headingDrawn = false;
        for (const QStringList &row : b.rows) {
            const std::vector<QStringList> lines = rowLines(row, Cell);
            // A row taller than a page is cut at the page's end rather than never placed.
            const double h = std::min(rowHeight(lines, Cell), m_bottom - m_top - headHeight);
            if (!headingDrawn) {
                need(headHeight + h);
                drawRow(headLines, widths, headHeight, CellBold, true);
                headingDrawn = true;
            } else if (m_y + h > m_bottom) {
                // The table goes on on the next page under its headings again.
                newPage();
                drawRow(headLines, widths, headHeight, CellBold, true);
            }
            drawRow(lines, widths, h, Cell, false);
        }
        m_y += mm(2);
    }

    // Filled while the blocks are placed and read by paint() afterwards. Its size is then the page
    // total printed in the footers.
    std::vector<Page> pages;

private:
    double pad() const { return mm(1); }

    std::vector<double> columnWidths(const TableBlock &b) const
    {
        // Each column gets at least its longest word (a date or a number is never broken when
        // the page allows it), then the rest of the width in proportion to what it still lacks.
        const int n = int(b.headings.size());
        // natural is the width of a column's widest text on one line, least that of its widest
        // single word.
        std::vector<double> natural(n, 0), least(n, 0);
        const QFontMetricsF head = metrics(CellBold), cell = metrics(Cell);
        const auto measure = [&](int c, const QString &t, const QFontMetricsF &fm) {
            natural[c] = std::max(natural[c], fm.horizontalAdvance(t));
            for (const QString &word : t.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                least[c] = std::max(least[c], fm.horizontalAdvance(word));
        };
        for (int c = 0; c < n; ++c) {
            measure(c, b.headings[c], head);
            for (const QStringList &row : b.rows)
                if (c < row.size())
                    measure(c, row[c], cell);
            // Padding on both sides and one unit more are added, then a column is held to 40% of
            // the page width so that one long text does not crowd out the others. The next line
            // keeps least at or below natural, so their difference is never negative.
            natural[c] = std::min(natural[c] + 2 * pad() + 1, width() * 0.4);
            least[c] = std::min(least[c] + 2 * pad() + 1, natural[c]);
        }
        double sumLeast = 0, sumExtra = 0;
        for (int c = 0; c < n; ++c) {
            sumLeast += least[c];
            sumExtra += natural[c] - least[c];
        }
        std::vector<double> widths(n);
        // Not even the longest words fit, so the columns shrink in proportion. With a width of 100
        // and least widths 40, 40, 20 and 25 (sum 125) they become 32, 32, 16 and 20, and wrap()
        // may then break inside words.
        if (sumLeast >= width()) {
            for (int c = 0; c < n; ++c)
                widths[c] = width() * least[c] / sumLeast;
            return widths;
        }
        const double spare = width() - sumLeast;
        for (int c = 0; c < n; ++c) {
            // Both branches use up the full width. With a width of 100, least 20, 20, 20 and
            // natural 40, 40, 30, the spare 40 is less than the 50 wanted, giving 36, 36, 28. With
            // least 20, 30 and natural 40, 40, the remaining 20 is shared out and both columns get
            // 50.
            if (sumExtra > spare)
                widths[c] = least[c] + spare * (natural[c] - least[c]) / sumExtra;
            else // everything fits: the slack goes to the columns in proportion to their size
                widths[c] = natural[c] + (spare - sumExtra) * natural[c] / (sumLeast + sumExtra);
        }
        return widths;
    }

    // Places a row at m_y without checking the page; table() must have made room first. lines
    // needs an entry for each of the widths.
    void drawRow(const std::vector<QStringList> &lines, const std::vector<double> &widths, double h,
                 FontRole role, bool shaded)
    {
        const double lh = metrics(role).lineSpacing();
        double x = m_left;
        // Operations are painted in the order they are added, so the shading has to come first or
        // it would cover the frames and the text.
        if (shaded)
            add(makeOp(Op::Shade, QRectF(m_left, m_y, width(), h)));
        for (std::size_t c = 0; c < widths.size(); ++c) {
            add(makeOp(Op::Frame, QRectF(x, m_y, widths[c], h)));
            double y = m_y + pad();
            for (const QString &line : lines[c]) {
                // Only whole lines are drawn. This takes effect when table() has limited the row
                // to the height of a page; the lines that do not fit are left out.
                if (y + lh > m_y + h)
                    break;
                add(makeOp(Op::Text, QRectF(x + pad(), y, widths[c] - 2 * pad(), lh), line, role));
                y += lh;
            }
            x += widths[c];
        }
        m_y += h;
    }

    // Places one line at m_y and then moves down by advance. It does not check the page, so
    // callers outside the headers call need() first.
    void text(const QString &t, FontRole role, double x, double w, double advance)
    {
        add(makeOp(Op::Text, QRectF(x, m_y, w, metrics(role).lineSpacing()), t, role));
        m_y += advance;
    }

    void add(Op op) { pages.back().push_back(std::move(op)); }

    /// Starts a new page unless `h` still fits below the current position.
    void need(double h)
    {
        // On an empty page a new page would hold no more.
        if (m_y + h > m_bottom && m_y > m_top)
            newPage();
    }

    // The headers place their lines through add() and text(), never through need(), which could
    // call back into this method while the page is being started.
    void newPage()
    {
        pages.emplace_back();
        m_y = mm(12);
        if (pages.size() == 1)
            firstPageHeader();
        else
            runningHeader();
        // The content starts here, below the header. need() compares m_y with it to recognise a
        // page that is still empty, and table() uses it to limit the height of a row.
        m_top = m_y;
    }

    void firstPageHeader()
    {
        const QImage logo = QImage::fromData(m_header.logo);
        double x = m_left;
        const double logoHeight = mm(20);
        // A missing or unreadable logo gives a null image; the desk's lines then start at the left
        // margin.
        if (!logo.isNull() && logo.height() > 0) {
            // The width that goes with a height of 20 mm, at most 40 mm. An image of 300 by 200
            // pixels gets 30 mm.
            const double logoWidth =
                std::min(mm(40), logoHeight * logo.width() / double(logo.height()));
            Op op = makeOp(Op::Picture, QRectF(m_left, m_y, logoWidth, logoHeight));
            op.image = logo;
            add(std::move(op));
            x += logoWidth + mm(4);
        }
        const double w = m_right - x;
        const double top = m_y;
        const DeskHeader &h = m_header;
        // Empty text takes no space, so settings left blank leave no gap in the header. Long text
        // wraps within the width beside the logo.
        const auto line = [&](const QString &t, FontRole role) {
            if (t.isEmpty())
                return;
            for (const QString &l : wrap(t, role, w))
                text(l, role, x, w, metrics(role).lineSpacing());
        };
        line(meaningful(h.tradeName), Trade);
        QStringList second;
        if (!meaningful(h.companyName).isEmpty())
            second << meaningful(h.companyName);
        if (!meaningful(h.cnpj).isEmpty())
            second << QStringLiteral("CNPJ: ") + meaningful(h.cnpj);
        line(second.join(QStringLiteral(" - ")), Small);
        QStringList place;
        for (const QString &part : {h.address, h.city})
            if (!meaningful(part).isEmpty())
                place << meaningful(part);
        QString where = place.join(QStringLiteral(", "));
        // The separator is added only when something stands before it. City "Recife" and state
        // "PE" give "Recife - PE"; the state alone gives just "PE".
        if (!meaningful(h.state).isEmpty())
            where += (where.isEmpty() ? QString() : QStringLiteral(" - ")) + meaningful(h.state);
        if (!meaningful(h.postalCode).isEmpty())
            where += (where.isEmpty() ? QString() : QStringLiteral(" - ")) +
                     QStringLiteral("CEP ") + meaningful(h.postalCode);
        line(where, Small);
        QStringList contact;
        if (!meaningful(h.phone).isEmpty())
            contact << QStringLiteral("Fone: ") + meaningful(h.phone);
        if (!meaningful(h.email).isEmpty())
            contact << QStringLiteral("E-mail: ") + meaningful(h.email);
        if (!meaningful(h.site).isEmpty())
            contact << QStringLiteral("Site: ") + meaningful(h.site);
        line(contact.join(QStringLiteral("   ")), Small);
        // The rule goes below the taller of logo and text. x lies right of m_left only when a logo
        // was placed, so without one the text alone decides.
        m_y = std::max(m_y, top + (x > m_left ? logoHeight : 0)) + mm(2);
        add(makeOp(Op::Line, QRectF(m_left, m_y, width(), 0)));
        m_y += mm(3);
        const double th = metrics(Title).lineSpacing();
        for (const QString &l : wrap(m_title, Title, width())) {
            // Added directly because text() has no alignment parameter and the title is centred.
            add(makeOp(Op::Text, QRectF(m_left, m_y, width(), th), l, Title, Qt::AlignHCenter));
            m_y += th;
        }
        m_y += mm(3);
    }

    void runningHeader()
    {
        // A later page says what it is on its own: the desk, the document, whom it is about
        // and the section that goes on there.
        QString t = meaningful(m_header.tradeName);
        t += (t.isEmpty() ? QString() : QStringLiteral(" - ")) + m_title;
        const double lh = metrics(Small).lineSpacing();
        add(makeOp(Op::Text, QRectF(m_left, m_y, width(), lh), t, Small));
        m_y += lh;
        QStringList about;
        if (!m_subject.isEmpty())
            about << m_subject;
        if (!m_section.isEmpty())
            about << m_section;
        // With neither subject nor section, wrap() still returns one empty line, so a blank line
        // stays above the rule.
        for (const QString &line : wrap(about.join(QStringLiteral(" - ")), Small, width())) {
            add(makeOp(Op::Text, QRectF(m_left, m_y, width(), lh), line, Small));
            m_y += lh;
        }
        m_y += mm(1);
        add(makeOp(Op::Line, QRectF(m_left, m_y, width(), 0)));
        m_y += mm(3);
    }

    double footerHeight() const
    {
        const double lh = metrics(Small).lineSpacing();
        double h = mm(2) + lh; // rule and page number line
        // Must match what paint() draws: the code line, the wrapped sentence and the page number
        // line. A line added there without being counted here would push the footer past
        // m_pageBottom. The sentence counts only when there is a code.
        if (!m_code.isEmpty())
            h += lh + lh * wrap(m_sentence, Small, width()).size();
        return h;
    }

    QPaintDevice &m_device;
    const DeskHeader &m_header;
    QString m_title, m_subject, m_code, m_sentence;
    QString m_section; // the last heading placed
    // One font for each FontRole, in the order of the enum.
    std::vector<QFont> m_fonts;
    // m_bottom is where the content of a page must end, m_pageBottom where the footer ends; m_y is
    // the position of the next thing placed.
    double m_unit = 1, m_left = 0, m_right = 0, m_pageBottom = 0, m_bottom = 0;
    double m_footerHeight = 0, m_top = 0, m_y = 0;
};

} // namespace

struct ReportDocument::Impl
{
    DeskHeader header;
    QString title, subject;
    std::vector<Block> blocks;
    // An empty code means that the footer holds only the page number, even when a sentence is set.
    QString code, sentence;
};

DeskHeader deskHeader(Table &empresa)
{
    empresa.open();
    DeskHeader h;
    // Settings not yet stored give a header with empty texts, which refuseWithoutDeskHeader()
    // recognises by the missing trade name. Otherwise only the first row is read.
    if (empresa.recordCount() == 0)
        return h;
    const auto text = [&](const char *column) {
        return QString::fromStdString(empresa.rowText(0, column));
    };
    h.tradeName = text("Nome_Fantasia");
    h.companyName = text("Razao_Social");
    h.cnpj = text("CNPJ");
    h.address = text("Endereco");
    h.city = text("Cidade");
    h.state = text("UF");
    h.postalCode = text("CEP");
    h.phone = text("Fone");
    h.email = text("Email");
    h.site = text("Site");
    // Kept in a local variable so that bytes taken from it by reference stay valid until they are
    // copied below.
    const Value stored = empresa.rowValue(0, "Logo");
    const Value::Bytes &logo = stored.asBytes();
    // This constructor copies the bytes, so the header does not depend on the stored value after
    // the return.
    h.logo = QByteArray(reinterpret_cast<const char *>(logo.data()), qsizetype(logo.size()));
    return h;
}

ReportDocument::ReportDocument(DeskHeader header, QString title) : d(std::make_unique<Impl>())
{
    d->header = std::move(header);
    d->title = std::move(title);
}

// Defined here, where Impl is a complete type, because the owning pointer needs that to delete it.
ReportDocument::~ReportDocument() = default;

const DeskHeader &ReportDocument::header() const
{
    return d->header;
}

const QString &ReportDocument::title() const
{
    return d->title;
}

// Blocks are printed in the order of the add calls, and that order also enters contentDigest().
void ReportDocument::addHeading(const QString &text)
{
    d->blocks.emplace_back(HeadingBlock{text});
}

void ReportDocument::addParagraph(const QString &text)
{
    d->blocks.emplace_back(ParagraphBlock{text});
}

void ReportDocument::addField(const QString &label, const QString &value)
{
    d->blocks.emplace_back(FieldBlock{label, value});
}

void ReportDocument::addTable(const QStringList &headings, const QList<QStringList> &rows,
                              const QString &emptyText)
{
    d->blocks.emplace_back(TableBlock{headings, rows, emptyText});
}

void ReportDocument::addSpace()
{
    d->blocks.emplace_back(SpaceBlock{});
}

// Hashes the content and not the PDF, so page size and layout have no influence. The footer's code
// and sentence are left out: calling setFooter() later does not change the digest. Changing the
// order or the names of the records below would change the digest of a document whose content is
// the same.
QString ReportDocument::contentDigest() const
{
    // Unit and record separators keep "ab"+"c" apart from "a"+"bc".
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Writes one record: the kind, each part after a unit separator, then a record separator. A
    // field "A" with value "B" is hashed as field, 1F, A, 1F, B, 1E.
    const auto put = [&](const QString &kind, const QStringList &parts) {
        hash.addData(kind.toUtf8());
        for (const QString &p : parts) {
            hash.addData(QByteArrayView("\x1f", 1));
            hash.addData(p.toUtf8());
        }
        hash.addData(QByteArrayView("\x1e", 1));
    };
    const DeskHeader &h = d->header;
    put(QStringLiteral("header"), {h.tradeName, h.companyName, h.cnpj, h.address, h.city, h.state,
                                   h.postalCode, h.phone, h.email, h.site});
    // The logo is binary and may contain the separator bytes itself, so its own digest of fixed
    // length goes in instead.
    hash.addData(QCryptographicHash::hash(h.logo, QCryptographicHash::Sha256));
    put(QStringLiteral("title"), {d->title});
    if (!d->subject.isEmpty())
        put(QStringLiteral("subject"), {d->subject});
    for (const Block &b : d->blocks) {
        if (const auto *x = std::get_if<HeadingBlock>(&b))
            put(QStringLiteral("heading"), {x->text});
        else if (const auto *x = std::get_if<ParagraphBlock>(&b))
            put(QStringLiteral("paragraph"), {x->text});
        else if (const auto *x = std::get_if<FieldBlock>(&b))
            put(QStringLiteral("field"), {x->label, x->value});
        else if (const auto *x = std::get_if<TableBlock>(&b)) {
            put(QStringLiteral("table"), x->headings);
            for (const QStringList &row : x->rows)
                put(QStringLiteral("row"), row);
            // The text for an empty table counts only when there are no rows; for a table with
            // rows, changing it leaves the digest as it was.
            put(QStringLiteral("empty"), {x->rows.isEmpty() ? x->emptyText : QString()});
        } else
            put(QStringLiteral("space"), {});
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Shown in the running header from the second page on. It is part of contentDigest(), so it has to
// be set before the digest is taken.
void ReportDocument::setSubject(const QString &subject)
{
    d->subject = subject;
}

void ReportDocument::setFooter(const QString &code, const QString &sentence)
{
    d->code = code;
    d->sentence = sentence;
}

// Returns the number of pages. The device must already have its page size, margins and resolution,
// because the layout measures it before the painter starts. Each call builds its own layout, so
// printing after saving does not reuse positions from the PDF.
int ReportDocument::paint(QPagedPaintDevice &device) const
{
    Layout layout(device, d->header, d->title, d->subject, d->code, d->sentence);
    for (std::size_t i = 0; i < d->blocks.size(); ++i) {
        const Block &b = d->blocks[i];
        if (const auto *x = std::get_if<HeadingBlock>(&b)) {
            // Keep the heading with the first lines of what follows.
            const double next = layout.mm(14);
            layout.heading(*x, next);
        } else if (const auto *x = std::get_if<ParagraphBlock>(&b))
            layout.paragraph(*x);
        else if (const auto *x = std::get_if<FieldBlock>(&b))
            layout.field(*x);
        else if (const auto *x = std::get_if<TableBlock>(&b))
            layout.table(*x);
        else
            layout.space();
    }

    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError("Não foi possível gerar o documento (o dispositivo recusou a pintura).");
    const int total = int(layout.pages.size());
    const QPen thin(Qt::black, layout.mm(0.2));
    for (int p = 0; p < total; ++p) {
        // begin() already provides the first page, so a new one is requested only from the second
        // on.
        if (p > 0 && !device.newPage())
            throw ReportError("Não foi possível iniciar uma nova página do documento.");
        for (const Op &op : layout.pages[p]) {
            switch (op.kind) {
            case Op::Text:
                // The painter keeps its font, pen and brush between operations, so each kind sets
                // what it needs and does not rely on the one before.
                painter.setFont(layout.font(op.font));
                painter.setPen(Qt::black);
                painter.drawText(op.rect, int(op.align | Qt::AlignTop) | Qt::TextSingleLine,
                                 op.text);
                break;
            case Op::Line:
                painter.setPen(thin);
                painter.drawLine(op.rect.topLeft(), op.rect.topRight());
                break;
            case Op::Shade:
                painter.fillRect(op.rect, QColor(225, 225, 225));
                break;
            case Op::Frame:
                painter.setPen(thin);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(op.rect);
                break;
            case Op::Picture:
                painter.drawImage(op.rect, op.image);
                break;
            }
        }
        // The footer of every page.
        const QFontMetricsF small = layout.metrics(Small);
        const double lh = small.lineSpacing();
        const double w = layout.right() - layout.left();
        // The footer is painted here and not laid out as operations, because the total is known
        // only after all blocks are placed. Its lines must stay within the height that
        // footerHeight() reserved.
        double y = layout.footerTop();
        painter.setPen(thin);
        painter.drawLine(QPointF(layout.left(), y), QPointF(layout.right(), y));
        y += layout.mm(1.5);
        painter.setPen(Qt::black);
        if (!d->code.isEmpty()) {
            painter.setFont(layout.font(SmallBold));
            painter.drawText(QRectF(layout.left(), y, w, lh), Qt::AlignLeft | Qt::AlignTop,
                             QStringLiteral("Código de autenticidade: ") + d->code);
            // Moves below the code line. Without a code this whole part is skipped, and the page
            // number sits directly under the rule.
            y += lh;
            painter.setFont(layout.font(Small));
            for (const QString &l : layout.wrap(d->sentence, Small, w)) {
                painter.drawText(QRectF(layout.left(), y, w, lh), Qt::AlignLeft | Qt::AlignTop, l);
                y += lh;
            }
        }
        painter.setFont(layout.font(Small));
        painter.drawText(QRectF(layout.left(), y, w, lh), Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("Página %1 de %2").arg(p + 1).arg(total));
    }
    // Ending explicitly lets a failure to finish the output be reported; the painter's destructor
    // could not tell the caller.
    if (!painter.end())
        throw ReportError("Não foi possível concluir o documento.");
    return total;
}

QByteArray ReportDocument::toPdf() const
{
    QByteArray bytes;
    {
        // The inner scope destroys the writer and then the buffer, so the PDF is complete before
        // bytes is checked and returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // The layout keeps its own margins, so the device has to offer the full sheet; margins set
        // here would be added to them.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Must be set before paint(), since the layout turns millimetres into device units with
        // this value.
        writer.setResolution(300);
        writer.setTitle(d->title);
        writer.setCreator(QStringLiteral("CALDRIN"));
        paint(writer);
    }
    if (bytes.isEmpty())
        throw ReportError("Não foi possível gerar o documento PDF.");
    return bytes;
}

void saveFile(const QByteArray &bytes, const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // Builds the error only when it is needed, for both ways of failing: an exception while
    // creating the folder, and a folder that is still not there afterwards.
    const auto cannotCreate = [&] {
        return ReportError(
            QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(folder).toStdString());
    };
    if (!QFileInfo(folder).isDir()) {
        try {
            createPrivateFolder(std::filesystem::path(folder.toStdU16String()));
        } catch (const std::filesystem::filesystem_error &) {
            throw cannotCreate();
        }
        if (!QFileInfo(folder).isDir())
            throw cannotCreate();
    }
    // Writes to a temporary file that takes the final name at commit(). Leaving early by an
    // exception discards it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Não foi possível gravar na pasta \"%1\": %2")
                              .arg(folder, file.errorString())
                              .toStdString());
    // A short write (a full disk) is caught here or at commit; the old file, if any, stays.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                              .arg(path, file.errorString())
                              .toStdString());
    // Comes after commit(), because only then does the path name the new file.
    makeFilePrivate(std::filesystem::path(path.toStdU16String()));
}

} // namespace caldrin::reports
