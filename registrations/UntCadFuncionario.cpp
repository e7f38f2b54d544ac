/*
 * Builds the employee form in two tabs and supplies the steps that differ for employees. The
 * constructor binds widgets to columns of TbCadFuncionario, then hands configure() the edits that
 * the common registration logic works with. writeNovoValues fills in the date and masks of a new
 * record, prepareSave completes an empty observation, and the button slots write a fresh code and
 * password or mail the address shown. The record behind table() is the state they share.
 */
#include "registrations/UntCadFuncionario.h"

#include "controls/Edits.h"
#include "controls/Lists.h"
#include "data/DocumentRules.h"
#include "data/UntModuloDados.h"
#include "platform/Formats.h"
#include "platform/Platform.h"
#include "shell/DocumentCheck.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace caldrin::registrations {

using controls::CharCase;

// The numbers must match the entries given to TxtLocSexoCadFunc: the list offers bare digits, so
// this text is what tells the operator their meaning. Renumbering it would change how records
// already stored are read.
const char *const TFrmCadFuncionario::sexLegend =
    "1 - Masculino      2 - Feminino     3 - Hermafrodita";
// Pairs with the entries "1" to "6" of TxtLocEstCivilCadFunc in the same way; a new status needs
// both a legend text and a list entry.
const char *const TFrmCadFuncionario::maritalLegend =
    "1 - Solteiro(a)   2 - Casado(a)   3 - Separado(a)   4 - Divorciado(a) "
    "5 - Viúvo(a)      6 - Concubinato";

namespace {
// The backslashes mark the dots and the hyphen as literals between eight character places, so
// 12345678 shows as 1.234.567-8. The client screen gives its RG the CPF mask instead.
const char *const rgMask = "!#\\.###\\.###\\-#;1;_";
// Eight places with a literal hyphen after the fifth: 12345678 shows as 12345-678.
const char *const cepMask = "!#####\\-###;1;_";
} // namespace

// Counterpart of boundEdit for lists: creates an editable, upper-case combo with fixed entries and
// binds it to one column. The screen is its Qt parent and so owns it; the caller still has to
// place it in a layout.
controls::DBComboBox *TFrmCadFuncionario::boundList(const char *name, const char *column,
                                                    const QStringList &entries)
{
    auto *l = new controls::DBComboBox(this);
    l->setObjectName(name);
    l->setEditable(true);
    l->addItems(entries);
    l->setCharCase(CharCase::Upper);
    l->setDataSource(dataSource());
    l->setDataField(column);
    return l;
}

