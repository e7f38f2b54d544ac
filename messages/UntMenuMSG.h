// The mailbox: the logged operator's new, sent and received messages on three tabs, each over a
// table object of the screen's own on Tb_MSG; a double-click or Enter opens the reading screen.
#pragma once

#include "shell/Screen.h"

#include <QString>

#include <memory>

class QTabWidget;
class QTimer;

namespace caldrin {
class Filter;
class Table;
} // namespace caldrin

namespace caldrin::controls {
class DataSource;
class DBGrid;
} // namespace caldrin::controls

namespace caldrin::messages {

class TFrmMenuMSG : public shell::Screen
{
    Q_OBJECT
public:
    explicit TFrmMenuMSG(QWidget *parent = nullptr);
    ~TFrmMenuMSG() override;

    /// The filter texts of the three lists for a login (its quotes doubled).
    static Filter novasFilter(const QString &login);
    static Filter enviadasFilter(const QString &login);
    static Filter recebidasFilter(const QString &login);

    void TimerNTimer();
    void TimerETimer();
    void TimerRTimer();
    void DBNovasDblClick();
    void DBEnviadasDblClick();
    void DBRecebidasDblClick();
    /// Enter opens the current message; other keys are not handled.
    bool DBNovasKeyPress(QKeyEvent *e);
    bool DBEnviadasKeyPress(QKeyEvent *e);
    bool DBRecebidasKeyPress(QKeyEvent *e);

protected:
    void FormActivate() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent *e) override;

private:
    enum class Tab { Novas, Enviadas, Recebidas };
    void loadList(QTimer *timer, Table &list, const Filter &filter);
    void openMessage(Tab tab);

    QString m_login;

    std::unique_ptr<Table> TbMenuMSGN, TbMenuMSGE, TbMenuMSGR;
    QTabWidget *PgMSG = nullptr;
    controls::DBGrid *DBNovas = nullptr;
    controls::DBGrid *DBEnviadas = nullptr;
    controls::DBGrid *DBRecebidas = nullptr;
    QTimer *TimerN = nullptr;
    QTimer *TimerE = nullptr;
    QTimer *TimerR = nullptr;
    controls::DataSource *DsMenuMSGN = nullptr;
    controls::DataSource *DsMenuMSGE = nullptr;
    controls::DataSource *DsMenuMSGR = nullptr;
};

} // namespace caldrin::messages
