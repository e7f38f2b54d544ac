// The reading screen: shows the current record of the data module's TbMSG, which the mailbox
// positioned on the chosen message, and for a received message offers the answer.
#pragma once

#include "shell/Screen.h"

#include <QPointer>

class QLabel;
class QPushButton;

namespace caldrin {
class Table;
} // namespace caldrin

namespace caldrin::controls {
class DataSource;
class DBEdit;
class DBMemo;
} // namespace caldrin::controls

namespace caldrin::messages {

class TFrmLerMSG : public shell::Screen
{
    Q_OBJECT
public:
    explicit TFrmLerMSG(QWidget *parent = nullptr);

    /// Answering mode: "&Responder" in place of "&Fechar". `answered` is the table object
    /// whose current record is the message answered; `mailbox` the screen the answer is shown
    /// beside.
    void setAnswering(Table *answered, QWidget *mailbox);

    void BdcFecharClick();
    void BdcResponderClick();

protected:
    void FormShow() override;

private:
    controls::DataSource *DsMSG = nullptr;

    QLabel *LblTitulo1 = nullptr;
    QLabel *LblTitulo2 = nullptr;
    controls::DBEdit *TxtDataRespMSG = nullptr;
    controls::DBEdit *TxtDeRespMSG = nullptr;
    controls::DBEdit *TxtParaRespMSG = nullptr;
    controls::DBEdit *TxtAssuntoRespMSG = nullptr;
    controls::DBMemo *TxtMSGRespMSG = nullptr;
    QPushButton *BdcFechar = nullptr;
    QPushButton *BdcResponder = nullptr;

    Table *m_answered = nullptr;
    QPointer<QWidget> m_mailbox;
};

} // namespace caldrin::messages
