/*
 * Takes one table object through a cycle of opening, editing, storing or removing, and closing,
 * while the enabled controls follow the cycle. A derived screen constructs this base, adds its
 * fields to fieldsLayout() and then calls configure(), since the button handlers read m_params.
 * Novo and Alterar both open the table on a blank record, and in Changing a choice in the locate
 * list switches to editing a stored one. Salvar, Excluir and Cancelar end by closing the table and
 * returning to Idle, unless a check, an answer or an exception stops them earlier. The edits and
 * the locate list share one data source, so moving the table moves both.
 */
#include "shell/RegistrationScreen.h"

#include "controls/DataSource.h"
#include "controls/Edits.h"
#include "controls/Lists.h"
#include "data/DataError.h"
#include "data/Table.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace caldrin::shell {

using platform::Icon;

namespace {

const QString nothingChosenMessage =
    QStringLiteral("Não existe cadastro selecionado para ser excluido...\r"
                   "Volte e selecione o cadastro que deseja exluir...");
const QString cancelQuestion =
    QStringLiteral("A T E N Ç Ã O ! ! !\rRealmente deseja cancelar esta ação???");

struct ButtonDef
{
    const char *name;
    const char *caption;
};
// The array order is the order on the panel. The names are the keys that button() looks up, so a
// name changed here alone makes button() return null, which enterState() would then dereference.
constexpr ButtonDef buttonDefs[] = {
    {"BdcNovo", "&Novo"},       {"BdcSalvar", "&Salvar"},     {"BdcAlterar", "&Alterar"},
    {"BdcExcluir", "&Excluir"}, {"BdcCancelar", "&Cancelar"},
};

} // namespace

// The flags are positional, in the order novo, salvar, alterar, excluir, cancelar, locate, extras.
// Entering, for example, leaves Salvar, Cancelar and the extras enabled; Changing adds Excluir and
// the locate list to these, because only there can a stored record be chosen.
RegistrationScreen::Enabled RegistrationScreen::enabledFor(State state)
{
    switch (state) {
    case State::Idle:
        return {true, false, true, false, false, false, false};
    case State::Entering:
        return {false, true, false, false, true, false, true};
    case State::Changing:
        return {false, true, false, true, true, true, true};
    }
    return {true, false, true, false, false, false, false};
}

// The table is held by reference and the data source points to it as well, so it must outlive the
// screen.
RegistrationScreen::RegistrationScreen(Table &table, const Names &names, QWidget *parent)
    : Screen(parent), m_table(table)
{
    setObjectName(names.objectName);
    setWindowTitle(names.caption);
    setEscCloses(true);
    setCentered(true);

    m_ds = new controls::DataSource(&m_table, this);
    m_ds->setObjectName(names.dataSource);

    auto *outer = new QVBoxLayout(this);

    auto *buttons = new QFrame(this);
    buttons->setObjectName("PnBDCUsu");
    buttons->setFrameShape(QFrame::StyledPanel);
    auto *buttonRow = new QHBoxLayout(buttons);
    for (const ButtonDef &def : buttonDefs) {
        auto *b = new QPushButton(QString::fromUtf8(def.caption), buttons);
        b->setObjectName(def.name);
        b->setAutoDefault(false);
        buttonRow->addWidget(b);
    }
    outer->addWidget(buttons);

    auto *locatePanel = new QFrame(this);
    locatePanel->setObjectName("PNLocUsu");
    locatePanel->setFrameShape(QFrame::StyledPanel);
    auto *locateRow = new QHBoxLayout(locatePanel);
    auto *locateLabel = new QLabel(names.locateLabel, locatePanel);
    m_locate = new controls::DBLookupComboBox(locatePanel);
    m_locate->setObjectName(names.locateList);
    // The list reads the same data source as the edits, so choosing a row changes the record they
    // show. Key and shown column are the same.
    m_locate->setListSource(m_ds);
    m_locate->setListField(names.keyColumn);
    m_locate->setKeyField(names.keyColumn);
    m_locate->setMinimumWidth(300);
    // A list of a few rows, scrolled, rather than one as tall as the desktop with every record.
    m_locate->setStyleSheet("QComboBox { combobox-popup: 0; }");
    locateLabel->setBuddy(m_locate);
    locateRow->addWidget(locateLabel);
    locateRow->addWidget(m_locate, 1);
    outer->addWidget(locatePanel);

    m_fields = new QVBoxLayout;
    outer->addLayout(m_fields, 1);

    // Connecting through on() means that whatever a handler throws ends in the default error box;
    // BdcSalvarClick relies on this when it rethrows.
    on(button("BdcNovo"), &QPushButton::clicked, &RegistrationScreen::BdcNovoClick);
    on(button("BdcSalvar"), &QPushButton::clicked, &RegistrationScreen::BdcSalvarClick);
    on(button("BdcAlterar"), &QPushButton::clicked, &RegistrationScreen::BdcAlterarClick);
    on(button("BdcExcluir"), &QPushButton::clicked, &RegistrationScreen::BdcExcluirClick);
    on(button("BdcCancelar"), &QPushButton::clicked, &RegistrationScreen::BdcCancelarClick);
    on(m_locate, &controls::DBLookupComboBox::chosen, &RegistrationScreen::recordChosen);
}

