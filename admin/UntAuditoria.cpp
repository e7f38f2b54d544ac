/*
 * Lists audit trail entries in a read-only grid, narrowed by table, record number, operator and
 * period, and reports the result of checking the trail's chain. The constructor builds the
 * filters, the grid and the buttons. Each showing may first take a table and record from the
 * dynamic properties auditTable and auditRecord, and then runs the filter at once. The filter
 * handler gathers the edits into one audit::Query and fills the grid from the entries returned,
 * while the check handler only shows a message and leaves the grid alone.
 */
#include "admin/UntAuditoria.h"

#include "controls/CharCase.h"
#include "controls/Edits.h"
#include "data/UntModuloDados.h"
#include "platform/Formats.h"
#include "platform/Platform.h"
#include "rules/AuditTrail.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace caldrin::admin {

namespace {

using platform::Icon;

const char *const dateMask = "!99/99/0000;1;_";
const char *const allTables = "(todas)";
const char *const msgPeriodo = "Informe um período válido (dd/mm/aaaa).";
const char *const msgIntegra = "Trilha de auditoria íntegra: %1 entrada(s).\rÚltima: nº %2, "
                               "SHA-256 %3.";
const char *const msgAdulterada = "A trilha de auditoria não confere na entrada nº %1: %2.";
const char *const msgAdulteradaFim = "A trilha de auditoria não confere: %1.";

/// A typed date; nothing typed gives none, a date that does not exist sets `bad`.
std::optional<DateTime> typedDate(const controls::MaskEdit *e, bool &bad)
{
    const QString t = e->maskedText().trimmed();
    // Trimmed, the blank mask "  /  /    " becomes "/  /", so an edit holding only the separators
    // counts as no date, not as a bad one.
    if (t.isEmpty() || t.front().isSpace() || t == QStringLiteral("/  /"))
        return std::nullopt;
    const QDate d = platform::readFullDate(t);
    // The flag is set here but never cleared, so one variable can collect the result of several
    // calls; the caller must start it at false.
    if (!d.isValid()) {
        bad = true;
        return std::nullopt;
    }
    return platform::toDateTime(d);
}

/// "Coluna=valor" lines shown on one line.
QString oneLine(const std::string &lines)
{
    // Empty parts are skipped, so a final newline leaves no stray separator: "Nome=A\nUF=SP\n"
    // becomes "Nome=A; UF=SP".
    QStringList parts = QString::fromStdString(lines).split('\n', Qt::SkipEmptyParts);
    return parts.join(QStringLiteral("; "));
}

} // namespace

TFrmAuditoria::TFrmAuditoria(QWidget *parent) : shell::Screen(parent)
{
    setObjectName("FrmAuditoria");
    setWindowTitle("CALDRIN - Auditoria");
    setEscCloses(true);
    setCentered(true);

    auto *top = new QVBoxLayout(this);
    auto *filters = new QGroupBox("Filtrar por", this);
    filters->setObjectName("GbFiltroAud");
    auto *g = new QGridLayout(filters);
    // Puts the caption in row 0 and its edit in row 1 of the same column. The buddy link lets the
    // caption's & letter move the focus to the edit.
    auto field = [this, g](int column, const QString &caption, QWidget *w) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(w);
        g->addWidget(label, 0, column);
        g->addWidget(w, 1, column);
    };
    CbTabelaAud = new QComboBox(filters);
    CbTabelaAud->setObjectName("CbTabelaAud");
    // Must stay at index 0: the filter handler takes index 0 as no table chosen, and uses the text
    // of a higher index as the table name.
    CbTabelaAud->addItem(QString::fromUtf8(allTables));
    for (const std::string &t : audit::auditedTables())
        CbTabelaAud->addItem(QString::fromStdString(t));
    TxtRegistroAud = new QLineEdit(filters);
    TxtRegistroAud->setObjectName("TxtRegistroAud");
    // The upper bound is the largest 32-bit int, the type QIntValidator works with. The edit may
    // still be left empty.
    TxtRegistroAud->setValidator(new QIntValidator(0, 2147483647, TxtRegistroAud));
    TxtOperadorAud = new controls::MaskEdit(filters);
    TxtOperadorAud->setObjectName("TxtOperadorAud");
    TxtOperadorAud->setCharCase(controls::CharCase::Upper);
    TxtOperadorAud->setMaxLength(15);
    TxtDataIniAud = new controls::MaskEdit(filters);
    TxtDataIniAud->setObjectName("TxtDataIniAud");
    TxtDataIniAud->setEditMask(dateMask);
    TxtDataFimAud = new controls::MaskEdit(filters);
    TxtDataFimAud->setObjectName("TxtDataFimAud");
    TxtDataFimAud->setEditMask(dateMask);
    field(0, "&Tabela", CbTabelaAud);
    field(1, QString::fromUtf8("&Registro nº"), TxtRegistroAud);
    field(2, "&Operador", TxtOperadorAud);
    field(3, "&De", TxtDataIniAud);
    field(4, QString::fromUtf8("&Até"), TxtDataFimAud);
    auto *filtrar = new QPushButton("&Filtrar", filters);
    filtrar->setObjectName("BdcFiltrarAud");
    g->addWidget(filtrar, 1, 5);
    g->setColumnStretch(6, 1);
    top->addWidget(filters);

    DbAuditoria = new QTableWidget(0, 10, this);
    DbAuditoria->setObjectName("DbAuditoria");
    DbAuditoria->setHorizontalHeaderLabels({QString::fromUtf8("Nº"), "Data", "Hora", "Operador",
                                            QString::fromUtf8("Estação"), "Tabela", "Registro",
                                            QString::fromUtf8("Operação"), "Antes", "Depois"});
    DbAuditoria->setSelectionBehavior(QAbstractItemView::SelectRows);
    DbAuditoria->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbAuditoria->verticalHeader()->hide();
    DbAuditoria->horizontalHeader()->setStretchLastSection(true);
    top->addWidget(DbAuditoria, 1);

    auto *bottom = new QHBoxLayout;
    LblTotalAud = new QLabel(this);
    LblTotalAud->setObjectName("LblTotalAud");
    auto *verificar = new QPushButton("&Verificar Trilha", this);
    verificar->setObjectName("BdcVerificarAud");
    auto *fechar = new QPushButton("Fec&har", this);
    fechar->setObjectName("BdcFecharAud");
    bottom->addWidget(LblTotalAud, 1);
    bottom->addWidget(verificar);
    bottom->addWidget(fechar);
    top->addLayout(bottom);

    setEnterMovesFocus({TxtRegistroAud, TxtOperadorAud, TxtDataIniAud, TxtDataFimAud});
    resize(1000, 520);

    on(filtrar, &QPushButton::clicked, [this] { BdcFiltrarAudClick(); });
    on(verificar, &QPushButton::clicked, [this] { BdcVerificarAudClick(); });
    on(fechar, &QPushButton::clicked, [this] { close(); });
}

