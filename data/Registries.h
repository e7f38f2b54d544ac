// The six restriction registries as one catalogue: for each, its table and the data module's
// table object over it, the caption the consultation gives it, the action that opens its
// locator, where it keeps its debt date and its documents, the columns its consultation grid
// shows, what its notice letter tells, and its places in the consultation. The legal rules, the
// letters, the screens, the server's answer and caldrin-admin all read the registries from
// here, so a registry is described once. No Qt here.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace caldrin {

class Table;
class TModuloDados;

enum class Registry { ChequesIrregulares, CSF, FalCon, Protesto, RestCom, TeleBloqueio };

/// A column of the registry's consultation grid (and of the printed report, the party's
/// statement and the server's answer, which list the same columns under the same titles).
struct GridColumn
{
    const char *column;
    const char *title = nullptr; // nullptr: the column's name
    const char *sample = "";     // a typical value, for the screen's column width
    const char *shownTitle() const { return title ? title : column; }
};

/// A line of the record's section in its notice letter.
struct LetterLine
{
    const char *column, *label;
};

struct RegistryEntry
{
    Registry id;
    const char *table;           // "tbl_CSF"
    Table TModuloDados::*member; // TbCadCSF
    const char *caption;         // "Cheques sem Fundo", as the consultation names its grid
    const char *action;          // "CadCSF": the Cadastros action that opens its locator
    const char *debtColumn;      // Data_Debito or Data
    const char *entryColumn;     // Data_Inclusao, or nullptr where the registry has none
    std::vector<GridColumn> grid;
    std::vector<LetterLine> letter;
    // Who reported the debt, as the letter names it: up to two columns, joined by " - ", and a
    // word put before them.
    const char *creditorPrefix;
    std::array<const char *, 2> creditor;
    int opened;   // place among the six as the consultation opens (and closes) them
    int lookedUp; // place among the six as the consultation's lookup filters them
    // The record key and the two document columns (CPF numbers, CNPJ numbers).
    const char *key = "ID";
    const char *cpf = "CPF";
    const char *cnpj = "CGC";
};

/// The six, top to bottom as the consultation shows their grids.
const std::array<RegistryEntry, 6> &registries();
const RegistryEntry &registry(Registry id);
/// By table name (exactly); nullptr for another table.
const RegistryEntry *registryOf(const std::string &table);

} // namespace caldrin