TFrmCadFuncionario::TFrmCadFuncionario(QWidget *parent)
    : RegistrationScreen(ModuloDados()->TbCadFuncionario,
                         {"FrmCadFuncionario", "CALDRIN - Cadastro de Funcionários",
                          "DsCadFuncionario", "TxtLocFuncionario",
                          "Localizar Funcionário:", "Nome"},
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

    TxtCodCadFund = boundEdit("TxtCodCadFund", "Codigo_Func", CharCase::Upper);
    // The database assigns the number; a typed one would fake a chosen employee for Excluir.
    TxtCodCadFund->setReadOnlyData(true);
    addLabelled(pg, 0, 0, "Código", TxtCodCadFund);
    TxtDCadCadFunc = boundEdit("TxtDCadCadFunc", "Data_Cad", CharCase::Upper);
    addLabelled(pg, 0, 2, "Data do Cadastro", TxtDCadCadFunc);
    TxtNomeCadFunc = boundEdit("TxtNomeCadFunc", "Nome", CharCase::Upper);
    addLabelled(pg, 1, 0, "Nome", TxtNomeCadFunc, 3);
    TxtProfissaoCadFunc = boundEdit("TxtProfissaoCadFunc", "Profissao", CharCase::Upper);
    addLabelled(pg, 2, 0, "Profissão", TxtProfissaoCadFunc, 3);

    // Bare digits only; the label beside the list carries their meaning.
    TxtLocSexoCadFunc = boundList("TxtLocSexoCadFunc", "Sexo", {"1", "2", "3"});
    addLabelled(pg, 3, 0, "Sexo", TxtLocSexoCadFunc);
    auto *sex = new QLabel(QString::fromUtf8(sexLegend), personal);
    sex->setObjectName("LblSexo");
    pg->addWidget(sex, 3, 2, 1, 2);
    TxtLocEstCivilCadFunc =
        boundList("TxtLocEstCivilCadFunc", "Estado_Civil", {"1", "2", "3", "4", "5", "6"});
    addLabelled(pg, 4, 0, "Estado Civíl", TxtLocEstCivilCadFunc);
    auto *marital = new QLabel(QString::fromUtf8(maritalLegend), personal);
    marital->setObjectName("LblEstCivil");
    marital->setWordWrap(true);
    pg->addWidget(marital, 4, 2, 1, 2);

    TxtDNascCadFunc = boundEdit("TxtDNascCadFunc", "Data_Nascimento", CharCase::Upper);
    addLabelled(pg, 5, 0, "Data Nascimento", TxtDNascCadFunc);
    TxtNascioCadFunc = boundEdit("TxtNascioCadFunc", "Nacionalidade", CharCase::Upper);
    addLabelled(pg, 5, 2, "Nacionalidade", TxtNascioCadFunc);
    TxtRGCadFunc = boundEdit("TxtRGCadFunc", "RG", CharCase::Upper);
    addLabelled(pg, 6, 0, "RG", TxtRGCadFunc);
    TxtOrgEmiCadFunc = boundEdit("TxtOrgEmiCadFunc", "Org_Emissor", CharCase::Upper);
    addLabelled(pg, 6, 2, "Org. Emissor", TxtOrgEmiCadFunc);
    TxtDEmiCadFunc = boundEdit("TxtDEmiCadFunc", "Data_Emissao", CharCase::Upper);
    addLabelled(pg, 7, 0, "Data Emissão", TxtDEmiCadFunc);
    TxtCPFCadFunc = boundEdit("TxtCPFCadFunc", "CPF", CharCase::Upper);
    addLabelled(pg, 7, 2, "CPF", TxtCPFCadFunc);

    TxtOBSCadFunc = addObservationMemo(pg, 8, "TxtOBSCadFunc");

    // The code edit goes with the column "Codigo", which is not the "Codigo_Func" shown at the top
    // of the page: that one is the number the database assigns. The three widgets are kept because
    // Params below needs them as required fields and as an extra.
    const CodePassword cp = addCodePasswordGroup(personal, "TxtCodCodSenCadFunc", "Codigo",
                                                 "TxtSenCodSenCadFunc");
    TxtCodCodSenCadFunc = cp.code;
    TxtSenCodSenCadFunc = cp.password;
    BdcGerarCodSen = cp.generator;
    pg->addWidget(cp.group, 9, 0, 1, 4);

    // Created without a parent; addTab hands the page to the tab widget, which from then on owns
    // it.
    auto *address = new QWidget;
    address->setObjectName("DadosEndereco");
    auto *ag = new QGridLayout(address);
    PageControl1->addTab(address, "Dados de Endereço");

    TxtEndCadFunc = boundEdit("TxtEndCadFunc", "Endereco", CharCase::Upper);
    addLabelled(ag, 0, 0, "Endereço", TxtEndCadFunc, 3);
    TxtCidadeCadFunc = boundEdit("TxtCidadeCadFunc", "Cidade", CharCase::Upper);
    addLabelled(ag, 1, 0, "Cidade", TxtCidadeCadFunc);
    TxtBairroCadFunc = boundEdit("TxtBairroCadFunc", "Bairro", CharCase::Upper);
    addLabelled(ag, 1, 2, "Bairro", TxtBairroCadFunc);
    TxtCEPCadFunc = boundEdit("TxtCEPCadFunc", "CEP", CharCase::Upper);
    addLabelled(ag, 2, 0, "CEP", TxtCEPCadFunc);
    TxtLocUFCadFunc = boundList("TxtLocUFCadFunc", "UF",
                                QStringList(documents::ufCodes.begin(), documents::ufCodes.end()));
    addLabelled(ag, 2, 2, "UF", TxtLocUFCadFunc);
    TxtFoneCadFunc = boundEdit("TxtFoneCadFunc", "Fone", CharCase::Upper);
    addLabelled(ag, 3, 0, "Fone", TxtFoneCadFunc);
    TxtEMailCadFunc = boundEdit("TxtEMailCadFunc", "E_MAIL", CharCase::Lower);
    addLabelled(ag, 4, 0, "E-Mail", TxtEMailCadFunc, 2);
    BdcEMail = new QPushButton("&Enviar E-Mail", address);
    BdcEMail->setObjectName("BdcEMail");
    // Qt lets Enter press an auto-default button in a dialog; turning that off keeps Enter for
    // walking through the fields.
    BdcEMail->setAutoDefault(false);
    ag->addWidget(BdcEMail, 4, 3);
    // Row 5 is empty and takes the spare height, so the rows above stay together at the top.
    ag->setRowStretch(5, 1);

    PageControl1->setCurrentIndex(0);

    // The order of this list is the order of the walk. It crosses the tabs: after TxtOBSCadFunc on
    // the first page comes TxtEndCadFunc on the second.
    setEnterMovesFocus({TxtCodCadFund, TxtDCadCadFunc, TxtNomeCadFunc, TxtProfissaoCadFunc,
                        TxtLocSexoCadFunc, TxtLocEstCivilCadFunc, TxtDNascCadFunc, TxtNascioCadFunc,
                        TxtRGCadFunc, TxtOrgEmiCadFunc, TxtDEmiCadFunc, TxtCPFCadFunc,
                        TxtOBSCadFunc, TxtEndCadFunc, TxtCidadeCadFunc, TxtBairroCadFunc,
                        TxtCEPCadFunc, TxtLocUFCadFunc, TxtFoneCadFunc});

    on(BdcGerarCodSen, &QPushButton::clicked, &TFrmCadFuncionario::BdcGerarCodSenClick);
    on(BdcEMail, &QPushButton::clicked, &TFrmCadFuncionario::BdcEMailClick);

    // The employee's CPF is never searched for: a wrong one is only pointed out.
    shell::warnOnInvalidDocument(TxtCPFCadFunc, documents::Kind::Cpf);

    Params p;
    p.novoFocus = TxtNomeCadFunc;
    // The required fields lie on both tabs; the last three are on the address page. The CPF must
    // be filled in, but its check digits are only warned about. The registration date is not
    // listed, since writeNovoValues supplies it.
    p.required = {TxtNomeCadFunc, TxtProfissaoCadFunc, TxtCodCodSenCadFunc, TxtSenCodSenCadFunc,
                  TxtRGCadFunc,   TxtDNascCadFunc,     TxtDEmiCadFunc,      TxtCPFCadFunc,
                  TxtEndCadFunc,  TxtCidadeCadFunc,    TxtBairroCadFunc};
    p.failureFocus = TxtNomeCadFunc;
    p.successMessage = "Cliente cadastrado com sucesso!";
    p.chosenEdit = TxtCodCadFund;
    p.extras = {BdcGerarCodSen};
    configure(std::move(p));
}

