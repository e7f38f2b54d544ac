// The composing screen: one new internal message (Tb_MSG), either a fresh one opened from the
// main window or an answer prepared by the reading screen.
#pragma once

#include "shell/Screen.h"

#include <QString>

#include <memory>

class QLabel;
class QPushButton;

namespace caldrin {
class Table;
} // namespace caldrin

namespace caldrin::controls {
class DataSource;
class DBEdit;
class DBMemo;
class DBLookupComboBox;
} // namespace caldrin::controls

namespace caldrin::messages {

class TFrmEnviarMSG : public shell::Screen
{
    Q_OBJECT
public:
    enum class Mode {
        New,   // on the data module's TbMSG
        Answer // on a table object of its own, so nothing else can store it unfinished
    };

    explicit TFrmEnviarMSG(Mode mode = Mode::New, QWidget *parent = nullptr);
    ~TFrmEnviarMSG() override;

    /// A new message: opens TbUsu, appends on TbMSG, writes DATA (today) and DE (the operator).
    void prepareNew();
    /// An answer: caption, heading and send button of the reply; the recipient edit in place of
    /// the disabled list; DATA today, ASSUNTO "Resp.: " + `subject` (cut to the column's
    /// width), DE the operator, PARA `sender`.
    void prepareAnswer(const QString &subject, const QString &sender);
    /// Shows the screen without blocking `owner` (an application-modal screen stays usable).
    void showBeside(QWidget *owner);

    Mode mode() const { return m_mode; }
    /// The table object the message is written through.
    Table &message() { return *m_msg; }

    void BdcEnviarClick();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    QString recipient() const;
    bool isOperator(const QString &login) const;
    void dropDownRecipients();

    Mode m_mode;
    std::unique_ptr<Table> m_ownMsg; // answers only
    Table *m_msg = nullptr;
    controls::DataSource *DsMSG = nullptr;
    controls::DataSource *DsUsu = nullptr;

    QLabel *LblTitulo1 = nullptr;
    QLabel *LblTitulo2 = nullptr;
    controls::DBEdit *TxtDataEnvioMSG = nullptr;
    controls::DBEdit *TxtDeEnvioMSG = nullptr;
    controls::DBLookupComboBox *TxtLocParaEnvioMSG = nullptr;
    controls::DBEdit *TxtAssuntoEnvioMSG = nullptr;
    controls::DBMemo *TxtMSGEnvioMSG = nullptr;
    QPushButton *BdcEnviar = nullptr;
    controls::DBEdit *TxtParaEnvioMSG = nullptr;
};

/// The main window's Enviar: a pre-filled new message on a fresh composing screen.
TFrmEnviarMSG *newMessageScreen();

} // namespace caldrin::messages