void TFrmAuditoria::FormShow()
{
    // Opened from a record screen: that record's entries.
    const QString table = property("auditTable").toString();
    // A property that was not set reads as an empty string, so the filters then stay as they are.
    if (!table.isEmpty()) {
        // A table that is not in the list falls back to index 0, all tables, while the record
        // number is still filled in. A record of 0 or less empties the edit instead of showing a
        // number.
        const int i = CbTabelaAud->findText(table);
        CbTabelaAud->setCurrentIndex(i < 0 ? 0 : i);
        const qlonglong record = property("auditRecord").toLongLong();
        TxtRegistroAud->setText(record > 0 ? QString::number(record) : QString());
    }
    BdcFiltrarAudClick();
}

// Rebuilds the grid from the current filters. A bad period returns before the query, so the rows
// and the total of the previous search stay on screen.
void TFrmAuditoria::BdcFiltrarAudClick()
{
    audit::Query q;
    if (CbTabelaAud->currentIndex() > 0)
        q.table = CbTabelaAud->currentText().toStdString();
    // An empty edit gives 0, which is what toLongLong returns for text that is not a number.
    q.record = TxtRegistroAud->text().toLongLong();
    q.login = TxtOperadorAud->text().trimmed().toStdString();
    bool bad = false;
    q.from = typedDate(TxtDataIniAud, bad);
    q.to = typedDate(TxtDataFimAud, bad);
    // Equal dates pass, so 10/05/2024 to 10/05/2024 is a valid period, while 10/05/2024 to
    // 09/05/2024 is refused. With one end left out there is no order to test.
    if (bad || (q.from && q.to && *q.to < *q.from)) {
        platform::msg(QString::fromUtf8(msgPeriodo), Icon::Information);
        return;
    }
    const std::vector<audit::Entry> found = audit::entries(ModuloDados()->CALDRIN(), q);
    // Shrinking the row count deletes the surplus rows with their items. For the remaining rows,
    // setItem takes ownership of the new item and deletes the one it replaces.
    DbAuditoria->setRowCount(static_cast<int>(found.size()));
    for (int r = 0; r < static_cast<int>(found.size()); ++r) {
        const audit::Entry &e = found[static_cast<std::size_t>(r)];
        // Cells are placed by position, so this order must match the ten header labels set in the
        // constructor.
        const QStringList cells = {QString::number(e.id),
                                   QString::fromStdString(e.when.toFullDate()),
                                   QString::fromStdString(e.when.toTimeOfDay()),
                                   QString::fromStdString(e.login),
                                   QString::fromStdString(e.workstation),
                                   QString::fromStdString(e.table),
                                   QString::number(e.record),
                                   QString::fromStdString(e.operation),
                                   oneLine(e.before),
                                   oneLine(e.after)};
        for (int c = 0; c < cells.size(); ++c)
            DbAuditoria->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    DbAuditoria->resizeColumnsToContents();
    LblTotalAud->setText(QStringLiteral("%1 entrada(s)").arg(found.size()));
}

void TFrmAuditoria::BdcVerificarAudClick()
{
    const audit::ChainCheck c = audit::verifyChain(ModuloDados()->CALDRIN());
    if (c.ok) {
        // Each arg call fills the lowest-numbered placeholder still open, so the calls must keep
        // the order count, last number, hash.
        platform::msg(QString::fromUtf8(msgIntegra)
                          .arg(c.count)
                          .arg(c.lastId)
                          .arg(QString::fromStdString(c.lastHash)),
                      Icon::Information);
    } else if (c.firstBad > 0) {
        // A firstBad above 0 names the entry where the check failed; otherwise the message below
        // gives the problem without an entry number.
        platform::msg(
            QString::fromUtf8(msgAdulterada).arg(c.firstBad).arg(QString::fromStdString(c.problem)),
            Icon::Warning);
    } else {
        platform::msg(QString::fromUtf8(msgAdulteradaFim).arg(QString::fromStdString(c.problem)),
                      Icon::Warning);
    }
}

} // namespace caldrin::admin
