#include "restrictions/RestrictionRecordScreen.h"

#include "controls/Boxes.h"
#include "controls/DataSource.h"
#include "controls/Edits.h"
#include "controls/Lists.h"
#include "controls/Navigator.h"
#include "data/Field.h"
#include "data/TextRules.h"
#include "platform/FileOpening.h"
#include "platform/Formats.h"
#include "platform/Platform.h"
#include "reports/ReportDocument.h"
#include "restrictions/Comunicados.h"
#include "shell/Identity.h"
#include "shell/Screens.h"
#include "storage/DeskHome.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace caldrin::restrictions {

namespace {

using controls::CharCase;
using controls::DataSource;
using controls::DBCheckBox;
using controls::DBComboBox;
using controls::DBEdit;
using controls::DBLookupComboBox;
using controls::DBNavigatorButton;

const char *const msgInsuficiente = "Dados Insuficiente para realizar o cadastro!";
const char *const msgSucesso = "Seu cadastrado foi realizado com sucesso!";
const char *const msgCancelar = "A T E N Ç Ã O ! ! !\rRealmente deseja cancelar esta ação???";
const char *const msgSemRegistro =
    "Não há registro deste documento para descontinuar!\rNada foi gravado.";
const char *const msgOfereceComunicado =
    "Deseja gerar agora o Comunicado de Inclusão em Cadastro de Proteção ao Crédito deste "
    "registro?";
const char *const msgOfereceCorrecao =
    "O registro nº %1 foi informado em %2 consulta(s) de %3 cliente(s) desde que foi "
    "gravado:\r%4\rDeseja gerar a Comunicação de Correção para cada cliente?";
const char *const msgCorrecoesGeradas = "Comunicação de Correção gerada para %1 cliente(s).";
const char *const msgCepIncompleto =
    "CEP incompleto!\rDigite os oito números do CEP ou deixe o campo em branco.";

/// Keeps the navigators from moving while `refused()` says the focused control may not be left.
class NavigatorGuard : public QObject
{
public:
    using QObject::QObject;
    std::function<bool()> refused;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) &&
            refused && refused())
            return true;
        return QObject::eventFilter(watched, e);
    }
};

// A party's name of 40 characters, for the name edit's width.
const char *const sampleName = "COMERCIAL NORVESSA DE ALIMENTOS LTDA. ME";

} // namespace

/// Tells the screen when its table object shows other rows (the locator's filter, a move).
class RestrictionRecordScreen::Watcher : public TableObserver
{
public:
    Watcher(RestrictionRecordScreen &screen, Table &table) : m_screen(screen), m_table(table)
    {
        m_table.addObserver(this);
    }
    ~Watcher() override { m_table.removeObserver(this); }
    void tableEvent(TableEvent event, const std::string &) override
    {
        if (event == TableEvent::Opened || event == TableEvent::DataChanged)
            m_screen.noteShownRecords();
    }

private:
    RestrictionRecordScreen &m_screen;
    Table &m_table;
};

RestrictionRecordScreen::RestrictionRecordScreen(const RecordMember &member, QWidget *parent)
    : shell::Screen(parent), m_member(member)
{
    setObjectName(member.screen);
    setWindowTitle(QString::fromUtf8(member.designCaption));
    setEscCloses(true);
    // The locator captions the screens with the registry's long name: read whole.
    setWidthFitsCaption(true);
    setCentered(true);

    TModuloDados *dm = ModuloDados();
    Table &moduleTable = dm->*member.table();
    // A working object of the screen's own, with the module object's name (errors read the
    // same) and its column masks.
    m_table = std::make_unique<Table>(dm->CALDRIN(), moduleTable.name(), moduleTable.tableName());
    // Looked up by document number as the module object is: a party's records come from the
    // number's index, and a new record reads none of the registry.
    m_table->setIndexedColumns({"CPF", "CGC"});
    m_watcher = std::make_unique<Watcher>(*this, *m_table);
    for (const Field &f : moduleTable.fields())
        if (m_table->hasField(f.name()))
            m_table->setEditMask(f.name(), f.editMask());

    m_ds = new DataSource(m_table.get(), this);
    m_ds->setObjectName(member.dataSource);
    buildForm();
    updateMenu();
}

RestrictionRecordScreen::~RestrictionRecordScreen()
{
    // The controls and data sources observe m_table: they go first.
    const auto kids = children();
    for (QObject *o : kids)
        if (o != m_popup)
            delete o;
    m_table->close();
}