// The parameters are stored first because enterState() walks m_params.extras, whose pointers must
// not be null.
void RegistrationScreen::configure(Params params)
{
    m_params = std::move(params);
    enterState(State::Idle);
}

// Searches the whole widget tree under the screen, so a field must not reuse a button's object
// name on another push button. Returns null for an unknown name.
QPushButton *RegistrationScreen::button(const char *name) const
{
    return findChild<QPushButton *>(name);
}

void RegistrationScreen::enterState(State state)
{
    m_state = state;
    const Enabled e = enabledFor(state);
    button("BdcNovo")->setEnabled(e.novo);
    button("BdcSalvar")->setEnabled(e.salvar);
    button("BdcAlterar")->setEnabled(e.alterar);
    button("BdcExcluir")->setEnabled(e.excluir);
    button("BdcCancelar")->setEnabled(e.cancelar);
    m_locate->setEnabled(e.locate);
    for (QWidget *w : m_params.extras)
        w->setEnabled(e.extras);
    // Comes after the enabled flags are set, as a disabled list could not take the focus.
    if (state == State::Changing)
        dropDownLocate();
}

void RegistrationScreen::setColumnMask(const char *column, const char *mask)
{
    m_table.setEditMask(column, mask);
    emit m_ds->fieldChanged(QString::fromUtf8(column));
}

void RegistrationScreen::dropDownLocate()
{
    m_locate->setFocus(Qt::OtherFocusReason);
    m_locate->showPopup();
}

void RegistrationScreen::openOnNewRecord()
{
    // Between open and append the edits would show the first stored record, which nobody sees
    // (both happen before the screen is drawn again) and which a lookup table object reads
    // every row to find: the controls show only the blank record.
    const controls::DataSourceHold held(m_ds);
    m_table.open();
    m_table.append();
}

// The starting values are written after the append so that they land in the new record. The state
// changes last: if opening the table throws, the screen stays in Idle.
void RegistrationScreen::BdcNovoClick()
{
    openOnNewRecord();
    writeNovoValues();
    focusShowingPage(m_params.novoFocus);
    enterState(State::Entering);
}

// Stops at the first required control whose text is empty, then asks prepareSave(), and only then
// posts. The focus goes to failureFocus, whichever control was empty.
void RegistrationScreen::BdcSalvarClick()
{
    for (QWidget *w : m_params.required) {
        if (shownText(w).isEmpty()) {
            platform::msg(m_params.insufficientMessage, Icon::Information);
            focusShowingPage(m_params.failureFocus);
            return;
        }
    }
    if (!prepareSave())
        return;
    // After a refusal the table stays open and the state is unchanged, so the operator can correct
    // the fields and press Salvar again. Exceptions other than DataError skip
    // explainRefusedSave().
    try {
        m_table.post();
    } catch (const DataError &e) {
        if (!explainRefusedSave(e))
            throw;
        return;
    }
    platform::msg(m_params.successMessage, Icon::Warning);
    m_table.close();
    enterState(State::Idle);
}

void RegistrationScreen::BdcAlterarClick()
{
    openOnNewRecord(); // the blank record shown until a record is chosen
    enterState(State::Changing);
}

void RegistrationScreen::recordChosen()
{
    // The lookup list only moves the table object; changing the chosen record is our step.
    if (m_state == State::Changing && m_table.active())
        m_table.edit();
}

// An empty chosenEdit stands for "nothing chosen", which works because Alterar starts on a blank
// record. If a screen leaves chosenEdit null, shownText() returns an empty text and the deletion
// stops here.
void RegistrationScreen::BdcExcluirClick()
{
    if (shownText(m_params.chosenEdit).isEmpty()) {
        platform::msg(nothingChosenMessage, Icon::Information);
        dropDownLocate();
        return;
    }
    if (!mayDelete())
        return;
    // Any answer but Yes leaves the record, the table and the Changing state as they were.
    if (platform::msg(m_params.deleteQuestion, Icon::Question, platform::Yes | platform::No) !=
        platform::Yes)
        return;
    m_table.remove();
    platform::msg(m_params.deletedMessage, Icon::Information);
    m_table.close();
    enterState(State::Idle);
}

