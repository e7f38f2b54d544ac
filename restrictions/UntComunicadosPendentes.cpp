/*
 * Builds a dialog that lists the records whose notice letter is pending and makes all those
 * letters on one command. reload() is the one place that reads the pending list, and it fills
 * m_pending, the grid, the total and the state of the button together, so the four agree. It runs
 * when the form is shown and again after each run of letters. BdcGerarClick works through the same
 * m_pending the grid was filled from, so the user confirms the count on the screen.
 */
#include "restrictions/UntComunicadosPendentes.h"

#include "platform/FileOpening.h"
#include "platform/Platform.h"
#include "reports/ReportDocument.h"
#include "shell/Identity.h"
#include "shell/Screens.h"
#include "storage/DeskHome.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace caldrin::restrictions {

namespace {

// %1 takes the count. The text has accents, so it has to go through QString::fromUtf8 before
// arg().
const char *const msgConfirma = "A T E N Ç Ã O...\rDeseja gerar os %1 comunicado(s) pendente(s)?";
const char *const msgGerados = "%1 comunicado(s) gerado(s) em Relatorios/Comunicados.";

} // namespace

TFrmComunicadosPendentes::TFrmComunicadosPendentes(QWidget *parent) : shell::Screen(parent)
{
    setObjectName("FrmComunicadosPendentes");
    setWindowTitle("CALDRIN - Comunicados pendentes");
    // CustomizeWindowHint drops the default title bar buttons and only the title is put back, so
    // the form is left by Fechar or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setEscCloses(true);
    setCentered(true);
    resize(860, 420);

    auto *top = new QVBoxLayout(this);
    auto *info = new QLabel(
        QString::fromUtf8("Registros gravados cujo Comunicado de Inclusão em Cadastro de "
                          "Proteção ao Crédito ainda não foi gerado. Com prazo de comunicação, o "
                          "registro só aparece nas consultas depois do comunicado e do prazo."),
        this);
    info->setObjectName("LblInfo");
    info->setWordWrap(true);
    info->setStyleSheet("color: blue;");
    top->addWidget(info);

    // The order of the headings is the order of the cells in reload(), and the stretched column
    // below is index 3, Nome. Moving a column means changing all three places.
    DbComunicados = new QTableWidget(0, 6, this);
    DbComunicados->setObjectName("DbComunicados");
    DbComunicados->setHorizontalHeaderLabels(
        {"Cadastro", QString::fromUtf8("Nº"), "Documento", "Nome", "Gravado em", "Prazo (dias)"});
    DbComunicados->setSelectionBehavior(QAbstractItemView::SelectRows);
    DbComunicados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbComunicados->verticalHeader()->hide();
    // The columns fill the grid: each as wide as its texts, the name taking the rest.
    DbComunicados->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DbComunicados->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    top->addWidget(DbComunicados, 1);

    auto *bottom = new QHBoxLayout;
    LblTotal = new QLabel(this);
    LblTotal->setObjectName("LblTotal");
    BdcGerar = new QPushButton("&Gerar Comunicados", this);
    BdcGerar->setObjectName("BdcGerar");
    BdcFechar = new QPushButton("&Fechar", this);
    BdcFechar->setObjectName("BdcFechar");
    bottom->addWidget(LblTotal, 1);
    bottom->addWidget(BdcGerar);
    bottom->addWidget(BdcFechar);
    top->addLayout(bottom);

    on(BdcGerar, &QPushButton::clicked, [this] { BdcGerarClick(); });
    on(BdcFechar, &QPushButton::clicked, [this] { close(); });
}

void TFrmComunicadosPendentes::FormShow()
{
    reload();
}

// Reads the list afresh instead of removing single rows, so a letter made or a record changed
// elsewhere shows up too.
void TFrmComunicadosPendentes::reload()
{
    m_pending = pendingLetters(*ModuloDados());
    DbComunicados->setRowCount(static_cast<int>(m_pending.size()));
    for (int i = 0; i < m_pending.size(); ++i) {
        const PendingLetter &p = m_pending[i];
        const QStringList cells = {QString::fromUtf8(p.record.registry->caption),
                                   QString::number(p.record.id),
                                   p.record.document,
                                   p.partyName,
                                   QString::fromStdString(p.stored.toFullDate()),
                                   QString::number(p.days)};
        for (int c = 0; c < cells.size(); ++c)
            DbComunicados->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    LblTotal->setText(QString::fromUtf8("%1 comunicado(s) pendente(s)").arg(m_pending.size()));
    BdcGerar->setEnabled(!m_pending.isEmpty());
}

void TFrmComunicadosPendentes::BdcGerarClick()
{
    // The method is public and can be called without the button, so the disabled button alone does
    // not rule out an empty list.
    if (m_pending.isEmpty())
        return;
    if (platform::msg(QString::fromUtf8(msgConfirma).arg(m_pending.size()),
                      platform::Icon::Question, platform::Yes | platform::No) != platform::Yes)
        return;
    // Taken once before the loop, so all letters of one run get the same moment.
    const QDateTime now = platform::now();
    int made = 0;
    try {
        for (const PendingLetter &p : m_pending) {
            makeLetter(*ModuloDados(), p.record, now, shell::identity().login);
            // Counted only after makeLetter returns: if the third of five fails, made is 2 and the
            // last two are not tried.
            ++made;
        }
    } catch (const reports::ReportError &e) {
        // Those made are stamped; the rest stay pending for the next run.
        platform::errorBox(QString::fromUtf8(e.what()));
    }
    // Runs after a failure as well, so the grid shows what is still pending before the result is
    // reported.
    reload();
    if (made > 0) {
        platform::msg(QString::fromUtf8(msgGerados).arg(made), platform::Icon::Information);
        platform::openMadeDocument(QString::fromStdString(homeFile(homePlace::letters)));
    }
}

} // namespace caldrin::restrictions
