// The operator-account screen: the registration pattern on TbUsu, with the password
// confirmation and the refusal to delete the logged operator's own account.
#pragma once

#include "shell/RegistrationScreen.h"

namespace caldrin::controls {
class DBComboBox;
} // namespace caldrin::controls

namespace caldrin::admin {

class TFrmUsuario : public shell::RegistrationScreen
{
    Q_OBJECT
public:
    explicit TFrmUsuario(QWidget *parent = nullptr);

protected:
    bool prepareSave() override;
    bool mayDelete() override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    controls::DBEdit *boundEdit(const char *name, const char *column);

    controls::DBEdit *TxtCodUsu, *TxtNomUsu, *TxtLogin, *TxtDep, *TxtSenha, *TxtConf;
    controls::DBComboBox *TxtAcesso;
};

} // namespace caldrin::admin
