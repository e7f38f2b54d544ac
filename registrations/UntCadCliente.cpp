#include "registrations/UntCadCliente.h"

#include "controls/Edits.h"
#include "controls/Lists.h"
#include "data/Filter.h"
#include "data/UntModuloDados.h"
#include "platform/ErrorLog.h"
#include "platform/Formats.h"
#include "platform/Platform.h"
#include "shell/DocumentCheck.h"
#include "shell/Screens.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace caldrin::registrations {

using controls::CharCase;

namespace {
// These constants both fill the type list and are compared in applyPersonCompanyLayout(), so a
// record whose PF_PJ holds another spelling matches neither layout.
const QString company = QStringLiteral("PESSOA JURÍDICA");
const QString person = QStringLiteral("PESSOA FÍSICA");
} // namespace

TFrmCadCliente::TFrmCadCliente(QWidget *parent)
    : RegistrationScreen(ModuloDados()->TbCadCliente,
                         {"FrmCadCliente", "CALDRIN - Cadastro de Clientes", "DsCadCliente",
                          "TxtLocCliente", "Localizar Cliente", "Razao_Social"},
                         parent)
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    fieldsLayout()->addWidget(PageControl1);

    // Widgets are made in the order the Enter key walks through them.
    auto *personal = new QWidget;
    personal->setObjectName("DadosPessoais");
    auto *pg = new QGridLayout(personal);
    PageControl1->addTab(personal, "Dados Pessoais");

    TxtCodCadCliente = boundEdit("TxtCodCadCliente", "Codigo_Cliente", CharCase::Upper);
    // The database assigns the number; a typed one would fake a chosen client for Excluir.
    TxtCodCadCliente->setReadOnlyData(true);
    addLabelled(pg, 0, 0, "Código", TxtCodCadCliente);
    TxtDCadCliente = boundEdit("TxtDCadCliente", "Data_Cad", CharCase::Upper);
    addLabelled(pg, 0, 2, "Data do Cadastro", TxtDCadCliente);

    TxtLocTipoCadCliente = new controls::DBComboBox(this);
    TxtLocTipoCadCliente->setObjectName("TxtLocTipoCadCliente");
    TxtLocTipoCadCliente->setEditable(true);
    TxtLocTipoCadCliente->addItems({person, company});
    TxtLocTipoCadCliente->setCharCase(CharCase::Upper);
    TxtLocTipoCadCliente->setDataSource(dataSource());
    TxtLocTipoCadCliente->setDataField("PF_PJ");
    addLabelled(pg, 1, 0, "Física/Jurídica", TxtLocTipoCadCliente);

    TxtRSCadCliente = boundEdit("TxtRSCadCliente", "Razao_Social", CharCase::Upper);
    LblRS = addLabelled(pg, 2, 0, "Razão Social", TxtRSCadCliente, 3);
    LblRS->setObjectName("LblRS");
    TxtNomeFanCadCliente = boundEdit("TxtNomeFanCadCliente", "Nome", CharCase::Upper);
    addLabelled(pg, 3, 0, "Nome Fantasia", TxtNomeFanCadCliente, 3);
    TxtDNascCadCliente = boundEdit("TxtDNascCadCliente", "Data_Nascimento", CharCase::Upper);
    addLabelled(pg, 4, 0, "Data de Nascto.", TxtDNascCadCliente);
    TxtCNPJCadCliente = boundEdit("TxtCNPJCadCliente", "CGC", CharCase::Upper);
    addLabelled(pg, 5, 0, "CNPJ", TxtCNPJCadCliente);
    shell::fitCnpjWidth(TxtCNPJCadCliente);
    TxtCPFCadCliente = boundEdit("TxtCPFCadCliente", "CPF", CharCase::Upper);
    addLabelled(pg, 5, 2, "CPF", TxtCPFCadCliente);
    TxtIECadCliente = boundEdit("TxtIECadCliente", "IE", CharCase::Upper);
    addLabelled(pg, 6, 0, "Insc. Estadual", TxtIECadCliente);
    TxtRGCadCliente = boundEdit("TxtRGCadCliente", "RG", CharCase::Upper);
    addLabelled(pg, 6, 2, "RG", TxtRGCadCliente);

    // The person/company edits keep their place while hidden: their labels stay, and the rows
    // below do not jump when the type changes.
    for (QWidget *w : {TxtNomeFanCadCliente, TxtCNPJCadCliente, TxtCPFCadCliente, TxtIECadCliente,
                       TxtRGCadCliente}) {
        QSizePolicy sp = w->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        w->setSizePolicy(sp);
    }

    TxtOBSCadCliente = addObservationMemo(pg, 7, "TxtOBSCadCliente");

    const CodePassword cp =
        addCodePasswordGroup(personal, "TxtCodCodSenCadCliente", "User", "TxtSenCodSenCadCliente");
    TxtCodCodSenCadCliente = cp.code;
    TxtSenCodSenCadCliente = cp.password;
    BdcGerarCodSen = cp.generator;
    pg->addWidget(cp.group, 8, 0, 1, 4);

    auto *address = new QWidget;
    address->setObjectName("DadosEndereco");
    auto *ag = new QGridLayout(address);
    PageControl1->addTab(address, "Dados de Endereço");

    TxtEndCadCliente = boundEdit("TxtEndCadCliente", "Endereco", CharCase::Upper);
    addLabelled(ag, 0, 0, "Endereço", TxtEndCadCliente, 3);
    TxtCidadeCadCliente = boundEdit("TxtCidadeCadCliente", "Cidade", CharCase::Upper);
    addLabelled(ag, 1, 0, "Cidade", TxtCidadeCadCliente);
    TxtCEPCadCliente = boundEdit("TxtCEPCadCliente", "CEP", CharCase::Upper);
    addLabelled(ag, 1, 2, "CEP", TxtCEPCadCliente);
    TxtLocUFCadCliente = new controls::DBComboBox(this);
    TxtLocUFCadCliente->setObjectName("TxtLocUFCadCliente");
    TxtLocUFCadCliente->setEditable(true);
    TxtLocUFCadCliente->addItems(QStringList(documents::ufCodes.begin(), documents::ufCodes.end()));
    TxtLocUFCadCliente->setCharCase(CharCase::Upper);
    TxtLocUFCadCliente->setDataSource(dataSource());
    TxtLocUFCadCliente->setDataField("UF");
    addLabelled(ag, 2, 0, "UF", TxtLocUFCadCliente);
    TxtFoneCadCliente = boundEdit("TxtFoneCadCliente", "Fone", CharCase::Upper);
    addLabelled(ag, 3, 0, "Fone", TxtFoneCadCliente);
    TxtFaxCadCliente = boundEdit("TxtFaxCadCliente", "Fax", CharCase::Upper);
    addLabelled(ag, 3, 2, "Fax", TxtFaxCadCliente);
    TxtEMailCadCliente = boundEdit("TxtEMailCadCliente", "E_MAIL", CharCase::Lower);
    addLabelled(ag, 4, 0, "E-Mail", TxtEMailCadCliente, 2);
    BdcEMail = new QPushButton("&Enviar E-Mail", address);
    BdcEMail->setObjectName("BdcEMail");
    BdcEMail->setAutoDefault(false);
    ag->addWidget(BdcEMail, 4, 3);
    TxtSiteCadCliente = boundEdit("TxtSiteCadCliente", "SITE", CharCase::Lower);
    addLabelled(ag, 5, 0, "Site", TxtSiteCadCliente, 2);
    BdcSite = new QPushButton("Abrir Home-Page", address);
    BdcSite->setObjectName("BdcSite");
    BdcSite->setAutoDefault(false);
    ag->addWidget(BdcSite, 5, 3);
    BdcAuditoria = new QPushButton("A&uditoria", address);
    BdcAuditoria->setObjectName("BdcAuditoria");
    BdcAuditoria->setAutoDefault(false);
    ag->addWidget(BdcAuditoria, 6, 3);
    ag->setRowStretch(7, 1);

    PageControl1->setCurrentIndex(0);

    setEnterMovesFocus({TxtCodCadCliente, TxtDCadCliente, TxtLocTipoCadCliente, TxtRSCadCliente,
                        TxtNomeFanCadCliente, TxtDNascCadCliente, TxtCNPJCadCliente,
                        TxtCPFCadCliente, TxtIECadCliente, TxtRGCadCliente, TxtOBSCadCliente,
                        BdcGerarCodSen, TxtEndCadCliente, TxtCidadeCadCliente, TxtCEPCadCliente,
                        TxtLocUFCadCliente, TxtFoneCadCliente, TxtFaxCadCliente,
                        TxtEMailCadCliente});

    on(TxtLocTipoCadCliente, qOverload<int>(&QComboBox::activated),
       &TFrmCadCliente::TxtLocTipoCadClienteClick);
    on(locateList(), &controls::DBLookupComboBox::chosen, &TFrmCadCliente::TxtLocClienteClick);
    on(TxtLocTipoCadCliente, &controls::DBComboBox::left,
       &TFrmCadCliente::TxtLocTipoCadClienteExit);
    on(locateList(), &controls::DBLookupComboBox::left, &TFrmCadCliente::TxtLocClienteExit);
    // A desk holds up to a million clients: the list asks the engine for the names that begin
    // with what is typed instead of reading every client.
    locateList()->setSearchLimit(50);
    on(BdcGerarCodSen, &QPushButton::clicked, &TFrmCadCliente::BdcGerarCodSenClick);
    on(BdcEMail, &QPushButton::clicked, &TFrmCadCliente::BdcEMailClick);
    on(BdcSite, &QPushButton::clicked, &TFrmCadCliente::BdcSiteClick);
    on(BdcAuditoria, &QPushButton::clicked, &TFrmCadCliente::BdcAuditoriaClick);

    Params p;
    p.novoFocus = TxtLocTipoCadCliente;
    p.required = {TxtDCadCliente, TxtRSCadCliente, TxtCodCodSenCadCliente, TxtSenCodSenCadCliente};
    p.failureFocus = TxtRSCadCliente;
    p.successMessage = "Cliente cadastrado com sucesso!";
    p.chosenEdit = TxtCodCadCliente;
    p.extras = {BdcGerarCodSen};
    configure(std::move(p));
}

