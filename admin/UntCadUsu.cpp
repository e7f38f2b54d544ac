#include "admin/UntCadUsu.h"

#include "controls/Edits.h"
#include "controls/Lists.h"
#include "data/Field.h"
#include "data/UntModuloDados.h"
#include "platform/Platform.h"
#include "shell/Identity.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace caldrin::admin {

using controls::CharCase;
using platform::Icon;

namespace {

const QString mismatchMessage =
    QStringLiteral("A senha do usuário não confere\rVolte e rediguite as senhas");
const QString ownAccountMessage = QStringLiteral(
    "Este usuário não pode ser excluído neste momento,\r"
    "porque se encontra logado no sistema!!!\r"
    "Volte e entre com outra conta do nível administrador para poder executar esta ação...");

/// Password edits show every character as "*".
class StarEchoStyle : public QProxyStyle
{
public:
    // Only the password character is answered here, as the character code Qt expects; other hints
    // go to the base style, so the edits otherwise keep their look.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// The edit is owned by the form and bound to one column of the screen's data source. Upper case is
// set for every edit made here, the password edits included, so a change would affect what
// operators can type as a password.
controls::DBEdit *TFrmUsuario::boundEdit(const char *name, const char *column)
{
    auto *e = new controls::DBEdit(this);
    e->setObjectName(name);
    e->setDataSource(dataSource());
    e->setDataField(column);
    e->setCharCase(CharCase::Upper);
    return e;
}

TFrmUsuario::TFrmUsuario(QWidget *parent)
    : RegistrationScreen(ModuloDados()->TbUsu,
                         {"FrmUsuario", "CALDRIN - Cadastro de Usuário", "DSUsuario", "TxtLocUsu",
                          "Localizar Usuário:", "Nome"},
                         parent)
{
    auto *grid = new QGridLayout;
    fieldsLayout()->addLayout(grid);

    TxtCodUsu = boundEdit("TxtCodUsu", "IdUsuario");
    TxtCodUsu->setEnabled(false);
    addLabelled(grid, 0, 0, "Código", TxtCodUsu);
    TxtNomUsu = boundEdit("TxtNomUsu", "Nome");
    addLabelled(grid, 1, 0, "Nome", TxtNomUsu, 3);
    TxtLogin = boundEdit("TxtLogin", "Login");
    addLabelled(grid, 2, 0, "Login", TxtLogin);
    TxtDep = boundEdit("TxtDep", "Departamento");
    addLabelled(grid, 2, 2, "Depto.", TxtDep);

    auto *stars = new StarEchoStyle;
    // QWidget::setStyle does not take ownership, so the form must own the style that both password
    // edits share.
    stars->setParent(this);
    TxtSenha = boundEdit("TxtSenha", "Senha");
    TxtConf = boundEdit("TxtConf", "ConfSenha");
    for (controls::DBEdit *e : {TxtSenha, TxtConf}) {
        e->setEchoMode(QLineEdit::Password);
        e->setStyle(stars);
        e->setMaxChars(10);
        // A stored password shows as the stand-in; the first key replaces it (below).
        e->installEventFilter(this);
    }
    addLabelled(grid, 3, 0, "Senha", TxtSenha);
    addLabelled(grid, 3, 2, "Confirma", TxtConf);

    TxtAcesso = new controls::DBComboBox(this);
    TxtAcesso->setObjectName("TxtAcesso");
    TxtAcesso->setEditable(true);
    TxtAcesso->addItems({"AVANÇADO", "MÉDIO", "BÁSICO"});
    TxtAcesso->setCharCase(CharCase::Upper);
    TxtAcesso->setDataSource(dataSource());
    TxtAcesso->setDataField("Acesso");
    addLabelled(grid, 4, 0, "Acesso", TxtAcesso);

    // Fields first, then the button panel, then the locate list.
    QWidget *order[] = {TxtNomUsu,
                        TxtLogin,
                        TxtDep,
                        TxtSenha,
                        TxtConf,
                        TxtAcesso,
                        button("BdcNovo"),
                        button("BdcSalvar"),
                        button("BdcAlterar"),
                        button("BdcExcluir"),
                        button("BdcCancelar"),
                        locateList()};
    // Starts at 1 because each step links a widget to the one before it.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    setEnterMovesFocus({TxtCodUsu, TxtNomUsu, TxtLogin, TxtDep, TxtSenha, TxtConf, TxtAcesso});

    Params p;
    p.novoFocus = TxtNomUsu;
    // TxtConf is not listed: with TxtSenha required, an empty confirmation differs from it and is
    // refused by prepareSave.
    p.required = {TxtNomUsu, TxtLogin, TxtSenha, TxtDep, TxtAcesso};
    p.failureFocus = TxtNomUsu;
    p.insufficientMessage = QStringLiteral(
        "Dados insuficiente para salvar o cadastro...\rVolte e preencha os campos pendentes...");
    p.successMessage = QStringLiteral("Usuário cadastrado com sucesso...");
    p.chosenEdit = TxtCodUsu;
    p.deleteQuestion = QStringLiteral("A T E N Ç Ã O...\rDeseja realmente excluir o cadastro?");
    p.deletedMessage = QStringLiteral("Usuário excluido com sucesso...");
    configure(std::move(p));
}

bool TFrmUsuario::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && (watched == TxtSenha || watched == TxtConf)) {
        auto *edit = static_cast<controls::DBEdit *>(watched);
        auto *key = static_cast<QKeyEvent *>(e);
        const bool erases = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
        const bool types = (!key->text().isEmpty() && key->text().at(0).isPrint() &&
                            !(key->modifiers() & Qt::ControlModifier)) ||
                           key->matches(QKeySequence::Paste);
        if ((erases || types) && edit->text() == QString::fromUtf8(Field::secretStandIn) &&
            edit->link()->edit()) {
            // Typing into the stand-in starts a new password instead of extending it.
            edit->clear();
            // Flags the emptied text as a change. This matters for an erasing key, which is
            // swallowed just below and so never reaches the edit.
            edit->link()->setModified(true);
            if (erases)
                return true;
        }
    }
    return RegistrationScreen::eventFilter(watched, e);
}

bool TFrmUsuario::prepareSave()
{
    // Compared as shown: a stored password and its confirmation both show the stand-in.
    if (TxtSenha->fieldText() != TxtConf->fieldText()) {
        platform::msg(mismatchMessage, Icon::Information);
        TxtSenha->setFocus(Qt::OtherFocusReason);
        // An existing account keeps its stored password until both edits are typed again
        // alike, so moving to another account cannot store it without one.
        const std::string kept =
            table().state() == TableState::Edit ? Field::secretStandIn : std::string();
        table().setText("Senha", kept);
        table().setText("ConfSenha", kept);
        // The edits are cleared after the table is written, so they end up blank even if writing a
        // column refreshes the edit bound to it.
        TxtSenha->clear();
        TxtConf->clear();
        return false;
    }
    return true;
}

// The account is recognised by its login text, compared exactly, and not by its code.
bool TFrmUsuario::mayDelete()
{
    // What the login edit shows now, not what the account stored.
    if (TxtLogin->fieldText() == shell::identity().login) {
        platform::msg(ownAccountMessage, Icon::Information);
        dropDownLocate();
        return false;
    }
    return true;
}

} // namespace caldrin::admin
