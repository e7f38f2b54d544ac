#include "restrictions/RestrictionLocator.h"

#include "controls/Boxes.h"
#include "controls/DBGrid.h"
#include "controls/DataSource.h"
#include "controls/Edits.h"
#include "data/Filter.h"
#include "data/TextRules.h"
#include "platform/Platform.h"
#include "restrictions/RestrictionRecordScreen.h"
#include "shell/DocumentCheck.h"
#include "shell/Identity.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>

namespace caldrin::restrictions {

namespace {

const char *const msgCpfIncompleto = "CPF incompleto!\rDigite os 11 números do CPF.";
const char *const msgNumeroInvalidoCadastrado =
    "A T E N Ç Ã O...\rEste %1 não é válido, mas está cadastrado para o cliente mostrado.\r"
    "Seus registros podem ser descontinuados (Excluir); novos registros não podem ser "
    "cadastrados.";

} // namespace

void NumberEdit::empty()
{
    clearMasked();
    m_typed = false;
}

void NumberEdit::keyPressEvent(QKeyEvent *e)
{
    if (!e->text().isEmpty() || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        m_typed = true;
    controls::MaskEdit::keyPressEvent(e);
}

void NumberEdit::focusInEvent(QFocusEvent *e)
{
    controls::MaskEdit::focusInEvent(e);
    // Typing goes on at the first unfilled position (the start of an empty edit).
    if (hasSelectedText())
        return;
    const EditMask mask(editMask().toStdString());
    const std::u32string text = maskedText().toStdU32String();
    int pos = 0;
    for (int i = 0; i < mask.length() && i < static_cast<int>(text.size()); ++i) {
        if (!mask.isLiteral(i) && text[i] == U' ') {
            pos = i;
            break;
        }
    }
    setCursorPosition(pos);
}

RestrictionLocator::RestrictionLocator(const LocatorMember &member, QWidget *parent)
    : shell::Screen(parent), m_member(member)
{
    setObjectName(member.screen);
    setWindowTitle(QString::fromUtf8(member.caption));
    setEscCloses(true);
    setWidthFitsCaption(true); // the registry's long name, read whole
    setCentered(true);

    m_ds = new controls::DataSource(&ModuloDados()->TbCadResFiltro, this);
    m_ds->setObjectName("DsCadResFiltro");

    auto *top = new QVBoxLayout(this);
    auto *label1 = new QLabel(QString::fromUtf8("Escolha o documento na opção abaixo e digite seu "
                                                "número. Após clique em \"Cadastrar\"."),
                              this);
    label1->setObjectName("Label1");
    label1->setAlignment(Qt::AlignCenter);
    label1->setWordWrap(true);
    label1->setStyleSheet("color: blue;");
    top->addWidget(label1);

    auto *group = new QGroupBox("Documento", this);
    group->setObjectName("GroupBox");
    auto *gl = new QHBoxLayout(group);
    m_rbCnpj = new QRadioButton("CGC/CNPJ", group);
    m_rbCnpj->setObjectName(member.rbCnpj);
    m_rbCpf = new QRadioButton("CPF", group);
    m_rbCpf->setObjectName(member.rbCpf);
    gl->addWidget(m_rbCnpj);
    gl->addWidget(m_rbCpf);
    top->addWidget(group);

    auto *fields = new QGridLayout;
    auto *numberLabel = new QLabel(QString::fromUtf8("Número"), this);
    numberLabel->setObjectName("LblNumero");
    m_editCpf = new NumberEdit(this);
    m_editCpf->setObjectName(member.editCpf);
    m_editCpf->setMaxLength(14); // before the mask: a new limit puts the cursor at the end
    m_editCpf->setEditMask(documents::cpfRequiredMask);
    m_editCnpj = new NumberEdit(this);
    m_editCnpj->setObjectName(member.editCnpj);
    m_editCnpj->setMaxLength(18);
    m_editCnpj->setEditMask(documents::cnpjMask);
    shell::fitCnpjWidth(m_editCnpj);
    m_editCnpj->hide();
    numberLabel->setBuddy(m_editCpf);
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(m_editCpf);
    numbers->addWidget(m_editCnpj);
    fields->addWidget(numberLabel, 0, 0);
    fields->addLayout(numbers, 0, 1);

    m_name = new controls::DBEdit(this);
    m_name->setObjectName("TxtNFantasiaLocCliFiltro");
    m_name->setDataSource(m_ds);
    m_name->setDataField("Razao_Social");
    m_name->setEnabled(false);
    m_name->setStyleSheet("color: red; font-weight: bold;");
    auto *nameLabel = new QLabel("Nome", this);
    nameLabel->setBuddy(m_name);
    fields->addWidget(nameLabel, 1, 0);
    fields->addWidget(m_name, 1, 1);
    top->addLayout(fields);

    auto *buttons = new QHBoxLayout;
    m_limpar = new QPushButton("&Limpar", this);
    m_limpar->setObjectName("BdcLimpar");
    m_excluir = new QPushButton("&Excluir", this);
    m_excluir->setObjectName(member.bdcExcluir);
    m_excluir->setEnabled(false);
    m_cadastrar = new QPushButton("&Cadastrar", this);
    m_cadastrar->setObjectName(member.bdcCadastrar);
    m_cadastrar->setEnabled(false);
    buttons->addWidget(m_limpar);
    buttons->addWidget(m_excluir);
    buttons->addWidget(m_cadastrar);
    top->addLayout(buttons);

    m_grid = new controls::DBGrid(this);
    m_grid->setObjectName("DBGrid");
    m_grid->setDataSource(m_ds);
    m_grid->setColumns({"Razao_Social", "CGC", "CPF"}, {"Nome", "CNPJ", "CPF"});
    m_grid->setCanDelete(false);
    m_grid->horizontalHeader()->hide();
    m_grid->setFixedHeight(0);
    // No row of it is ever seen: it must not make the search read every client.
    m_grid->setShowsOnlyReadRows(true);
    top->addWidget(m_grid);
    top->setSizeConstraint(QLayout::SetFixedSize);

    setEnterMovesFocus({m_rbCnpj, m_rbCpf, m_editCnpj, m_editCpf});
    setTabOrder(m_rbCnpj, m_rbCpf);
    setTabOrder(m_rbCpf, m_editCpf);
    setTabOrder(m_editCpf, m_editCnpj);
    setTabOrder(m_editCnpj, m_limpar);
    setTabOrder(m_limpar, m_excluir);
    setTabOrder(m_excluir, m_cadastrar);

    on(m_rbCpf, &QRadioButton::toggled, [this](bool on) {
        if (on)
            RBCpfClick();
    });
    on(m_rbCnpj, &QRadioButton::toggled, [this](bool on) {
        if (on)
            RBCgcCnpjClick();
    });
    on(m_editCpf, &NumberEdit::left, [this] { TxtNumeroCPFLocCliFiltroExit(); });
    on(m_editCnpj, &NumberEdit::left, [this] { TxtNumeroCGCCNPJLocCliFiltroExit(); });
    on(m_editCpf, &QLineEdit::textChanged, [this] { updateHandOver(); });
    on(m_editCnpj, &QLineEdit::textChanged, [this] { updateHandOver(); });
    on(m_limpar, &QPushButton::clicked, [this] { BdcLimparClick(); });
    on(m_cadastrar, &QPushButton::clicked, [this] { BdcCadastrarClick(); });
    on(m_excluir, &QPushButton::clicked, [this] { BdcExcluirClick(); });
}

void RestrictionLocator::FormActivate()
{
    if (m_activated)
        return;
    m_activated = true;
    Table &parties = ModuloDados()->TbCadResFiltro;
    {
        // The name display shows the empty record only: the first client, in between, would be
        // read with every other client for nothing.
        const controls::DataSourceHold held(m_ds);
        parties.open();
        // An empty record keeps the name display empty until the first search discards it.
        parties.append();
    }
    m_rbCpf->setChecked(true);
}

void RestrictionLocator::FormClose()
{
    m_closing = true;
    ModuloDados()->TbCadResFiltro.close();
}

void RestrictionLocator::RBCpfClick()
{
    if (!m_rbCpf->isChecked())
        return;
    m_editCnpj->empty();
    m_editCnpj->hide();
    m_editCpf->show();
    if (auto *l = findChild<QLabel *>("LblNumero"))
        l->setBuddy(m_editCpf);
    m_grid->setColumnHidden("CGC", true);
    m_grid->setColumnHidden("CPF", false);
    m_editCpf->setFocus();
    updateHandOver();
}

void RestrictionLocator::RBCgcCnpjClick()
{
    if (!m_rbCnpj->isChecked())
        return;
    m_editCpf->empty();
    m_editCpf->hide();
    m_editCnpj->show();
    if (auto *l = findChild<QLabel *>("LblNumero"))
        l->setBuddy(m_editCnpj);
    m_grid->setColumnHidden("CPF", true);
    m_grid->setColumnHidden("CGC", false);
    m_editCnpj->setFocus();
    updateHandOver();
}

void RestrictionLocator::TxtNumeroCPFLocCliFiltroExit()
{
    if (m_closing || !m_editCpf->isVisible())
        return;
    const int digits = digitCount(m_editCpf->maskedText().toStdString());
    if (digits > 0 && digits < 11) {
        // Every digit of the CPF mask is required, whatever was typed or erased before: the
        // edit keeps the focus, no search. An empty edit goes on.
        platform::msg(QString::fromUtf8(msgCpfIncompleto), platform::Icon::Information);
        m_editCpf->setFocus();
        return;
    }
    search(m_editCpf, "CPF", "CPF Válido!");
}

void RestrictionLocator::TxtNumeroCGCCNPJLocCliFiltroExit()
{
    if (m_closing || !m_editCnpj->isVisible())
        return;
    search(m_editCnpj, "CGC", "CGC Válido!");
}

void RestrictionLocator::search(NumberEdit *edit, const char *column, const char *validText)
{
    Table &parties = ModuloDados()->TbCadResFiltro;
    const QString number = edit->maskedText();
    const auto kind = edit == m_editCpf ? documents::Kind::Cpf : documents::Kind::Cnpj;
    const documents::Status status = documents::status(kind, number.toStdString());
    // A client stored with a blank number (digits typed and erased on the client screen) must
    // not be located by an untouched edit: no restriction is registered without a number.
    bool found = false;
    if (status != documents::Status::Blank) {
        // The name display shows where the search ends, not the first client in between.
        const controls::DataSourceHold held(m_ds);
        const bool blankInFront = parties.state() == TableState::Insert && !parties.modified();
        found = parties.locate(column, number.toStdString());
        // Nobody found by the first search: the empty record goes back in front, as the name
        // display shows it, instead of the first client, which would be read with every other
        // for nothing (nothing can be handed over before a search has found someone).
        if (!found && blankInFront)
            parties.append();
    }
    const bool invalid = status == documents::Status::Invalid;
    if (invalid && !found) {
        // A typing slip: refused as an incomplete CPF is, the edit keeps it and the focus.
        shell::refuseInvalidDocument(kind, number);
        m_name->clear();
        edit->setFocus();
        return;
    }
    if (found) {
        m_located = true;
        m_locatedNumber = number;
        m_locatedByCpf = edit == m_editCpf;
        // A client stored with this number before check digits were checked: its records can
        // still be discontinued, but no new record goes against a number nobody holds.
        m_locatedInvalid = invalid;
        m_grid->setFocus();
        platform::msg(invalid ? QString::fromUtf8(msgNumeroInvalidoCadastrado)
                                    .arg(QString::fromUtf8(documents::name(kind)))
                              : QString::fromUtf8(validText),
                      platform::Icon::Information);
        updateHandOver();
        (invalid ? m_excluir : m_cadastrar)->setFocus();
    } else {
        // A partly typed CNPJ is searched with its blanks and normally finds nobody.
        edit->empty();
        // No name is shown for a number that was not found.
        m_name->clear();
        updateHandOver();
    }
}

void RestrictionLocator::BdcLimparClick()
{
    if (!m_member.limparClears)
        return;
    m_editCnpj->empty();
    m_name->clear();
    m_editCpf->empty();
    updateHandOver();
}

bool RestrictionLocator::numberIsLocated() const
{
    if (!m_located)
        return false;
    const bool cpf = m_rbCpf->isChecked();
    if (!cpf && !m_rbCnpj->isChecked())
        return false;
    if (cpf != m_locatedByCpf)
        return false;
    return (cpf ? m_editCpf : m_editCnpj)->maskedText() == m_locatedNumber;
}

void RestrictionLocator::updateHandOver()
{
    // Never hand over a number other than the located party's (a blank one above all).
    const bool on = numberIsLocated();
    m_cadastrar->setEnabled(on && !m_locatedInvalid);
    m_excluir->setEnabled(on);
}

RestrictionRecordScreen *RestrictionLocator::BdcCadastrarClick()
{
    return handOver(false);
}

RestrictionRecordScreen *RestrictionLocator::BdcExcluirClick()
{
    return handOver(true);
}

RestrictionRecordScreen *RestrictionLocator::handOver(bool discontinue)
{
    if (m_closing || !numberIsLocated() || (m_locatedInvalid && !discontinue))
        return nullptr;
    const bool cpf = m_rbCpf->isChecked();
    const QString number = (cpf ? m_editCpf : m_editCnpj)->maskedText();
    const std::string column = cpf ? "CPF" : "CGC";
    Table &party = ModuloDados()->TbCadResFiltro;

    RestrictionRecordScreen *screen = createRecordScreen(m_member.registry);
    // Opened from a modal screen (the consultation's tele-bloqueio key), the record screen
    // would be blocked by that screen until it closes: it is made that screen's transient
    // window, which Qt lets through, without tying its lifetime to it.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != this && w != screen && w->isVisible() && w->isModal() && w->windowHandle()) {
            screen->winId();
            screen->windowHandle()->setTransientParent(w->windowHandle());
            break;
        }
    }
    screen->showModeless();
    const RecordMember &rm = screen->member();
    Table &records = screen->table();
    const QString name = QString::fromStdString(party.text("Razao_Social"));
    if (!discontinue) {
        screen->setWindowTitle(QString::fromUtf8(rm.newCaption));
        screen->descontinuarBox()->hide();
        screen->NovoClick();
        screen->nameEdit()->setText(name);
        records.setText(column, number.toStdString());
        records.setValue("Codigo_Cliente", party.value("Codigo_Cliente"));
        records.setText("Usuario", shell::identity().login.toStdString());
        records.setValue("DtCad", party.value("Data_Cad"));
    } else {
        screen->setWindowTitle(QString::fromUtf8(rm.discontinueCaption));
        screen->showDiscontinueControls();
        // The filter goes on before Alterar opens the table object, so that opening reads the
        // party's records alone instead of the whole registry; text first, so that switching
        // on never applies the previous text once more. The screen ends up the same.
        records.setFilter(Filter::of({Filter::equals(column, number.toStdString())}));
        records.setFiltered(true);
        screen->AlterarClick();
        screen->nameEdit()->setText(name);
    }
    close();
    return screen;
}


RestrictionLocator *createLocator(Registry r)
{
    return new RestrictionLocator(locatorMember(r));
}

} // namespace caldrin::restrictions
