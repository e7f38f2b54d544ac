// The data module: the connection CALDRIN and its seventeen table objects, in creation order.
#include "data/UntModuloDados.h"

#include "data/Database.h"
#include "data/Registries.h"

namespace caldrin {

namespace {

TModuloDados *g_module = nullptr;

} // namespace

TModuloDados::TModuloDados(std::unique_ptr<Database> db)
    : m_db(std::move(db)), TbUsu(*m_db, "TbUsu", "TbUsu"), CadBanco(*m_db, "CadBanco", "tblBancos"),
      TbCadCliente(*m_db, "TbCadCliente", "Tbl_Clientes"),
      TbCadFuncionario(*m_db, "TbCadFuncionario", "Tbl_Funcionarios"),
      TbCadChequesIrregulares(*m_db, "TbCadChequesIrregulares",
                              registry(Registry::ChequesIrregulares).table),
      TbCadResFiltro(*m_db, "TbCadResFiltro", "Tbl_Clientes",
                     {"Codigo_Cliente", "Nome", "CGC", "CPF", "Razao_Social", "Data_Cad"}),
      TbLocBancoCadCheqIrregulares(*m_db, "TbLocBancoCadCheqIrregulares", "tblBancos",
                                   {"Codigo", "Banco"}),
      TbCadCSF(*m_db, "TbCadCSF", registry(Registry::CSF).table),
      TbCadFalCon(*m_db, "TbCadFalCon", registry(Registry::FalCon).table),
      TbCadProtesto(*m_db, "TbCadProtesto", registry(Registry::Protesto).table),
      TbCadRestCom(*m_db, "TbCadRestCom", registry(Registry::RestCom).table),
      TbCadTelBloqueio(*m_db, "TbCadTelBloqueio", registry(Registry::TeleBloqueio).table),
      TbMSG(*m_db, "TbMSG", "Tb_MSG"), TbEstatistica(*m_db, "TbEstatistica", "tbl_Estatisticas"),
      TbEstatistica02(*m_db, "TbEstatistica02", "tbl_Estatisticas02"),
      TbEstatistica03(*m_db, "TbEstatistica03", "tbl_Estatisticas03"),
      TbSIS(*m_db, "TbSIS", "Tbl_Empresa")
{
    // The tables that grow with the desk are looked up by indexed columns: the engine answers
    // those lookups, and opening reads nothing until the rows are needed. Consultations filter
    // the six registries by the document number; the party, the client and the locators'
    // search locate Tbl_Clientes by code, number or document; the statistics screens filter
    // the log by operator, client, consulted party, number and period.
    for (const RegistryEntry &r : registries())
        (this->*r.member).setIndexedColumns({r.cpf, r.cnpj});
    TbCadResFiltro.setIndexedColumns({"CPF", "CGC"});
    TbCadCliente.setIndexedColumns({"Codigo_Cliente", "User", "CPF", "CGC", "Razao_Social"});
    TbEstatistica.setIndexedColumns({"Usuario", "Data"});
    TbEstatistica02.setIndexedColumns({"Usuario", "Consultado", "Numero", "Data"});
    TbEstatistica03.setIndexedColumns({"Usuario", "Empresa", "Data"});
    // A failure here unwinds every member: nothing is left open.
    openAtStart();
}

TModuloDados::~TModuloDados()
{
    if (g_module == this)
        g_module = nullptr;
    // Members close themselves (dropping pending changes) before the connection goes.
}

void TModuloDados::openAtStart()
{
    TbLocBancoCadCheqIrregulares.open();
    TbEstatistica03.open();
    TbSIS.open();
}

TModuloDados *ModuloDados()
{
    return g_module;
}

void setModuloDados(TModuloDados *module)
{
    g_module = module;
}

} // namespace caldrin
