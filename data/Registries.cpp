/*
 * Holds the fixed catalogue of the six registries and finds entries in it by id or by table name.
 * The catalogue is one constant array built on the first call of registries(), and both finders
 * walk that same array, handing out references or pointers into it rather than copies. An entry
 * stores no rows: it names columns and points at a member of TModuloDados, so a caller needs a
 * data module object to reach the table itself. Nothing changes after the array is built, so the
 * finders can be called in any order.
 */
#include "data/Registries.h"

#include "data/UntModuloDados.h"

namespace caldrin {

namespace {

// These samples stand in for typical cell text where grids share a kind of column. The entries
// keep the bare pointers, which stay valid because string literals live as long as the program.
const char *const sampleDate = "00/00/00";
// For columns that hold a bank's name. The CSF grid has the name in Nome_Banco, so its Banco
// column takes the short sample "000" instead.
const char *const sampleBank = "BANCO DO BRASIL S.A.";
const char *const sampleCompany = "CRUZEIRO COMÉRCIO DE ALIMENTOS LTDA";
const char *const sampleCity = "SÃO JOSÉ DOS CAMPOS/SP";
const char *const sampleMoney = "R$ 100.000,00";

} // namespace

// Designated initializers must follow the member order of RegistryEntry; key, cpf and cnpj are
// left out, so each entry gets the defaults "ID", "CPF" and "CGC". A nullptr title shows the
// column's own name: {"Conta", nullptr, ...} is headed Conta, while {"Agencia", "Agência", ...} is
// headed Agência. The opened values and the lookedUp values each use 0 to 5 once, apart from the
// array order: CSF stands second here, with opened 0 and lookedUp 5. A change to one place must
// keep both sets free of gaps and repeats.
const std::array<RegistryEntry, 6> &registries()
{
    // The consultation opens TbCadCSF first and its lookup filters it last.
    static const std::array<RegistryEntry, 6> all = {{
        {.id = Registry::ChequesIrregulares,
         .table = "tbl_Cheques_Irregulares",
         .member = &TModuloDados::TbCadChequesIrregulares,
         .caption = "Cheques Irregulares",
         .action = "CadCheqIrregular",
         .debtColumn = "Data",
         .entryColumn = nullptr,
         .grid = {{"Data", nullptr, sampleDate},
                  {"Banco", "Nome Banco", sampleBank},
                  {"Agencia", "Agência", "0000-0"},
                  {"Conta", nullptr, "00000000-0"},
                  {"Cheque", nullptr, "000000"},
                  {"Alinea", nullptr, "20 - FOLHA CANCELADA PELO CORRENTISTA"},
                  {"Valor", nullptr, sampleMoney},
                  {"Cidade", nullptr, sampleCity}},
         .letter = {{"Data", "Data do cheque"},
                    {"Banco", "Banco"},
                    {"Agencia", "Agência"},
                    {"Conta", "Conta"},
                    {"Cheque", "Cheque"},
                    {"Alinea", "Alínea"},
                    {"Valor", "Valor"},
                    {"Cidade", "Cidade/UF"}},
         .creditorPrefix = "",
         .creditor = {"Banco", nullptr},
         .opened = 1,
         .lookedUp = 0},
        {.id = Registry::CSF,
         .table = "tbl_CSF",
         .member = &TModuloDados::TbCadCSF,
         .caption = "Cheques sem Fundo",
         .action = "CadCSF",
         .debtColumn = "Data_Debito",
         .entryColumn = "Data_Inclusao",
         .grid = {{"Data_Debito", "Dt. Débito", sampleDate},
                  {"Data_Inclusao", "Dt. Inclusão", sampleDate},
                  {"Banco", nullptr, "000"},
                  {"Nome_Banco", "Nome Banco", sampleBank},
                  {"Agencia", "Agência", "0000-0"},
                  {"Conta", nullptr, "00000000-0"},
                  {"Qtd", "Qtd.", "00"}},
         .letter = {{"Data_Debito", "Data do débito"},
                    {"Data_Inclusao", "Data de inclusão"},
                    {"Nome_Banco", "Banco"},
                    {"Agencia", "Agência"},
                    {"Conta", "Conta"},
                    {"Alinea", "Alínea"},
                    {"Qtd", "Quantidade de cheques"}},
         .creditorPrefix = "",
         .creditor = {"Nome_Banco", nullptr},
         .opened = 0,
         .lookedUp = 5},
        {.id = Registry::FalCon,
         .table = "tbl_Falencia",
         .member = &TModuloDados::TbCadFalCon,
         .caption = "Falência/Concordata",
         .action = "CadFalCon",
         .debtColumn = "Data",
         .entryColumn = nullptr,
         .grid = {{"Data", nullptr, sampleDate},
                  {"Vara", nullptr, "VARA EMPRESARIAL"},
                  {"Natureza", nullptr, "CONCORDATA SUSPENSIVA"},
                  {"Cidade_uf", "Cidade/UF", sampleCity}},
         .letter = {{"Data", "Data do decreto"},
                    {"Vara", "Vara"},
                    {"Natureza", "Natureza"},
                    {"Cidade_uf", "Cidade/UF"}},
         .creditorPrefix = "Juízo da ",
         .creditor = {"Vara", "Cidade_uf"},
         .opened = 2,
         .lookedUp = 1},
        {.id = Registry::Protesto,
         .table = "tbl_Protesto",
         .member = &TModuloDados::TbCadProtesto,
         .caption = "Protestos",
         .action = "CadProtesto",
         .debtColumn = "Data",
         .entryColumn = nullptr,
         .grid = {{"Data", nullptr, sampleDate},
                  {"Cartorio", "Cartório", "0000"},
                  {"Natureza", nullptr, "DUPLICATA MERCANTIL"},
                  {"Valor", nullptr, sampleMoney},
                  {"Cidade_uf", "Cidade/UF", sampleCity}},
         .letter = {{"Data", "Data do protesto"},
                    {"Cartorio", "Cartório"},
                    {"Natureza", "Natureza"},
                    {"Valor", "Valor"},
                    {"Cidade_uf", "Cidade/UF"}},
         .creditorPrefix = "Cartório ",
         .creditor = {"Cartorio", "Cidade_uf"},
         .opened = 3,
         .lookedUp = 2},
        {.id = Registry::RestCom,
         .table = "tbl_Restricoes",
         .member = &TModuloDados::TbCadRestCom,
         .caption = "Restrições Comerciais",
         .action = "CadRestCom",
         .debtColumn = "Data_Debito",
         .entryColumn = "Data_Inclusao",
         .grid = {{"Data_Debito", "Dt. Débito", sampleDate},
                  {"Data_Inclusao", "Dt. Inclusão", sampleDate},
                  {"Empr_Negat", "Empresa", sampleCompany},
                  {"Codigo_Empr", "Código", "000000"},
                  {"Fone", nullptr, "(00) 00000-0000"},
                  {"Email", nullptr, "cobranca@materiaisdeconstrucao.com.br"}},
         .letter = {{"Data_Debito", "Data do débito"},
                    {"Data_Inclusao", "Data de inclusão"},
                    {"Ender_Empr", "Endereço do credor"},
                    {"Cidade_Empr", "Cidade do credor"},
                    {"Uf_Empr", "UF do credor"},
                    {"Fone", "Telefone do credor"},
                    {"Obs", "Observação"}},
         .creditorPrefix = "",
         .creditor = {"Empr_Negat", "Codigo_Empr"},
         .opened = 4,
         .lookedUp = 3},
        {.id = Registry::TeleBloqueio,
         .table = "tbl_Bloqueio",
         .member = &TModuloDados::TbCadTelBloqueio,
         .caption = "Tele Bloqueio",
         .action = "CadTeleBloq",
         .debtColumn = "Data_Debito",
         .entryColumn = "Data_Inclusao",
         .grid = {{"Data_Debito", "Dt. Débito", sampleDate},
                  {"Data_Inclusao", "Dt. Inclusão", sampleDate},
                  {"Empr_Negat", "Nome Empresa", sampleCompany},
                  {"Banco", nullptr, sampleBank},
                  {"Agencia", "Agência", "0000-0"},
                  {"Cheque_inicial", "CH. Inicial", "000000"},
                  {"Cheque_final", "CH. Final", "000000"},
                  {"Tipo", nullptr, "FALSIFICADO"}},
         .letter = {{"Data_Debito", "Data do débito"},
                    {"Data_Inclusao", "Data de inclusão"},
                    {"Banco", "Banco"},
                    {"Agencia", "Agência"},
                    {"Conta", "Conta"},
                    {"Cheque_inicial", "Cheque inicial"},
                    {"Cheque_final", "Cheque final"},
                    {"Tipo", "Tipo"},
                    {"Alinea", "Motivo"},
                    {"Fone_Negat", "Telefone do credor"}},
         .creditorPrefix = "",
         .creditor = {"Empr_Negat", nullptr},
         .opened = 5,
         .lookedUp = 4},
    }};
    // The array is static, so references and pointers to its entries outlive the call and callers
    // may keep them; nobody frees them.
    return all;
}

// Searches by the id field, not by using the enum value as an index, so the array's order can
// follow the screen without breaking this lookup.
const RegistryEntry &registry(Registry id)
{
    for (const RegistryEntry &r : registries())
        if (r.id == id)
            return r;
    // Each of the six enumerators has an entry, so this is reached only by a value cast from
    // outside the enum. It then yields the first entry, ChequesIrregulares, with no error; moving
    // another entry to the front changes that result.
    return registries().front();
}

// Unlike registry(), a miss is an ordinary answer here, so callers must test the pointer before
// using it. The result points into the shared array.
const RegistryEntry *registryOf(const std::string &table)
{
    // std::string against const char * compares the characters, not the addresses, and letter case
    // counts: "tbl_CSF" finds the CSF entry, "tbl_csf" or an empty name finds none. Table names
    // must stay unique, as the first match wins.
    for (const RegistryEntry &r : registries())
        if (table == r.table)
            return &r;
    return nullptr;
}

} // namespace caldrin