void RestrictionRecordScreen::buildForm()
{
    auto *top = new QVBoxLayout(this);

    // Header: hint, party's number and name.
    auto *group1 = new QGroupBox(this);
    group1->setObjectName("GroupBox1");
    auto *g1 = new QGridLayout(group1);
    auto *info = new QLabel(
        QString::fromUtf8("Para excluir o registro, basta marcar a opção descontinuar, que "
                          "o mesmo não fará mais parte das consultas. Não esqueça de clicar "
                          "em \"Salvar\" ao término."),
        group1);
    info->setObjectName("LblInfo");
    info->setAlignment(Qt::AlignCenter);
    info->setWordWrap(true);
    info->setStyleSheet("color: blue;");
    info->hide();
    m_lblInfo = info;
    g1->addWidget(info, 0, 0, 1, 2);

    auto addHeaderEdit = [&](int row, const char *label, const char *name, const char *column) {
        auto *e = new DBEdit(group1);
        e->setObjectName(name);
        e->setDataSource(m_ds);
        e->setDataField(column);
        e->setEnabled(false);
        auto *l = new QLabel(QString::fromUtf8(label), group1);
        l->setBuddy(e);
        g1->addWidget(l, row, 0);
        g1->addWidget(e, row, 1);
    };
    addHeaderEdit(1, "CPF", m_member.cpfEdit, "CPF");
    addHeaderEdit(2, "CGC/CNPJ", m_member.cgcEdit, "CGC");
    m_nameEdit = new QLineEdit(group1);
    m_nameEdit->setObjectName(m_member.nameEdit);
    m_nameEdit->setEnabled(m_member.nameEnabled);
    // A party's name of 40 characters shows whole.
    m_nameEdit->setMinimumWidth(
        m_nameEdit->fontMetrics().horizontalAdvance(QString::fromUtf8(sampleName)) + 16);
    auto *nameLabel = new QLabel("Nome", group1);
    nameLabel->setBuddy(m_nameEdit);
    g1->addWidget(nameLabel, 3, 0);
    g1->addWidget(m_nameEdit, 3, 1);
    top->addWidget(group1);

    // Body: the registry's own fields.
    auto *group2 = new QGroupBox(this);
    group2->setObjectName("GroupBox2");
    auto *g2 = new QGridLayout(group2);
    int row = 0;
    QList<QWidget *> enterControls;
    QWidget *lastField = nullptr;
    for (const FieldSpec &f : m_member.fields) {
        QWidget *w = nullptr;
        switch (f.kind) {
        case ControlKind::Edit:
        case ControlKind::DisabledEdit: {
            auto *e = new DBEdit(group2);
            if (m_member.cepEdit && qstrcmp(f.control, m_member.cepEdit) == 0) {
                // The commercial restrictions' CEP cannot be left holding part of a postal code.
                m_cep = e;
                on(e, &DBEdit::left, [this] {
                    if (!cepIncomplete())
                        return;
                    // Deferred: the focus change under way must end before the focus comes back.
                    QTimer::singleShot(0, m_cep, [this] {
                        if (m_cep->isVisible() && cepIncomplete())
                            refuseCep();
                    });
                });
            }
            e->setCharCase(f.charCase);
            e->setDataSource(m_ds);
            e->setDataField(f.column);
            e->setEnabled(f.kind == ControlKind::Edit);
            w = e;
            break;
        }
        case ControlKind::BankList: {
            auto *list = new DBLookupComboBox(group2);
            m_bankDs = new DataSource(&ModuloDados()->TbLocBancoCadCheqIrregulares, this);
            list->setListSource(m_bankDs);
            list->setListField("Banco");
            list->setKeyField("Banco");
            list->setDataSource(m_ds);
            list->setDataField(f.column);
            if (m_member.copiesBankCode)
                on(list, &DBLookupComboBox::left, [this] { TxtLocBancoCadCSFExit(); });
            m_bankList = list;
            w = list;
            break;
        }
        case ControlKind::TipoList:
        case ControlKind::UfList: {
            auto *list = new DBComboBox(group2);
            list->setEditable(true);
            list->addItems(f.kind == ControlKind::TipoList ? tipoEntries() : ufEntries());
            list->setCharCase(CharCase::Upper);
            list->setDataSource(m_ds);
            list->setDataField(f.column);
            w = list;
            break;
        }
        }
        w->setObjectName(f.control);
        auto *label = new QLabel(QString::fromUtf8(f.label), group2);
        label->setBuddy(w);
        g2->addWidget(label, row, 0);
        g2->addWidget(w, row, 1);
        if (m_member.emailEdit && qstrcmp(f.control, m_member.emailEdit) == 0) {
            auto *mail = new QPushButton(group2);
            mail->setObjectName("BdcEnviarEmail");
            mail->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
            mail->setToolTip("Enviar e-mail");
            mail->setFocusPolicy(Qt::TabFocus);
            on(mail, &QPushButton::clicked, [this] { BdcEnviarEmailClick(); });
            g2->addWidget(mail, row, 2);
            m_mailButton = mail;
        }
        lastField = w;
        if (w->isEnabled())
            enterControls << w;
        ++row;
    }

    const char *hiddenColumns[4] = {"ID", "Codigo_Cliente", "DtCad", "Usuario"};
    for (int i = 0; i < 4; ++i) {
        auto *e = new DBEdit(group2);
        e->setObjectName(m_member.hidden[i]);
        e->setDataSource(m_ds);
        e->setDataField(hiddenColumns[i]);
        e->setReadOnlyData(true);
        e->setVisible(false);
    }

    // Navigator group, with the check box when the registry keeps it there.
    m_group3 = new QGroupBox(m_member.navigatorGroupInBody ? group2 : static_cast<QWidget *>(this));
    m_group3->setObjectName("GroupBox3");
    auto *g3 = new QHBoxLayout(m_group3);
    auto *prior = new DBNavigatorButton(DBNavigatorButton::Kind::Prior, m_group3);
    prior->setObjectName("NavegadorAnterior");
    prior->setDataSource(m_ds);
    prior->hide();
    auto *next = new DBNavigatorButton(DBNavigatorButton::Kind::Next, m_group3);
    next->setObjectName("NavagadorProximo");
    next->setDataSource(m_ds);
    next->hide();
    m_prior = prior;
    m_next = next;
    if (m_cep) {
        // A click on a navigator leaves the focus where it is, so a half-typed CEP is refused
        // before the move would store it.
        auto *guard = new NavigatorGuard(this);
        guard->refused = [this] {
            if (QApplication::focusWidget() != m_cep || !cepIncomplete())
                return false;
            refuseCep();
            return true;
        };
        for (QWidget *b : {m_prior, m_next}) {
            b->setFocusPolicy(Qt::TabFocus);
            b->installEventFilter(guard);
        }
    }
    g3->addWidget(prior);
    g3->addWidget(next);

    QWidget *boxParent = m_member.boxIn == BoxPlace::Body ? static_cast<QWidget *>(group2)
                                                          : static_cast<QWidget *>(m_group3);
    m_descontinuar = new DBCheckBox(boxParent);
    m_descontinuar->setObjectName(m_member.descontinuar);
    m_descontinuar->setText("Descontinuar");
    m_descontinuar->setDataSource(m_ds);
    m_descontinuar->setDataField("Descontinuar");
    if (m_member.boxIn == BoxPlace::Body)
        g2->addWidget(m_descontinuar, row++, 1, Qt::AlignLeft); // as wide as its caption
    else
        g3->insertWidget(0, m_descontinuar);
    enterControls << m_descontinuar;
    // Tab and Enter: the fields, the box, then the navigators (the box is what the operator
    // ticks before moving on).
    setTabOrder(lastField, m_descontinuar);
    setTabOrder(m_descontinuar, prior);
    setTabOrder(prior, next);
    // Enter on a focused button presses it: the e-mail button stands out of the fields' chain.
    if (m_mailButton)
        setTabOrder(next, m_mailButton);

    if (m_member.navigatorGroupInBody)
        g2->addWidget(m_group3, row++, 0, 1, 3);
    top->addWidget(group2);
    if (!m_member.navigatorGroupInBody)
        top->addWidget(m_group3);
    m_group3->setVisible(m_member.navigatorGroupShownAtStart);

    for (QWidget *w : enterControls)
        addEnterMovesFocus(w);

    // The popup menu: the screen's only commands.
    m_popup = new QMenu(this);
    m_popup->setObjectName("PopupMenu");
    auto addItem = [this](const char *name, const char *keys) {
        QAction *a = m_popup->addAction(name);
        a->setObjectName(name);
        a->setShortcut(QKeySequence(keys));
        return a;
    };
    m_novo = addItem("Novo", shell::novoKeys);
    m_salvar = addItem("Salvar", shell::salvarKeys);
    m_alterar = addItem("Alterar", shell::alterarKeys);
    m_cancelar = addItem("Cancelar", shell::cancelarKeys);
    on(m_novo, &QAction::triggered, [this] { NovoClick(); });
    on(m_salvar, &QAction::triggered, [this] { SalvarClick(); });
    on(m_alterar, &QAction::triggered, [this] { AlterarClick(); });
    on(m_cancelar, &QAction::triggered, [this] { CancelarClick(); });
    m_popup->addSeparator();
    on(addItem("Auditoria", shell::auditoriaKeys), &QAction::triggered,
       [this] { AuditoriaClick(); });
    setScreenMenu(m_popup);
}

