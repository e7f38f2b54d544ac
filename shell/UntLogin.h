// The login window: the operator picks a login, types the password and gets the main window.
#pragma once

#include "shell/Screen.h"

#include <QPointer>

class QLineEdit;
class QPushButton;
class QFrame;

namespace caldrin::controls {
class DataSource;
class DBEdit;
class DBLookupComboBox;
class MaskEdit;
} // namespace caldrin::controls

namespace caldrin::shell {

class TFrmLogin : public Screen
{
    Q_OBJECT
public:
    TFrmLogin();

    void BdcEntrarClick();
    void BdcCancelarClick();

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;
    void closeEvent(QCloseEvent *e) override;

private:
    QFrame *PnLogin = nullptr;
    controls::DataSource *DsUsoLogin = nullptr;
    controls::DBLookupComboBox *TxtLocUsoLogin = nullptr;
    controls::DBEdit *TxtDepto = nullptr;
    controls::DBEdit *TxtNome = nullptr;
    controls::MaskEdit *EdSenha = nullptr;
    controls::DBEdit *TxtAcesso = nullptr;
    QPushButton *BdcEntrar = nullptr;
    QPushButton *BdcCancelar = nullptr;
};

/// The login window of the moment (cleared when it closes).
extern QPointer<TFrmLogin> FrmLogin;

/// Creates a fresh login window and shows it modally.
TFrmLogin *showFreshLogin();

} // namespace caldrin::shell