// Serves Entering and Changing alike. The pending change is dropped before the table closes, and
// any answer but Yes changes nothing.
void RegistrationScreen::BdcCancelarClick()
{
    if (platform::msg(cancelQuestion, Icon::Question, platform::Yes | platform::No) !=
        platform::Yes)
        return;
    m_table.cancel();
    m_table.close();
    enterState(State::Idle);
}

// Called from Screen::closeEvent(), so closing with Esc discards the entry without the question
// that Cancelar asks.
void RegistrationScreen::FormClose()
{
    // Whatever was typed and not stored goes with the table object.
    m_table.close();
}

// The two edit types of the controls library are tested before QLineEdit, so they answer with
// their own text even if they are line edits too. Null or an unhandled type gives an empty text,
// which Salvar counts as missing.
QString RegistrationScreen::shownText(QWidget *control)
{
    if (auto *e = qobject_cast<controls::DBEdit *>(control))
        return e->fieldText();
    if (auto *m = qobject_cast<controls::MaskEdit *>(control))
        return m->maskedText();
    if (auto *l = qobject_cast<QLineEdit *>(control))
        return l->text();
    if (auto *c = qobject_cast<QComboBox *>(control))
        return c->currentText();
    if (auto *p = qobject_cast<QPlainTextEdit *>(control))
        return p->toPlainText();
    return {};
}

QLabel *RegistrationScreen::addLabelled(QGridLayout *grid, int row, int column,
                                        const QString &label, QWidget *control, int span)
{
    auto *l = new QLabel(label);
    l->setBuddy(control);
    // Beside a memo the label stands at the top of the text, not halfway down it.
    if (qobject_cast<QPlainTextEdit *>(control))
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(l, row, column);
    // The control starts one column after the label and covers `span` columns: column 0 with span
    // 3 puts the label in 0 and the control in 1 to 3.
    grid->addWidget(control, row, column + 1, 1, span);
    return l;
}

// The drawn number is an index into the string, so 0 gives "1" and 9 gives "0". The result is text
// and may begin with a zero; a count of zero or less gives an empty string.
QString RegistrationScreen::drawDigits(int count)
{
    static const QString digits = QStringLiteral("1234567890");
    QString s;
    for (int i = 0; i < count; ++i)
        s += digits.at(static_cast<int>(platform::services().random->uniform(10)));
    return s;
}

// The edit is created as a child of the screen but not placed; the caller must put it into a
// layout.
controls::DBEdit *RegistrationScreen::boundEdit(const char *name, const char *column,
                                                controls::CharCase c)
{
    auto *e = new controls::DBEdit(this);
    e->setObjectName(name);
    e->setDataSource(dataSource());
    e->setDataField(column);
    e->setCharCase(c);
    return e;
}

controls::DBMemo *RegistrationScreen::addObservationMemo(QGridLayout *grid, int row,
                                                         const char *name)
{
    auto *memo = new controls::DBMemo(this);
    memo->setObjectName(name);
    memo->setDataSource(dataSource());
    memo->setDataField("OBS");
    memo->setCharCase(controls::CharCase::Upper);
    addLabelled(grid, row, 0, "Observações", memo, 3);
    return memo;
}

// Builds the group without adding it to a layout or connecting the generator button: both are left
// to the caller, who gets the pointers back. The code column varies by screen, while the password
// column is fixed as "Senha".
RegistrationScreen::CodePassword RegistrationScreen::addCodePasswordGroup(QWidget *parent,
                                                                          const char *codeEdit,
                                                                          const char *codeColumn,
                                                                          const char *passwordEdit)
{
    auto *group = new QGroupBox("Código/Senha", parent);
    auto *grid = new QGridLayout(group);
    // Shown, never typed into: only the generator writes them.
    auto *code = boundEdit(codeEdit, codeColumn, controls::CharCase::Upper);
    code->setEnabled(false);
    addLabelled(grid, 0, 0, "Código", code);
    auto *password = boundEdit(passwordEdit, "Senha", controls::CharCase::Upper);
    password->setEnabled(false);
    addLabelled(grid, 1, 0, "Senha", password);
    auto *generator = new QPushButton("&Gerar Código/Senha", group);
    generator->setObjectName("BdcGerarCodSen");
    generator->setAutoDefault(false);
    grid->addWidget(generator, 2, 0, 1, 2);
    return {group, code, password, generator};
}

} // namespace caldrin::shell
