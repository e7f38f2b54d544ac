/*
 * Holds the per-registry differences of the locator and record screens as two constant tables,
 * together with the entry lists for two drop-downs. Callers pass a registry, and a linear search
 * on each row's registry field returns a reference to that registry's row. The record screen then
 * builds its controls from that row and keeps consulting it while it runs, for focus, required
 * fields and menu state. Tables and lists are built on first use and never change afterwards, so
 * the references handed out stay valid while screens are open. A registry without a row gets the
 * first row instead of an error.
 */
#include "restrictions/RestrictionMembers.h"

#include "data/DocumentRules.h"

namespace caldrin::restrictions {

namespace {

using controls::CharCase;
using K = ControlKind;

// Rows are filled by position, so their order must follow the member order of RecordMember.
// Neighbouring names are all plain strings and neighbouring flags all bools, so a swapped pair
// still compiles. For example, the CSF row ends true, nullptr, true, false, false, nullptr:
// Cancelar is allowed while discontinuing, there is no e-mail edit, the bank code is copied, the
// navigator group is neither in the body nor shown at start, and there is no postal-code edit.
const std::vector<RecordMember> &recordMembers()
{
    // Control names tie a row together, odd spellings included: "TxtNomeCadRestCon" is both the
    // name edit and a required entry, so both must change at once. Salvar looks required names up
    // among the screen's children, and a name that matches nothing reads as empty text, so every
    // save would be refused. A mismatched emailEdit or cepEdit merely loses its button or check.
    // Copying the bank code suits CSF, whose list is bound to Nome_Banco; in the other rows with a
    // bank list, that list is itself bound to Banco, and the copy would overwrite the chosen name.
    static const std::vector<RecordMember> members = {
        {Registry::ChequesIrregulares,
         "FrmCadCheqIrregulares",
         "CALDRIN -  Cadastro de Cheques Irregulares",
         "CALDRIN -  Cadastro de Cheques Irregulares",
         "CALDRIN -  Exclusão de Cheques Irregulares",
         "DsCadCheqIrregulares",
         "TxtCPFCadCheqIrregulares",
         "TxtCNPJCadCheqIrregulares",
         "TxtNomeCadCheqIrregulares",
         true,
         {
             {"Data", "TxtDataCadCheqIrregulares", K::Edit, "Data"},
             {"Alínea", "TxtLineaCadCheqIrregulares", K::Edit, "Alinea"},
             {"Banco", "TxtLocBancoCadCheqIrregulares", K::BankList, "Banco"},
             {"Agencia", "TxtAgenciaCadCheqIrregulares", K::Edit, "Agencia"},
             {"Conta", "TxtContaCadCheqIrregulares", K::Edit, "Conta"},
             {"Cheque", "TxtChequeCadCheqIrregulares", K::Edit, "Cheque"},
             {"Valor", "TxtVlrCadCheqIrregulares", K::Edit, "Valor"},
             {"Cidade/UF", "TxtCidadeCadCheqIrregulares", K::Edit, "Cidade"},
         },
         "TxtDesconCadCheqIrregulares",
         BoxPlace::Body,
         {"TxtCodCadCheqIrregulares", "TxtCodClienCadCheqIrregulares", "TxtDCadCadCheqIrregulares",
          "TxtUsuCadCheqIrregulares"},
         "Data",
         "TxtLineaCadCheqIrregulares",
         {"TxtNomeCadCheqIrregulares", "TxtLocBancoCadCheqIrregulares", "TxtVlrCadCheqIrregulares",
          "TxtAgenciaCadCheqIrregulares", "TxtContaCadCheqIrregulares"},
         "TxtLineaCadCheqIrregulares",
         true,
         nullptr,
         false,
         true,
         false,
         nullptr},
        {Registry::CSF,
         "FrmCadCSF",
         "CALDRIN - Cadastro de Cheques sem Fundo",
         "CALDRIN -  Cadastro de Cheques sem Fundo",
         "CALDRIN -  Exclusão de Cheques sem Fundo",
         "DsCadCSF",
         "TxtCPFCadCSF",
         "TxtCGCCadCSF",
         "TxtNomeCadCSF",
         false,
         {
             {"Data Débito", "TxtDDebCadCSF", K::Edit, "Data_Debito"},
             {"Data Inclusão", "TxtDInclusaoCadCSF", K::Edit, "Data_Inclusao"},
             {"Alínea", "TxtAlineaCadCSF", K::Edit, "Alinea"},
             {"Banco", "TxtBancoCadCSF", K::DisabledEdit, "Banco"},
             {"Nome Banco", "TxtLocBancoCadCSF", K::BankList, "Nome_Banco"},
             {"Agencia", "TxtAgenciaCadCSF", K::Edit, "Agencia"},
             {"Conta", "TxtContaCadCSF", K::Edit, "Conta"},
             {"Qtd", "TxtQtdCadCSF", K::Edit, "Qtd"},
         },
         "TxtDescontCadCSF",
         BoxPlace::Body,
         {"TxtCodCadCSF", "TxtCodCliCadCSF", "TxtDCadCSF", "TxtUsuCadCSF"},
         "DtCad",
         "TxtDDebCadCSF",
         {"TxtNomeCadCSF", "TxtLocBancoCadCSF", "TxtDDebCadCSF", "TxtAlineaCadCSF",
          "TxtAgenciaCadCSF", "TxtContaCadCSF", "TxtDInclusaoCadCSF"},
         "TxtDInclusaoCadCSF",
         true,
         nullptr,
         true,
         false,
         false,
         nullptr},
        {Registry::FalCon,
         "FrmCadFalCon",
         "CALDRIN - Cadastro de Falência/Concordata",
         "CALDRIN -  Cadastro de Falência/Concordata",
         "CALDRIN -  Exclusão de Falência/Concordata",
         "DsCadFalCon",
         "TxtCPFCadFalCon",
         "TxtCGCCadFalCon",
         "TxtNomeCadFalCon",
         true,
         {
             {"Data", "TxtDataCadFalCon", K::Edit, "Data"},
             {"Vara", "TxtVaraCadFalCon", K::Edit, "Vara"},
             {"Natureza", "TxtNaturezaCadFalCon", K::Edit, "Natureza"},
             {"Cidade/UF", "TxtCidadeUfCadFalCon", K::Edit, "Cidade_uf"},
         },
         "TxtDesconCadFalCon",
         BoxPlace::Body,
         {"TxtCodCadFalCon", "TxtCodCliCadFalCon", "TxtDtCadCadFalCon", "TxtUsuCadFalCon"},
         nullptr,
         "TxtDataCadFalCon",
         {"TxtNomeCadFalCon", "TxtDataCadFalCon", "TxtVaraCadFalCon", "TxtCidadeUfCadFalCon",
          "TxtNaturezaCadFalCon"},
         "TxtDataCadFalCon",
         true,
         nullptr,
         false,
         false,
         true,
         nullptr},
        {Registry::Protesto,
         "FrmCadProtesto",
         "CALDRIN - Cadastro de Protesto",
         "CALDRIN -  Cadastro de Protesto",
         "CALDRIN -  Exclusão de Protesto",
         "DsCadProtesto",
         "TxtCPFCadProtesto",
         "TxtCGCCadProtesto",
         "TxtNomeCadProtesto",
         false,
         {
             {"Data", "TxtDataCadProtesto", K::Edit, "Data"},
             {"Cartório", "TxtCartorioCadProtesto", K::Edit, "Cartorio"},
             {"Natureza", "TxtNatuCadProtesto", K::Edit, "Natureza"},
             {"Valor", "TxtVlrCadProtesto", K::Edit, "Valor"},
             {"Cidade/UF", "TxtCidadeUFCadProtesto", K::Edit, "Cidade_uf"},
         },
         "TxtDesconCadProtesto",
         BoxPlace::Body,
         {"TxtCodCadProtesto", "TxtCodCliCadProtesto", "TxtDtCadCadProtesto", "TxtUsuCadProtesto"},
         nullptr,
         "TxtDataCadProtesto",
         {"TxtNomeCadProtesto", "TxtDataCadProtesto", "TxtCartorioCadProtesto",
          "TxtNatuCadProtesto", "TxtVlrCadProtesto", "TxtCidadeUFCadProtesto"},
         "TxtDataCadProtesto",
         true,
         nullptr,
         false,
         false,
         false,
         nullptr},
        {Registry::RestCom,
         "FrmCadRestCom",
         "CALDRIN - Cadastro de Restrições Comerciais",
         "CALDRIN -  Cadastro de Restrições Comerciais",
         "CALDRIN -  Exclusão de Restrições Comerciais",
         "DsCadRestCom",
         "TxtCPFCadRestCom",
         "TxtCGCCadRestCom",
         "TxtNomeCadRestCon",
         false,
         {
             {"Data Débito", "TxtDDebCadRestCom", K::Edit, "Data_Debito"},
             {"Data Inclusão", "TxtDIncCadRestCom", K::Edit, "Data_Inclusao"},
             {"Empresa", "TxtEnpreNegCadRestCom", K::Edit, "Empr_Negat"},
             {"Cód. Empresa", "TxtCodEmpreCadRestCom", K::Edit, "Codigo_Empr"},
             {"Endereço", "TxtEndEmpreCadRestCom", K::Edit, "Ender_Empr"},
             {"CEP", "TxtCEPEmpreCadRestCom", K::Edit, "Cep_Empr"},
             {"Cidade", "TxtCidadeEmpreCadRestCom", K::Edit, "Cidade_Empr"},
             {"UF", "TxtLocUFEmpreCadRestCom", K::UfList, "Uf_Empr"},
             {"Fone", "TxtFoneCadRestCom", K::Edit, "Fone"},
             {"Fax", "TxtFaxCadRestCom", K::Edit, "Fax"},
             {"Email", "TxtEmailCadRestCom", K::Edit, "Email", CharCase::Lower},
             {"Obs", "TxtObsCadRestCom", K::Edit, "Obs"},
         },
         "TxtDesconCadRestCom",
         BoxPlace::NavigatorGroup,
         {"TxtCodCadRestCom", "TxtCodCliCadRestCom", "TxtDtCadCadRestCom", "TxtUsuCadRestCom"},
         nullptr,
         "TxtDDebCadRestCom",
         {"TxtNomeCadRestCon", "TxtDDebCadRestCom", "TxtDIncCadRestCom", "TxtEnpreNegCadRestCom",
          "TxtCodEmpreCadRestCom", "TxtCidadeEmpreCadRestCom"},
         "TxtDDebCadRestCom",
         false,
         "TxtEmailCadRestCom",
         false,
         false,
         false,
         "TxtCEPEmpreCadRestCom"},
        {Registry::TeleBloqueio,
         "FrmCadTeleBloqueio",
         "CALDRIN - Cadastro de Tele Bloqueio",
         "CALDRIN -  Cadastro de Tele Bloqueio",
         "CALDRIN -  Exclusão de Tele Bloqueio",
         "DsCadTelBloqueio",
         "TxtCPFCadTeleBloq",
         "TxtCGCCadTeleBloq",
         "TxtNomeCadTeleBloq",
         false,
         {
             {"Data Débito", "TxtDDebCadTeleBloq", K::Edit, "Data_Debito"},
             {"Data Inclusão", "TxtDIncCadTeleBloq", K::Edit, "Data_Inclusao"},
             {"Empresa", "TxtEmpreNegatCadTeleBloq", K::Edit, "Empr_Negat"},
             {"Banco", "TxtLocBancoCadTeleBloq", K::BankList, "Banco"},
             {"Agência", "TxtAgenciaCadTeleBloq", K::Edit, "Agencia"},
             {"Conta", "TxtContaCadTeleBloq", K::Edit, "Conta"},
             {"Tipo", "TxtLocTipoCadTeleBloq", K::TipoList, "Tipo"},
             {"Cheque Inicial", "TxtCheqIniCadTeleBloq", K::Edit, "Cheque_inicial"},
             {"Cheque Final", "TxtCheqFinalCadTeleBloq", K::Edit, "Cheque_final"},
             {"Qtde", "TxtQtdeCadTeleBloq", K::Edit, "Qtd"},
             {"Alinea", "TxtAliCadTeleBloq", K::Edit, "Alinea"},
             {"Fone", "TxtFoneEmpreCadTeleBloq", K::Edit, "Fone_Negat"},
             {"E-Mail", "TxtEmailEmpreCadTeleBloq", K::Edit, "Email_Negat", CharCase::Lower},
             {"Obs", "TxtObsCadTeleBloq", K::Edit, "Obs"},
         },
         "TxtDesconCadTeleBloq",
         BoxPlace::NavigatorGroup,
         {"TxtCodCadTeleBloq", "TxtCodCliCadTeleBloq", "TxtDtCadCadTeleBloq", "TxtUsuCadTeleBloq"},
         nullptr,
         "TxtDDebCadTeleBloq",
         {"TxtNomeCadTeleBloq", "TxtDDebCadTeleBloq", "TxtDIncCadTeleBloq",
          "TxtEmpreNegatCadTeleBloq", "TxtLocBancoCadTeleBloq", "TxtAgenciaCadTeleBloq",
          "TxtContaCadTeleBloq", "TxtLocTipoCadTeleBloq", "TxtCheqIniCadTeleBloq",
          "TxtCheqFinalCadTeleBloq", "TxtQtdeCadTeleBloq", "TxtAliCadTeleBloq"},
         "TxtDDebCadTeleBloq",
         false,
         "TxtEmailEmpreCadTeleBloq",
         false,
         false,
         false,
         nullptr},
    };
    // Returned by reference because recordMember passes on references to single rows; returning
    // the vector by value would leave those dangling.
    return members;
}

// Control names are not unique across these rows: CSF, FalCon, Protesto and TeleBloqueio share all
// six, and RestCom shares the two button names. Only the screen name tells the designs apart, so a
// control has to be looked up within its own screen. The first row is the one whose limparClears
// is false.
const std::vector<LocatorMember> &locatorMembers()
{
    // In both pairs the CNPJ name comes before the CPF name, and a swap would compile unnoticed.
    // RestrictionLocator keeps a reference to its row rather than a copy, so the table has to
    // outlive every locator screen; static storage provides that.
    static const std::vector<LocatorMember> members = {
        {Registry::ChequesIrregulares, "FrmCadRestricoes", "CALDRIN - Cheques Irregulares",
         "RBCgcCnpj", "RBCpf", "TxtNumeroCGCCNPJLocCliFiltro", "TxtNumeroCPFLocCliFiltro",
         "BdcExcluir", "BdcCadastrar", false},
        {Registry::CSF, "FrmCadRestricoesCSF", "CALDRIN - Cheques sem Fundo", "RBCgcCnpjCSF",
         "RBCpfCSF", "TxtNumeroCGCCNPJLocCliFiltroCSF", "TxtNumeroCPFLocCliFiltroCSF",
         "BdcExcluirCSF", "BdcCadastrarCSF", true},
        {Registry::FalCon, "FrmCadRestricoesFalCon", "CALDRIN - Falência/Concordata",
         "RBCgcCnpjCSF", "RBCpfCSF", "TxtNumeroCGCCNPJLocCliFiltroCSF",
         "TxtNumeroCPFLocCliFiltroCSF", "BdcExcluirCSF", "BdcCadastrarCSF", true},
        {Registry::Protesto, "FrmCadRestricoesProt", "CALDRIN - Protesto", "RBCgcCnpjCSF",
         "RBCpfCSF", "TxtNumeroCGCCNPJLocCliFiltroCSF", "TxtNumeroCPFLocCliFiltroCSF",
         "BdcExcluirCSF", "BdcCadastrarCSF", true},
        {Registry::RestCom, "FrmCadRestricoesCom", "CALDRIN - Restrições Comerciais",
         "RBCgcCnpjCom", "RBCpfCom", "TxtNumeroCGCCNPJLocCliFiltroCom",
         "TxtNumeroCPFLocCliFiltroCom", "BdcExcluirCSF", "BdcCadastrarCSF", true},
        {Registry::TeleBloqueio, "FrmCadRestricoesTeleBloq", "CALDRIN - Tele Bloqueio",
         "RBCgcCnpjCSF", "RBCpfCSF", "TxtNumeroCGCCNPJLocCliFiltroCSF",
         "TxtNumeroCPFLocCliFiltroCSF", "BdcExcluirCSF", "BdcCadastrarCSF", true},
    };
    return members;
}

} // namespace

// Matches on the registry field and not on position, so rows may be reordered, except that
// whichever stands first is also the fallback. createRecordScreen passes the result straight to
// the screen's constructor.
const RecordMember &recordMember(Registry r)
{
    // The loop variable must remain a reference, since the row itself is returned; a copy would
    // die with the loop. The first match wins, so a second row for the same registry would never
    // be reached.
    for (const auto &m : recordMembers())
        if (m.registry == r)
            return m;
    // Reached when no row carries r. The caller then gets the ChequesIrregulares row, and as
    // table() follows the row's own registry, the screen would also work on that registry's table.
    // A new registry therefore needs its row before it is used. The table must not be empty,
    // because front() on an empty vector is undefined.
    return recordMembers().front();
}

// Searches the locator table independently of the record table, so a registry has to be entered in
// both.
const LocatorMember &locatorMember(Registry r)
{
    for (const auto &m : locatorMembers())
        if (m.registry == r)
            return m;
    // The row returned here has a registry field different from r, which is the only sign a caller
    // has that the lookup missed.
    return locatorMembers().front();
}

// Suggestions, not a constraint: the record screen puts them in an editable list, so other text
// can be typed. They are in capitals like the typed text, which that list sets to upper case.
const QStringList &tipoEntries()
{
    // The order here is the order in the drop-down.
    static const QStringList entries = {"SUSTADO", "ROUBADO", "FURTADO", "ESTRAVIADO",
                                        "FALSIFICADO"};
    return entries;
}

// Used for the fields of kind UfList, in an editable list as well, so a stored value need not be
// one of these codes.
const QStringList &ufEntries()
{
    // Copied once from the array in the document rules, converting each code to a QString, so the
    // codes are kept in one place and the drop-down follows that array's order.
    static const QStringList entries(documents::ufCodes.begin(), documents::ufCodes.end());
    return entries;
}

} // namespace caldrin::restrictions
