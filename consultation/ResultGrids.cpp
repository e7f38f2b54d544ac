/*
 * Holds the fixed description of the six result grids, which the screen, the report and the
 * statement share. Each entry joins captions and control names to a table object taken from
 * registries() by position, followed by parallel lists of columns, titles and sample values. A
 * change to one entry therefore shows in all the places that walk the array.
 */
#include "consultation/ResultGrids.h"

#include "consultation/ConsultaBase.h"

namespace caldrin::consultation {

namespace {

// Sample texts like these set column widths only; they are never shown as data.
const char *const sampleDate = "00/00/00";
const char *const sampleBank = "BANCO DO BRASIL S.A.";
const char *const sampleCompany = "CRUZEIRO COMÉRCIO DE ALIMENTOS LTDA";
const char *const sampleCity = "SÃO JOSÉ DOS CAMPOS/SP";
const char *const sampleMoney = "R$ 100.000,00";

} // namespace

// The six result pairs, top to bottom.
const std::array<ResultGrid, 6> &resultGrids()
{
    // Built once, on the first call. Entry i takes registries()[i], so the two orders must stay in
    // step. Within an entry, columns, titles and samples match by position, and adding a column
    // means adding to all three. An empty title falls back to the column name: in the first grid
    // Data is shown as "Data", while Banco is shown as "Nome Banco". Banco is a bank's name there
    // but a number in the second grid, hence the different samples.
    static const std::array<ResultGrid, 6> grids = {{
        {"Cheques Irregulares",
         "LblCheqIrre",
         "DbConsCheqIrregular",
         "DsConsCheqIrregular",
         registries()[0].table,
         {"Data", "Banco", "Agencia", "Conta", "Cheque", "Alinea", "Valor", "Cidade"},
         {"", "Nome Banco", "Agência", "", "", "", "", ""},
         {sampleDate, sampleBank, "0000-0", "00000000-0", "000000",
          "20 - FOLHA CANCELADA PELO CORRENTISTA", sampleMoney, sampleCity}},
        {"Cheques sem Fundo",
         "LblCheqSF",
         "DbConsCheqSFundo",
         "DsConsCheqSFundo",
         registries()[1].table,
         {"Data_Debito", "Data_Inclusao", "Banco", "Nome_Banco", "Agencia", "Conta", "Qtd"},
         {"Dt. Débito", "Dt. Inclusão", "", "Nome Banco", "Agência", "", "Qtd."},
         {sampleDate, sampleDate, "000", sampleBank, "0000-0", "00000000-0", "00"}},
        {"Falência/Concordata",
         "LblFalencia",
         "DbConsFalencia",
         "DsConsFalencia",
         registries()[2].table,
         {"Data", "Vara", "Natureza", "Cidade_uf"},
         {"", "", "", "Cidade/UF"},
         {sampleDate, "VARA EMPRESARIAL", "CONCORDATA SUSPENSIVA", sampleCity}},
        {"Protestos",
         "LblProtesto",
         "DBConsProtesto",
         "DsConsProtesto",
         registries()[3].table,
         {"Data", "Cartorio", "Natureza", "Valor", "Cidade_uf"},
         {"", "Cartório", "", "", "Cidade/UF"},
         {sampleDate, "0000", "DUPLICATA MERCANTIL", sampleMoney, sampleCity}},
        {"Restrições Comerciais",
         "LblRest",
         "DbRestCom",
         "DsRestCom",
         registries()[4].table,
         {"Data_Debito", "Data_Inclusao", "Empr_Negat", "Codigo_Empr", "Fone", "Email"},
         {"Dt. Débito", "Dt. Inclusão", "Empresa", "Código", "", ""},
         {sampleDate, sampleDate, sampleCompany, "000000", "(00) 00000-0000",
          "cobranca@materiaisdeconstrucao.com.br"}},
        {"Tele Bloqueio",
         "LblTeleBloq",
         "DbConsTeleBloq",
         "DsConsTeleBloq",
         registries()[5].table,
         {"Data_Debito", "Data_Inclusao", "Empr_Negat", "Banco", "Agencia", "Cheque_inicial",
          "Cheque_final", "Tipo"},
         {"Dt. Débito", "Dt. Inclusão", "Nome Empresa", "", "Agência", "CH. Inicial", "CH. Final",
          ""},
         {sampleDate, sampleDate, sampleCompany, sampleBank, "0000-0", "000000", "000000",
          "FALSIFICADO"}},
    }};
    // The array has static storage, so references to it and its entries stay valid until the
    // program ends.
    return grids;
}

} // namespace caldrin::consultation