bool TFrmCadCliente::FormKeyPress(QKeyEvent *e)
{
    // On this screen Enter on the generator walks on instead of pressing it.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Qt tells the main Return key from the keypad's Enter, hence the test for both. The focus
    // test limits this to the generator: Enter anywhere else returns false, and a click or the
    // space bar still presses the button.
    if (enter && QApplication::focusWidget() == BdcGerarCodSen) {
        focusNextFrom(BdcGerarCodSen);
        return true;
    }
    return false;
}

void TFrmCadCliente::writeNovoValues()
{
    table().setValue("Data_Cad", Value::dateTime(platform::toDateTime(platform::now().date())));
    setColumnMask("Data_Nascimento", shell::dateMask);
    // The number may come before the type is chosen: its edit is masked from the start.
    setColumnMask("CPF", documents::cpfMask);
    setColumnMask("CGC", documents::cnpjMask);
}

std::vector<std::pair<controls::DBEdit *, documents::Kind>> TFrmCadCliente::shownNumberEdits() const
{
    // A hidden edit is the other layout's: its number cannot be corrected from here.
    std::vector<std::pair<controls::DBEdit *, documents::Kind>> edits;
    // isHidden() asks for the edit's own state. isVisible() would also be false while the address
    // tab is in front, and the number would then go unchecked.
    if (!TxtCPFCadCliente->isHidden())
        edits.emplace_back(TxtCPFCadCliente, documents::Kind::Cpf);
    if (!TxtCNPJCadCliente->isHidden())
        edits.emplace_back(TxtCNPJCadCliente, documents::Kind::Cnpj);
    return edits;
}