void RestrictionRecordScreen::updateMenu()
{
    const bool start = m_mode == Mode::Start;
    m_novo->setEnabled(start);
    m_alterar->setEnabled(start);
    m_salvar->setEnabled(!start);
    m_cancelar->setEnabled(m_mode == Mode::NewRecord ||
                           (m_mode == Mode::Discontinue && m_member.cancelarInDiscontinue));
}

QWidget *RestrictionRecordScreen::control(const char *name) const
{
    return findChild<QWidget *>(name);
}

QString RestrictionRecordScreen::shownText(QWidget *w) const
{
    if (auto *e = qobject_cast<DBEdit *>(w))
        return e->fieldText();
    if (auto *l = qobject_cast<DBLookupComboBox *>(w))
        return l->currentText();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    return {};
}

void RestrictionRecordScreen::showDiscontinueControls()
{
    m_descontinuar->show();
    m_prior->show();
    m_next->show();
    m_lblInfo->show();
    m_group3->show();
    // The window was laid out without them: it grows to show the wrapped hint whole.
    layout()->activate();
    const int wanted = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
    if (wanted > height())
        resize(width(), wanted);
}

void RestrictionRecordScreen::NovoClick()
{
    {
        // The controls show the new record only, not the first stored one in between, which
        // would be read (with every other) for nothing.
        const controls::DataSourceHold held(m_ds);
        m_table->open();
        m_table->append();
    }
    if (m_member.novoTodayColumn) {
        m_table->setValue(m_member.novoTodayColumn,
                          Value::dateTime(platform::toDateTime(platform::now().date())));
    }
    m_descontinuar->setChecked(false);
    if (m_bankList)
        m_bankList->setEnabled(true);
    if (QWidget *w = control(m_member.focusAfterNovo))
        w->setFocus();
    m_mode = Mode::NewRecord;
    updateMenu();
}

