/*
 * Reads one party's statement into m_statement, shows it as a stack of titled tables and hands the
 * same data to the printed statement. A query runs from BdcConsultarExtratoClick() through
 * readStatement() to showStatement(). The flag m_statement.registered says whether there is a
 * result, and both the print handler and the field-change handlers test it. clearResult() brings
 * the screen back to its empty state: once the widgets are built, before each query, and when a
 * field changes under a result.
 */
#include "consultation/UntExtratoConsultado.h"

#include "controls/Edits.h"
#include "data/DocumentRules.h"
#include "data/UntModuloDados.h"
#include "platform/Formats.h"
#include "platform/Platform.h"
#include "reports/Delivery.h"
#include "reports/ReportDocument.h"
#include "shell/DocumentCheck.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace caldrin::consultation {

namespace {

using platform::Icon;

const char *const dateMask = "!99/99/0000;1;_";
// showStatement() stops at the last table built, so with a seventh registry and this number
// unchanged the consultations, which come last, would not be shown.
const int sections = 7; // six registries and the consultations

// The result may be invalid and must be tested before it is compared: a null QDate sorts before
// every real date, so an unread end date would pass for a period in the wrong order.
QDate typedDate(const controls::MaskEdit *e)
{
    return platform::readFullDate(e->maskedText().trimmed());
}

// Nothing typed: the first position is still blank.
bool typed(const controls::MaskEdit *e)
{
    // Only the first position counts: a blank there with digits further on is still taken as not
    // typed.
    const QString t = e->maskedText();
    return !t.isEmpty() && !t.front().isSpace();
}

} // namespace

