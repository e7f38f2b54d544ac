// The data module: the connection CALDRIN and the program's table objects, shared by every
// screen for the whole run.
#pragma once

#include "data/Table.h"

#include <memory>
#include <string>

namespace caldrin {

class Database;

class TModuloDados
{
    // First member: the table objects below are built over it.
    std::unique_ptr<Database> m_db;

public:
    /// Over an open connection (storage/Connect.h opens it), with the three table objects open
    /// at start. Throws DataError (missing table) and leaves nothing half-made.
    explicit TModuloDados(std::unique_ptr<Database> db);
    ~TModuloDados(); // closes every table object, dropping pending changes

    Database &CALDRIN() { return *m_db; }

    // In the order the module creates them.
    Table TbUsu;
    Table CadBanco;
    Table TbCadCliente;
    Table TbCadFuncionario;
    Table TbCadChequesIrregulares;
    Table TbCadResFiltro;
    Table TbLocBancoCadCheqIrregulares;
    Table TbCadCSF;
    Table TbCadFalCon;
    Table TbCadProtesto;
    Table TbCadRestCom;
    Table TbCadTelBloqueio;
    Table TbMSG;
    Table TbEstatistica;
    Table TbEstatistica02;
    Table TbEstatistica03;
    Table TbSIS;

private:
    void openAtStart();
};

/// The one data module of the run (set by start-up, or by a test fixture).
TModuloDados *ModuloDados();
void setModuloDados(TModuloDados *module);

} // namespace caldrin