void RestrictionRecordScreen::AlterarClick()
{
    // The record enters editing only when the operator changes something.
    m_table->open();
    m_mode = Mode::Discontinue;
    updateMenu();
    // The party's records may already be there (filtered before the screen opened them).
    noteShownRecords();
}

void RestrictionRecordScreen::SalvarClick()
{
    // Typing into the empty view of a party without records appends a record that carries no
    // party number: it must not be stored.
    if (m_mode == Mode::Discontinue && m_table->state() == TableState::Insert) {
        platform::msg(QString::fromUtf8(msgSemRegistro), platform::Icon::Information);
        m_table->cancel();
        return;
    }
    for (const char *name : m_member.required) {
        if (shownText(control(name)).isEmpty()) {
            platform::msg(QString::fromUtf8(msgInsuficiente), platform::Icon::Information);
            if (QWidget *w = control(m_member.focusAfterRefusal))
                w->setFocus();
            return;
        }
    }
    if (cepIncomplete()) {
        refuseCep();
        return;
    }
    // Posting an unchanged record fails with the data layer's not-in-edit error, which ends
    // the handler in the default error box and leaves the screen open.
    const bool stored = m_table->state() == TableState::Insert;
    // The post stores the record's letter row with it (when it was stored, the notice period
    // it must wait).
    m_table->post();
    // Readers of the module's object (the consultation's grids) meet the stored record, as
    // they would after reopening it.
    Table &module = ModuloDados()->*m_member.table();
    if (module.state() == TableState::Browse) {
        module.close();
        module.open();
    }
    platform::msg(QString::fromUtf8(msgSucesso), platform::Icon::Warning);
    if (stored)
        offerLetter();
    else
        offerCorrections();
    m_table->close();
    close();
}

void RestrictionRecordScreen::AuditoriaClick()
{
    // The record shown, once stored; before that, the registry's whole trail.
    const bool stored =
        m_table->active() && !m_table->isEmpty() && m_table->state() != TableState::Insert;
    shell::openAuditFor(QString::fromStdString(m_table->tableName()),
                        stored ? m_table->value("ID").asInteger() : 0);
}

