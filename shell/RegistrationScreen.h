// The registration screen pattern shared by the bank, client, employee and operator-account
// screens: a panel of five buttons above a locate list, three states that decide which
// controls are enabled, and the steps and messages of Novo, Salvar, Alterar, Excluir and
// Cancelar. A screen builds its fields, then hands its parameters to configure().
#pragma once

#include "controls/CharCase.h"
#include "shell/Screen.h"

#include <QString>

#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace caldrin {
class DataError;
class Table;
} // namespace caldrin

namespace caldrin::controls {
class DataSource;
class DBEdit;
class DBMemo;
class DBLookupComboBox;
} // namespace caldrin::controls

namespace caldrin::shell {

// Edit masks the registration screens put on their table objects' column objects.
// The CPF and CNPJ masks are the document rules' own (data/DocumentRules.h).
inline const char *const dateMask = "!##\\/##\\/##;1;_";

class RegistrationScreen : public Screen
{
    Q_OBJECT
public:
    enum class State { Idle, Entering, Changing };

    /// What is enabled in each state: the one source of the enabled flags.
    struct Enabled
    {
        bool novo, salvar, alterar, excluir, cancelar, locate, extras;
    };
    static Enabled enabledFor(State state);

    State state() const { return m_state; }

public slots:
    void BdcNovoClick();
    void BdcSalvarClick();
    void BdcAlterarClick();
    void BdcExcluirClick();
    void BdcCancelarClick();

protected:
    /// Names fixed by the screen before its fields are built.
    struct Names
    {
        QString objectName;  // "FrmCadBancos"
        QString caption;     // window title
        QString dataSource;  // "DsCadBanco"
        QString locateList;  // "TxtLocBanco"
        QString locateLabel; // "Localizar Banco:"
        QString keyColumn;   // locate list's key and shown column
    };

    /// The pattern's parameters, in the screen's own terms.
    struct Params
    {
        QWidget *novoFocus = nullptr;
        std::vector<QWidget *> required; // tested in order by Salvar
        QWidget *failureFocus = nullptr;
        QString successMessage;
        QWidget *chosenEdit = nullptr; // empty text: nothing chosen yet (Excluir)
        std::vector<QWidget *> extras; // enabled with the editing buttons
        QString insufficientMessage =
            QStringLiteral("Dados Insuficiente para realizar o cadastro!");
        QString deleteQuestion =
            QStringLiteral("A T E N Ç Ã O...\rDeseja realmente excluir este registro?");
        QString deletedMessage = QStringLiteral("Registro excluido com sucesso...");
    };

    RegistrationScreen(Table &table, const Names &names, QWidget *parent = nullptr);

    /// Called once the fields exist; enters the idle state.
    void configure(Params params);

    Table &table() { return m_table; }
    controls::DataSource *dataSource() { return m_ds; }
    controls::DBLookupComboBox *locateList() { return m_locate; }
    /// Where the screen puts its fields, below the two panels.
    QVBoxLayout *fieldsLayout() { return m_fields; }
    QPushButton *button(const char *name) const;

    // Screen-specific steps; the defaults add nothing.
    /// Novo step 2: the values a new record starts with.
    virtual void writeNovoValues() {}
    /// After the required texts passed, before the post; false stops Salvar.
    virtual bool prepareSave() { return true; }
    /// Salvar's post refused by the database: true when the screen told the operator in its
    /// own words (the change stays pending); false leaves the error to the default error box.
    virtual bool explainRefusedSave(const DataError &) { return false; }
    /// After a record is known to be chosen, before the confirmation; false stops Excluir.
    virtual bool mayDelete() { return true; }

    void FormClose() override;

    /// Gives a column object of the table object a new edit mask and has the bound controls
    /// show the column again, so the mask is in force for the next key typed.
    void setColumnMask(const char *column, const char *mask);
    /// Drops the locate list down and gives it the focus.
    void dropDownLocate();
    /// The text a control shows (masked edits with their literals).
    static QString shownText(QWidget *control);
    /// A label with `control` as its buddy, put into a grid with the control beside it.
    static QLabel *addLabelled(QGridLayout *grid, int row, int column, const QString &label,
                               QWidget *control, int span = 1);

    /// A bound edit over this screen's table object.
    controls::DBEdit *boundEdit(const char *name, const char *column, controls::CharCase c);
    /// The upper-case "Observações" memo over the OBS column, put into the grid.
    controls::DBMemo *addObservationMemo(QGridLayout *grid, int row, const char *name);
    /// The "Código/Senha" group of the client and employee screens: the code and password
    /// edits that only the generator writes, and the generator button.
    struct CodePassword
    {
        QWidget *group;
        controls::DBEdit *code, *password;
        QPushButton *generator;
    };
    CodePassword addCodePasswordGroup(QWidget *parent, const char *codeEdit, const char *codeColumn,
                                      const char *passwordEdit);

    /// `count` digits, each drawn uniformly from "1234567890" by the platform's random source.
    static QString drawDigits(int count);

private:
    /// Opens the table object straight onto a new, blank record.
    void openOnNewRecord();
    void enterState(State state);
    void recordChosen();

    Table &m_table;
    controls::DataSource *m_ds = nullptr;
    controls::DBLookupComboBox *m_locate = nullptr;
    QVBoxLayout *m_fields = nullptr;
    Params m_params;
    State m_state = State::Idle;
};

} // namespace caldrin::shell