TFrmExtratoConsultado::TFrmExtratoConsultado(QWidget *parent) : shell::Screen(parent)
{
    setObjectName("FrmExtratoConsultado");
    setWindowTitle("CALDRIN - Extrato do Consultado");
    setEscCloses(true);
    setCentered(true);

    auto *top = new QVBoxLayout(this);
    // The buddy link lets the & letter of the caption move the focus to the widget. Adding the
    // label to the grid also moves it from the screen to the group box that owns the grid.
    auto field = [this](QGridLayout *grid, int column, const QString &caption, QWidget *w) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(w);
        grid->addWidget(label, 0, column);
        grid->addWidget(w, 1, column);
    };

    auto *party = new QGroupBox("Dados do Consultado", this);
    party->setObjectName("GbConsultado");
    auto *pg = new QGridLayout(party);
    TxtCPFExtrato = new controls::MaskEdit(party);
    TxtCPFExtrato->setObjectName("TxtCPFExtrato");
    TxtCPFExtrato->setEditMask(documents::cpfMask);
    TxtCGCExtrato = new controls::MaskEdit(party);
    TxtCGCExtrato->setObjectName("TxtCGCExtrato");
    TxtCGCExtrato->setEditMask(documents::cnpjMask);
    shell::fitCnpjWidth(TxtCGCExtrato);
    TxtNomeExtrato = new QLineEdit(party);
    TxtNomeExtrato->setObjectName("TxtNomeExtrato");
    TxtNomeExtrato->setEnabled(false);
    TxtNomeExtrato->setStyleSheet(
        "QLineEdit { background-color: #FFFFE1; color: #000080; font-weight: bold; }");
    field(pg, 0, "&CPF", TxtCPFExtrato);
    field(pg, 1, "CGC/C&NPJ", TxtCGCExtrato);
    field(pg, 2, "Nome", TxtNomeExtrato);
    pg->setColumnStretch(2, 1);
    top->addWidget(party);

    auto *period = new QGroupBox(QString::fromUtf8("Período das consultas"), this);
    period->setObjectName("GbPeriodo");
    auto *dg = new QGridLayout(period);
    TxtDataIniExtrato = new controls::MaskEdit(period);
    TxtDataIniExtrato->setObjectName("TxtDataIniExtrato");
    TxtDataIniExtrato->setEditMask(dateMask);
    TxtDataFimExtrato = new controls::MaskEdit(period);
    TxtDataFimExtrato->setObjectName("TxtDataFimExtrato");
    TxtDataFimExtrato->setEditMask(dateMask);
    const QDate today = platform::now().date();
    // Set before the textChanged handlers are connected, so the defaults trigger none of them.
    // addYears() falls back to a day that exists: 29 February gives 28 February five years
    // earlier.
    TxtDataIniExtrato->setMaskedText(platform::formatFullDate(today.addYears(-5)));
    TxtDataFimExtrato->setMaskedText(platform::formatFullDate(today));
    field(dg, 0, "&De", TxtDataIniExtrato);
    field(dg, 1, QString::fromUtf8("&Até"), TxtDataFimExtrato);
    auto *consultar = new QPushButton("C&onsultar", period);
    consultar->setObjectName("BdcConsultarExtrato");
    BdcImprimirExtrato = new QPushButton("&Gerar Extrato", period);
    BdcImprimirExtrato->setObjectName("BdcImprimirExtrato");
    BdcImprimirExtrato->setEnabled(false);
    auto *fechar = new QPushButton("&Fechar", period);
    fechar->setObjectName("BdcFecharExtrato");
    dg->addWidget(consultar, 1, 2);
    dg->addWidget(BdcImprimirExtrato, 1, 3);
    dg->addWidget(fechar, 1, 4);
    dg->setColumnStretch(5, 1);
    top->addWidget(period);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName("ScrExtrato");
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget(scroll);
    auto *il = new QVBoxLayout(inner);
    // Title and table are pushed together because the other methods pair them by index. Object
    // names count from 1: i = 0 gives LblExtrato1 and DbExtrato1.
    for (int i = 0; i < sections; ++i) {
        auto *title = new QLabel(inner);
        title->setObjectName(QStringLiteral("LblExtrato%1").arg(i + 1));
        title->setStyleSheet("font-weight: bold;");
        auto *table = new QTableWidget(inner);
        table->setObjectName(QStringLiteral("DbExtrato%1").arg(i + 1));
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->verticalHeader()->hide();
        title->setBuddy(table);
        il->addWidget(title);
        il->addWidget(table);
        m_titles.push_back(title);
        m_tables.push_back(table);
    }
    il->addStretch();
    scroll->setWidget(inner);
    top->addWidget(scroll, 1);
    // Must follow the loop above, since it indexes both vectors up to the section count.
    clearResult();

    setTabOrder(TxtCPFExtrato, TxtCGCExtrato);
    setTabOrder(TxtCGCExtrato, TxtDataIniExtrato);
    setTabOrder(TxtDataIniExtrato, TxtDataFimExtrato);
    setTabOrder(TxtDataFimExtrato, consultar);
    setTabOrder(consultar, BdcImprimirExtrato);
    setTabOrder(BdcImprimirExtrato, fechar);
    setEnterMovesFocus({TxtCPFExtrato, TxtCGCExtrato, TxtDataIniExtrato, TxtDataFimExtrato});
    resize(900, 640);

    // One document at a time: typing into one field empties the other.
    on(TxtCPFExtrato, &QLineEdit::textChanged, [this] {
        // Both fields must be typed for the clear to happen, so the textChanged raised by emptying
        // the other field finds that one blank and does not come back to empty this one.
        if (typed(TxtCPFExtrato) && typed(TxtCGCExtrato))
            TxtCGCExtrato->clearMasked();
    });
    on(TxtCGCExtrato, &QLineEdit::textChanged, [this] {
        if (typed(TxtCGCExtrato) && typed(TxtCPFExtrato))
            TxtCPFExtrato->clearMasked();
    });
    // A result belongs to the fields that asked for it.
    for (controls::MaskEdit *e :
         {TxtCPFExtrato, TxtCGCExtrato, TxtDataIniExtrato, TxtDataFimExtrato})
        on(e, &QLineEdit::textChanged, [this] {
            // The first change drops the result and its flag, so the keystrokes after it skip the
            // work on the tables.
            if (m_statement.registered)
                clearResult();
        });
    on(consultar, &QPushButton::clicked, [this] { BdcConsultarExtratoClick(); });
    on(BdcImprimirExtrato, &QPushButton::clicked, [this] { BdcImprimirExtratoClick(); });
    on(fechar, &QPushButton::clicked, [this] { close(); });
}

void TFrmExtratoConsultado::clearResult()
{
    m_statement = {};
    TxtNomeExtrato->clear();
    BdcImprimirExtrato->setEnabled(false);
    for (int i = 0; i < sections; ++i) {
        m_titles[i]->hide();
        m_tables[i]->hide();
        // clear() removes the cells and headings but keeps the table's dimensions, so the counts
        // are zeroed separately.
        m_tables[i]->clear();
        m_tables[i]->setRowCount(0);
        m_tables[i]->setColumnCount(0);
    }
}