void RestrictionRecordScreen::noteShownRecords()
{
    if (m_mode != Mode::Discontinue || !m_table->active())
        return;
    for (int i = 0; i < m_table->recordCount(); ++i)
        m_discontinuedAtStart.emplace(m_table->rowValue(i, "ID").asInteger(),
                                      m_table->rowValue(i, "Descontinuar").asBoolean());
}

void RestrictionRecordScreen::offerLetter()
{
    if (platform::msg(QString::fromUtf8(msgOfereceComunicado), platform::Icon::Question,
                      platform::Yes | platform::No) != platform::Yes)
        return;
    // Saved, then opened or printed as the operator chooses; a letter that could not be saved
    // is told there and stays pending.
    deliverLetter(*ModuloDados(), recordData(*m_table, m_table->recNo()), platform::now(),
                  shell::identity().login);
}

void RestrictionRecordScreen::offerCorrections()
{
    if (m_correctionsOffered || m_mode != Mode::Discontinue || !m_table->active())
        return;
    m_correctionsOffered = true;
    TModuloDados &dm = *ModuloDados();
    for (int i = 0; i < m_table->recordCount(); ++i) {
        const auto before = m_discontinuedAtStart.find(m_table->rowValue(i, "ID").asInteger());
        if (before == m_discontinuedAtStart.end() || before->second ||
            !m_table->rowValue(i, "Descontinuar").asBoolean())
            continue;
        const RecordLetterData record = recordData(*m_table, i);
        const QList<ClientConsultations> clients = consultationsSinceStored(dm, record);
        if (clients.isEmpty())
            continue;
        int consultations = 0;
        QStringList names;
        for (const ClientConsultations &c : clients) {
            consultations += static_cast<int>(c.when.size());
            names << c.client;
        }
        if (platform::msg(QString::fromUtf8(msgOfereceCorrecao)
                              .arg(record.id)
                              .arg(consultations)
                              .arg(clients.size())
                              .arg(names.join("\r")),
                          platform::Icon::Question, platform::Yes | platform::No) != platform::Yes)
            continue;
        try {
            const QStringList paths =
                makeCorrections(dm, record, clients, platform::now(), shell::identity().login);
            platform::msg(QString::fromUtf8(msgCorrecoesGeradas).arg(paths.size()),
                          platform::Icon::Information);
            platform::openMadeDocument(QString::fromStdString(homeFile(homePlace::corrections)));
        } catch (const reports::ReportError &e) {
            platform::errorBox(QString::fromUtf8(e.what()));
        }
    }
}

void RestrictionRecordScreen::CancelarClick()
{
    if (platform::msg(QString::fromUtf8(msgCancelar), platform::Icon::Question,
                      platform::Yes | platform::No) != platform::Yes)
        return;
    m_table->cancel();
    m_table->close();
    close();
}

void RestrictionRecordScreen::BdcEnviarEmailClick()
{
    auto *edit = qobject_cast<DBEdit *>(control(m_member.emailEdit));
    if (!edit)
        return;
    platform::sendMail(edit->fieldText(), edit);
}

void RestrictionRecordScreen::TxtLocBancoCadCSFExit()
{
    Table &t = *m_table;
    if (!t.active() || !m_bankList)
        return;
    Table &banks = ModuloDados()->TbLocBancoCadCheqIrregulares;
    const QString shown = m_bankList->currentText();
    if (!shown.isEmpty())
        banks.locate("Banco", shown.toStdString());
    const std::string code = banks.text("Codigo");
    const bool pending = t.state() == TableState::Insert || t.state() == TableState::Edit;
    if (!pending) {
        // Merely passing through the list must not write into a browsed record.
        if (t.isEmpty() || shown.isEmpty() || t.text("Banco") == code)
            return;
        t.edit();
    }
    t.setText("Banco", code);
}

bool RestrictionRecordScreen::cepIncomplete() const
{
    if (!m_cep)
        return false;
    const int digits = digitCount(m_cep->fieldText().toStdString());
    return digits > 0 && digits < 8;
}

void RestrictionRecordScreen::refuseCep()
{
    platform::msg(QString::fromUtf8(msgCepIncompleto), platform::Icon::Information);
    m_cep->setFocus();
}

void RestrictionRecordScreen::FormClose()
{
    // Drops a new or changed record that was not stored; records discontinued on the way
    // (moving on stores the record left) still get their corrections offered.
    if (m_table->active())
        m_table->cancel();
    offerCorrections();
    m_table->close();
}


RestrictionRecordScreen *createRecordScreen(Registry r)
{
    return new RestrictionRecordScreen(recordMember(r));
}

} // namespace caldrin::restrictions