// Prepares a new record: the registration date is today without a time of day, and the masks are
// set by column name rather than on the edits. This is the only place where this class sets masks.
void TFrmCadFuncionario::writeNovoValues()
{
    table().setValue("Data_Cad", Value::dateTime(platform::toDateTime(platform::now().date())));
    setColumnMask("Data_Nascimento", shell::dateMask);
    setColumnMask("RG", rgMask);
    setColumnMask("Data_Emissao", shell::dateMask);
    setColumnMask("CPF", documents::cpfMask);
    setColumnMask("CEP", cepMask);
}

// Never refuses the save: it only makes sure that the observation is not stored empty.
// TFrmCadCliente differs here, as its override returns false for an invalid CPF or CNPJ.
bool TFrmCadFuncionario::prepareSave()
{
    static const QString noObservation = QStringLiteral("Sem observação!");
    if (TxtOBSCadFunc->fieldText().isEmpty()) {
        // Column and memo both: the memo writes its own text into the record at the post.
        table().setText("OBS", noObservation.toStdString());
        // Read again because writing the column may already have refreshed the memo; the text is
        // set only when the two still differ.
        if (TxtOBSCadFunc->fieldText() != noObservation)
            TxtOBSCadFunc->setPlainText(noObservation);
    }
    return true;
}

// Code and password are drawn separately and written to the record, not to the edits. A draw of
// 482913 therefore ends up as 4829.
void TFrmCadFuncionario::BdcGerarCodSenClick()
{
    // Six draws each; the four-character columns keep the first four digits.
    table().setText("Codigo", "");
    table().setText("Codigo", drawDigits(6).toStdString());
    table().setText("Senha", "");
    table().setText("Senha", drawDigits(6).toStdString());
}

void TFrmCadFuncionario::BdcEMailClick()
{
    platform::sendMail(TxtEMailCadFunc->fieldText(), TxtEMailCadFunc);
}

} // namespace caldrin::registrations
