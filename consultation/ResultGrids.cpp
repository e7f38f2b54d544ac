#include "consultation/ResultGrids.h"

namespace caldrin::consultation {

// The six result pairs, top to bottom.
const std::array<ResultGrid, 6> &resultGrids()
{
    static const std::array<ResultGrid, 6> grids = {{
        {"Cheques Irregulares",
         "LblCheqIrre",
         "DbConsCheqIrregular",
         "DsConsCheqIrregular",
         &TModuloDados::TbCadChequesIrregulares,
         {"Data", "Banco", "Agencia", "Conta", "Cheque", "Alinea", "Valor", "Cidade"},
         {"", "Nome Banco", "Agência", "", "", "", "", ""}},
        {"Cheques sem Fundo",
         "LblCheqSF",
         "DbConsCheqSFundo",
         "DsConsCheqSFundo",
         &TModuloDados::TbCadCSF,
         {"Data_Debito", "Data_Inclusao", "Banco", "Nome_Banco", "Agencia", "Conta", "Qtd"},
         {"Dt. Débito", "Dt. Inclusão", "", "Nome Banco", "Agência", "", "Qtd."}},
        {"Falência/Concordata",
         "LblFalencia",
         "DbConsFalencia",
         "DsConsFalencia",
         &TModuloDados::TbCadFalCon,
         {"Data", "Vara", "Natureza", "Cidade_uf"},
         {"", "", "", "Cidade/UF"}},
        {"Protestos",
         "LblProtesto",
         "DBConsProtesto",
         "DsConsProtesto",
         &TModuloDados::TbCadProtesto,
         {"Data", "Cartorio", "Natureza", "Valor", "Cidade_uf"},
         {"", "Cartório", "", "", "Cidade/UF"}},
        {"Restrições Comerciais",
         "LblRest",
         "DbRestCom",
         "DsRestCom",
         &TModuloDados::TbCadRestCom,
         {"Data_Debito", "Data_Inclusao", "Empr_Negat", "Codigo_Empr", "Fone", "Email"},
         {"Dt. Débito", "Dt. Inclusão", "Empresa", "Código", "", ""}},
        {"Tele Bloqueio",
         "LblTeleBloq",
         "DbConsTeleBloq",
         "DsConsTeleBloq",
         &TModuloDados::TbCadTelBloqueio,
         {"Data_Debito", "Data_Inclusao", "Empr_Negat", "Banco", "Agencia", "Cheque_inicial",
          "Cheque_final", "Tipo"},
         {"Dt. Débito", "Dt. Inclusão", "Nome Empresa", "", "Agência", "CH. Inicial", "CH. Final",
          ""}},
    }};
    return grids;
}

} // namespace caldrin::consultation