bool TFrmCadCliente::prepareSave()
{
    // A number filed against a client must be one the Receita Federal could have issued.
    for (const auto &[edit, kind] : shownNumberEdits()) {
        // The first refused number ends the loop, so the operator deals with one at a time. The
        // number edits lie on the first tab; when the address tab is in front, the page has to
        // turn before the edit can take the focus.
        if (shell::refuseInvalidDocument(kind, edit->fieldText())) {
            shell::focusShowingPage(edit);
            return false;
        }
    }
    return true;
}

void TFrmCadCliente::applyPersonCompanyLayout()
{
    // Only the edits come and go; their labels stay, and hidden columns keep their values.
    const QString kind = TxtLocTipoCadCliente->currentText();
    // The text must equal one of the two constants exactly. Anything else, an empty type included,
    // passes both branches and leaves edits, caption and masks as they were.
    if (kind == company) {
        TxtCPFCadCliente->setVisible(false);
        TxtRGCadCliente->setVisible(false);
        TxtNomeFanCadCliente->setVisible(true);
        TxtCNPJCadCliente->setVisible(true);
        TxtIECadCliente->setVisible(true);
        LblRS->setText("Razão Social");
        // The CNPJ edit is bound to the column CGC, so its mask goes there. Each branch sets masks
        // only for columns whose edits it shows.
        setColumnMask("CGC", documents::cnpjMask);
    } else if (kind == person) {
        TxtNomeFanCadCliente->setVisible(false);
        TxtCNPJCadCliente->setVisible(false);
        TxtIECadCliente->setVisible(false);
        TxtCPFCadCliente->setVisible(true);
        TxtRGCadCliente->setVisible(true);
        LblRS->setText("Nome");
        // The RG takes the CPF's form.
        setColumnMask("RG", documents::cpfMask);
        setColumnMask("CPF", documents::cpfMask);
    }
}