void TFrmExtratoConsultado::BdcConsultarExtratoClick()
{
    // Comes before the checks, so a refused query leaves no earlier party's result on the screen
    // or ready to print.
    clearResult();
    const bool cpf = typed(TxtCPFExtrato);
    if (!cpf && !typed(TxtCGCExtrato)) {
        platform::msg(QString::fromUtf8("Informe o CPF ou o CNPJ do consultado."),
                      Icon::Information);
        TxtCPFExtrato->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QDate from = typedDate(TxtDataIniExtrato), to = typedDate(TxtDataFimExtrato);
    // With both dates invalid the focus goes to the start date; the end date gets it only when the
    // start is valid.
    if (!from.isValid() || !to.isValid()) {
        platform::msg(QString::fromUtf8("Informe um período válido (dd/mm/aaaa)."),
                      Icon::Information);
        (from.isValid() ? TxtDataFimExtrato : TxtDataIniExtrato)->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Equal dates pass and make a period of one day.
    if (from > to) {
        platform::msg(QString::fromUtf8("A data inicial do período é posterior à data final."),
                      Icon::Information);
        TxtDataIniExtrato->setFocus(Qt::OtherFocusReason);
        return;
    }
    controls::MaskEdit *field = cpf ? TxtCPFExtrato : TxtCGCExtrato;
    // As on the consultation screen: a slip of the keys is refused, never answered "Nada consta".
    if (shell::refuseInvalidDocument(cpf ? documents::Kind::Cpf : documents::Kind::Cnpj,
                                     field->maskedText())) {
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_statement = readStatement(*ModuloDados(), cpf ? DocKind::CPF : DocKind::CGC,
                                field->maskedText(), from, to);
    if (!m_statement.registered) {
        // Drops whatever else was read along with the false flag, leaving the same empty state
        // that clearResult() made.
        m_statement = {};
        platform::msg(QString::fromUtf8(nothingOnRecordText(cpf ? DocKind::CPF : DocKind::CGC)),
                      Icon::Information);
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    showStatement();
}

// Expects m_statement to be filled and the tables to have been emptied by clearResult(). The
// sections are held as pointers into m_statement, so it must not be reassigned while the loop
// runs.
void TFrmExtratoConsultado::showStatement()
{
    TxtNomeExtrato->setText(m_statement.name);
    std::vector<const StatementSection *> all;
    for (const StatementSection &s : m_statement.registries)
        all.push_back(&s);
    all.push_back(&m_statement.consultations);
    for (std::size_t i = 0; i < all.size() && i < m_tables.size(); ++i) {
        const StatementSection &s = *all[i];
        QTableWidget *t = m_tables[i];
        // An empty section ends in "Nada consta"; one with three rows ends in "(3)".
        m_titles[i]->setText(s.rows.isEmpty()
                                 ? s.title + QString::fromUtf8(" - Nada consta")
                                 : QStringLiteral("%1 (%2)").arg(s.title).arg(s.rows.size()));
        // The counts come first: heading labels are applied only to columns that exist, and
        // setItem() needs an existing cell.
        t->setColumnCount(int(s.headings.size()));
        t->setHorizontalHeaderLabels(s.headings);
        t->setRowCount(int(s.rows.size()));
        for (int r = 0; r < s.rows.size(); ++r) {
            // The row's last cell decides the colour of the whole row. It is read only inside this
            // loop, where the row has at least one cell, and the index test keeps the
            // consultations out of the marking.
            for (int c = 0; c < s.rows[r].size(); ++c) {
                auto *item = new QTableWidgetItem(s.rows[r][c]);
                // A discontinued record stands out: it is no longer in any consultation.
                if (s.rows[r].last() == QString::fromUtf8(discontinuedText) &&
                    i < m_statement.registries.size())
                    item->setForeground(Qt::darkRed);
                // The table now owns the item and deletes it when clearResult() calls clear().
                t->setItem(r, c, item);
            }
        }
        t->resizeColumnsToContents();
        // As tall as its lines, up to ten; a longer list scrolls inside its table.
        const int lines = std::min<int>(int(s.rows.size()), 10);
        // With a header of 25, a frame of 1 and rows of 30, three rows give 25 + 2 + 90 + 2 = 119;
        // 25 rows count as ten.
        t->setFixedHeight(t->horizontalHeader()->height() + 2 * t->frameWidth() +
                          lines * t->verticalHeader()->defaultSectionSize() + 2);
        m_titles[i]->show();
        // An empty section keeps its title, which carries the answer, and hides only its table.
        t->setVisible(!s.rows.isEmpty());
    }
    BdcImprimirExtrato->setEnabled(true);
}

void TFrmExtratoConsultado::BdcImprimirExtratoClick()
{
    // The button is disabled without a result, but the method is public and can be called
    // directly.
    if (!m_statement.registered)
        return;
    if (reports::refuseWithoutDeskHeader(reports::deskHeader(ModuloDados()->TbSIS)))
        return;
    // Passes on the statement already on the screen instead of calling readStatement() again.
    printStatement(*ModuloDados(), m_statement);
}

} // namespace caldrin::consultation
