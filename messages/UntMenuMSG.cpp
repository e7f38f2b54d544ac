#include "messages/UntMenuMSG.h"

#include "controls/DBGrid.h"
#include "controls/DataSource.h"
#include "data/Filter.h"
#include "data/UntModuloDados.h"
#include "messages/UntLerMSG.h"
#include "platform/Platform.h"
#include "shell/Identity.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace caldrin::messages {

using platform::Icon;

namespace {

const QString kEmptyList = QStringLiteral("Não há menssagens ou você não clicou em uma delas!!!");

bool isEnter(const QKeyEvent *e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

/// A double-click anywhere in a grid, rows or the empty space below them.
class DoubleClick : public QObject
{
public:
    DoubleClick(QWidget *area, std::function<void()> handler)
        : QObject(area), m_handler(std::move(handler))
    {
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick) {
            m_handler();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_handler;
};

} // namespace

Filter TFrmMenuMSG::novasFilter(const QString &login)
{
    return Filter::of(
        {Filter::equals("Para", login.toStdString()), Filter::equals("Lida", "False")});
}

Filter TFrmMenuMSG::enviadasFilter(const QString &login)
{
    return Filter::of({Filter::equals("DE", login.toStdString())});
}

Filter TFrmMenuMSG::recebidasFilter(const QString &login)
{
    return Filter::of({Filter::equals("Para", login.toStdString())});
}

TFrmMenuMSG::TFrmMenuMSG(QWidget *parent) : Screen(parent)
{
    setObjectName("FrmMenuMSG");
    setWindowTitle("CALDRIN - Caixa de Mensagem");
    setCentered(true);
    setEscCloses(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0x00, 0xC0));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    resize(640, 420);

    Database &db = ModuloDados()->CALDRIN();
    TbMenuMSGN = std::make_unique<Table>(db, "TbMenuMSGN", "Tb_MSG");
    TbMenuMSGE = std::make_unique<Table>(db, "TbMenuMSGE", "Tb_MSG");
    TbMenuMSGR = std::make_unique<Table>(db, "TbMenuMSGR", "Tb_MSG");
    DsMenuMSGN = new controls::DataSource(TbMenuMSGN.get(), this);
    DsMenuMSGN->setObjectName("DsMenuMSGN");
    DsMenuMSGE = new controls::DataSource(TbMenuMSGE.get(), this);
    DsMenuMSGE->setObjectName("DsMenuMSGE");
    DsMenuMSGR = new controls::DataSource(TbMenuMSGR.get(), this);
    DsMenuMSGR->setObjectName("DsMenuMSGR");

    auto *outer = new QVBoxLayout(this);
    auto *headingRow = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setObjectName("ImgMSG");
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    auto *heading = new QLabel("Caixa de Mensagem", this);
    heading->setObjectName("LblTitulo");
    QFont f = heading->font();
    f.setPointSize(16);
    f.setBold(true);
    heading->setFont(f);
    headingRow->addWidget(picture);
    headingRow->addWidget(heading, 1);
    outer->addLayout(headingRow);

    PgMSG = new QTabWidget(this);
    PgMSG->setObjectName("PgMSG");
    auto addTab = [&](controls::DBGrid *&grid, const char *name, controls::DataSource *ds,
                      const QStringList &columns, const QStringList &titles, const char *tab) {
        grid = new controls::DBGrid(PgMSG);
        grid->setObjectName(name);
        grid->setDataSource(ds);
        grid->setColumns(columns, titles);
        // The subject takes the width the date and sender leave.
        grid->horizontalHeader()->setStretchLastSection(true);
        PgMSG->addTab(grid, tab);
    };
    addTab(DBNovas, "DBNovas", DsMenuMSGN, {"DATA", "DE", "ASSUNTO"}, {"", "REMETENTE", ""},
           "Novas");
    addTab(DBEnviadas, "DBEnviadas", DsMenuMSGE, {"DATA", "PARA", "ASSUNTO"}, {}, "Enviadas");
    addTab(DBRecebidas, "DBRecebidas", DsMenuMSGR, {"DATA", "DE", "ASSUNTO"}, {"", "REMETENTE", ""},
           "Recebidas");
    PgMSG->setCurrentIndex(0);
    // The window's blue and white stop at the tabs: their captions and the grids' headers keep
    // the ordinary colours, or white captions sit unreadable on light tabs.
    QPalette tabsPal = PgMSG->palette();
    const QPalette normal = QApplication::palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (auto role : {QPalette::Window, QPalette::WindowText})
            tabsPal.setColor(group, role, normal.color(group, role));
    PgMSG->setPalette(tabsPal);
    outer->addWidget(PgMSG, 1);

    auto *hint = new QLabel(QStringLiteral("Dê dois cliques na mensagem para abri-la"), this);
    hint->setObjectName("LblDica");
    outer->addWidget(hint);

    auto makeTimer = [&](QTimer *&timer, const char *name, void (TFrmMenuMSG::*tick)()) {
        timer = new QTimer(this);
        timer->setObjectName(name);
        timer->setInterval(2);
        on(timer, &QTimer::timeout, tick);
    };
    makeTimer(TimerN, "TimerN", &TFrmMenuMSG::TimerNTimer);
    makeTimer(TimerE, "TimerE", &TFrmMenuMSG::TimerETimer);
    makeTimer(TimerR, "TimerR", &TFrmMenuMSG::TimerRTimer);

    new DoubleClick(DBNovas->viewport(), [this] { DBNovasDblClick(); });
    new DoubleClick(DBEnviadas->viewport(), [this] { DBEnviadasDblClick(); });
    new DoubleClick(DBRecebidas->viewport(), [this] { DBRecebidasDblClick(); });
}

TFrmMenuMSG::~TFrmMenuMSG()
{
    // The grids and data sources go before the table objects they observe.
    delete DBNovas;
    delete DBEnviadas;
    delete DBRecebidas;
    delete DsMenuMSGN;
    delete DsMenuMSGE;
    delete DsMenuMSGR;
}

void TFrmMenuMSG::FormActivate()
{
    TimerN->start();
    TimerE->start();
    TimerR->start();
    m_login = shell::identity().login;
}

void TFrmMenuMSG::FormClose()
{
    TimerN->stop();
    TimerE->stop();
    TimerR->stop();
    TbMenuMSGN->close();
    TbMenuMSGE->close();
    TbMenuMSGR->close();
}

void TFrmMenuMSG::loadList(QTimer *timer, Table &list, const Filter &filter)
{
    // Stopped while it works, so a failing open shows one error box, not one every 2 ms.
    timer->stop();
    list.open();
    list.setFiltered(true);
    list.setFilter(filter); // unchanged: nothing happens
    timer->start();
}

void TFrmMenuMSG::TimerNTimer()
{
    loadList(TimerN, *TbMenuMSGN, novasFilter(m_login));
}

void TFrmMenuMSG::TimerETimer()
{
    loadList(TimerE, *TbMenuMSGE, enviadasFilter(m_login));
}

void TFrmMenuMSG::TimerRTimer()
{
    loadList(TimerR, *TbMenuMSGR, recebidasFilter(m_login));
}

void TFrmMenuMSG::DBNovasDblClick()
{
    openMessage(Tab::Novas);
}

void TFrmMenuMSG::DBEnviadasDblClick()
{
    openMessage(Tab::Enviadas);
}

void TFrmMenuMSG::DBRecebidasDblClick()
{
    openMessage(Tab::Recebidas);
}

bool TFrmMenuMSG::DBNovasKeyPress(QKeyEvent *e)
{
    if (!isEnter(e))
        return false;
    openMessage(Tab::Novas);
    return true;
}

bool TFrmMenuMSG::DBEnviadasKeyPress(QKeyEvent *e)
{
    if (!isEnter(e))
        return false;
    openMessage(Tab::Enviadas);
    return true;
}

bool TFrmMenuMSG::DBRecebidasKeyPress(QKeyEvent *e)
{
    if (!isEnter(e))
        return false;
    openMessage(Tab::Recebidas);
    return true;
}

bool TFrmMenuMSG::FormKeyPress(QKeyEvent *e)
{
    // Keys go to the screen's focused control.
    QWidget *target = focusWidget();
    if (target == DBNovas)
        return DBNovasKeyPress(e);
    if (target == DBEnviadas)
        return DBEnviadasKeyPress(e);
    if (target == DBRecebidas)
        return DBRecebidasKeyPress(e);
    return false;
}

void TFrmMenuMSG::openMessage(Tab tab)
{
    Table &list = tab == Tab::Novas      ? *TbMenuMSGN
                  : tab == Tab::Enviadas ? *TbMenuMSGE
                                         : *TbMenuMSGR;
    controls::DBGrid *grid = tab == Tab::Novas      ? DBNovas
                             : tab == Tab::Enviadas ? DBEnviadas
                                                    : DBRecebidas;
    const std::string id = list.active() ? list.text("ID") : std::string();
    if (id.empty()) {
        platform::msg(kEmptyList, Icon::Warning);
        grid->setFocus(Qt::OtherFocusReason);
        return;
    }

    // Read again: TbMSG may have stayed open since before this message was stored. Nothing
    // is pending on it here (the answers have table objects of their own).
    Table &shown = ModuloDados()->TbMSG;
    shown.close();
    shown.setFiltered(true);
    shown.setFilter(Filter::of({Filter::equals("ID", id)}));
    shown.open();

    if (tab == Tab::Novas) {
        list.edit();
        list.setValue("LIDA", Value::boolean(true));
        try {
            list.post();
        } catch (const DataError &) {
            // Changed elsewhere (read on another workstation, or deleted): a pending mark
            // would fail again on every move of the list. Drop it, show the list as stored
            // now, and let the error box report it.
            list.cancel();
            list.refresh();
            throw;
        }
        list.refresh();
        // "Recebidas" holds the same row: re-read its values, or deleting it there would
        // find it changed. Rows stored since stay unlisted (a refresh adds none).
        if (TbMenuMSGR->active())
            TbMenuMSGR->refresh();
    }

    auto *reading = new TFrmLerMSG;
    if (tab == Tab::Recebidas)
        reading->setAnswering(TbMenuMSGR.get(), this);
    reading->showModal();
}

} // namespace caldrin::messages