void TFrmCadCliente::TxtLocTipoCadClienteClick()
{
    applyPersonCompanyLayout();
}
void TFrmCadCliente::TxtLocTipoCadClienteExit()
{
    applyPersonCompanyLayout();
}
void TFrmCadCliente::TxtLocClienteClick()
{
    // The layout must come first, because it decides which edits shownNumberEdits() returns. For a
    // person the CPF is examined below, while a CNPJ still stored in the hidden column is passed
    // over.
    applyPersonCompanyLayout();
    // A number stored before the check digits were checked: it still shows, and the operator
    // learns at once that it must be corrected before the client is saved again.
    for (const auto &[edit, kind] : shownNumberEdits()) {
        // Reads the record through the column the edit is bound to, CPF or CGC, so it is the
        // stored value that is judged and not the text on screen.
        const std::string stored = table().text(edit->link()->dataField().toStdString());
        const documents::Status s = documents::status(kind, stored);
        // A blank number passes in silence, since a client may have none on file. The message only
        // informs: the record is not changed and the client stays chosen.
        if (s != documents::Status::Blank && s != documents::Status::Valid)
            platform::msg(QString::fromStdString(documents::storedInvalidMessage(kind)),
                          platform::Icon::Information);
    }
}
void TFrmCadCliente::TxtLocClienteExit()
{
    // Leaving the list applies the layout without the warning about stored numbers, so that
    // warning comes with the choice and is not repeated here.
    applyPersonCompanyLayout();
}

bool TFrmCadCliente::heldByAnotherClient(const char *column, const std::string &value)
{
    // A second view over the table, asked now, also sees clients stored elsewhere since
    // TbCadCliente was opened; the engine answers from the column's index, so the cost does not
    // grow with the clients registered.
    Table clients(ModuloDados()->CALDRIN(), "TbCadCliente", "Tbl_Clientes",
                  {"Codigo_Cliente", column});
    clients.setIndexedColumns({column});
    clients.setFilter(Filter::of({Filter::equals(column, value)}));
    clients.setFiltered(true);
    clients.open();
    const Value self = table().value("Codigo_Cliente");
    for (int i = 0; i < clients.recordCount(); ++i) {
        if (self.isNull() || clients.rowValue(i, "Codigo_Cliente") != self)
            return true;
    }
    return false;
}

bool TFrmCadCliente::explainRefusedSave(const DataError &e)
{
    // The unique indexes refuse a number or code that another workstation stored meanwhile;
    // which one it was is asked of the table, not read out of the engine's words.
    if (e.kind() != FailureKind::Duplicate)
        return false;
    struct Unique
    {
        const char *column;
        const char *message;
        QWidget *field;
    };
    const Unique uniques[] = {
        {"CPF", "Já existe outro cliente cadastrado com este CPF!!!", TxtCPFCadCliente},
        {"CGC", "Já existe outro cliente cadastrado com este CNPJ!!!", TxtCNPJCadCliente},
        {"User",
         "Este código de consulta já pertence a outro cliente!!!\rGere outro código e grave de "
         "novo.",
         BdcGerarCodSen},
    };
    for (const Unique &u : uniques) {
        const std::string value = table().text(u.column);
        if (value.empty() || !heldByAnotherClient(u.column, value))
            continue;
        platform::logFailure(e);
        platform::msg(QString::fromUtf8(u.message), platform::Icon::Information);
        shell::focusShowingPage(u.field);
        return true;
    }
    return false;
}

void TFrmCadCliente::BdcGerarCodSenClick()
{
    // A consultation code identifies one client, so a code another client holds is drawn again.
    QString code;
    do {
        code = drawDigits(6);
    } while (heldByAnotherClient("User", code.toStdString()));
    table().setText("User", "");
    table().setText("User", code.toStdString());
    table().setText("Senha", "");
    table().setText("Senha", drawDigits(6).toStdString());
}

void TFrmCadCliente::BdcEMailClick()
{
    platform::sendMail(TxtEMailCadCliente->fieldText(), TxtEMailCadCliente);
}

void TFrmCadCliente::BdcSiteClick()
{
    platform::services().shell->browse(TxtSiteCadCliente->fieldText());
}

void TFrmCadCliente::BdcAuditoriaClick()
{
    // The client shown, once stored; before that, every client's trail.
    Table &t = table();
    const bool stored = t.active() && !t.isEmpty() && t.state() != TableState::Insert;
    shell::openAuditFor(QString::fromStdString(t.tableName()),
                        stored ? t.value("Codigo_Cliente").asInteger() : 0);
}

} // namespace caldrin::registrations
