// The six restriction registries' screens as data: one table describes the locator screens, one
// the record screens (their control names, captions and rules of entry). The two screen designs
// (RestrictionLocator, RestrictionRecordScreen) read everything that differs between the
// members from here, and the registries' own facts (table, table object) from the catalogue.
#pragma once

#include "controls/CharCase.h"
#include "data/Registries.h"
#include "data/UntModuloDados.h"

#include <QStringList>

#include <array>
#include <vector>

namespace caldrin::restrictions {

/// The kind of control that shows a body field of a record screen.
enum class ControlKind {
    Edit,         // bound edit (the column's mask and width apply)
    DisabledEdit, // bound edit, shown only (CSF's bank code)
    BankList,     // lookup list over TbLocBancoCadCheqIrregulares, bound to `column`
    TipoList,     // drop-down list with the tele-bloqueio types, free typing
    UfList,       // drop-down list with the 26 state codes, free typing
};

struct FieldSpec
{
    const char *label;   // nullptr: no label
    const char *control; // objectName
    ControlKind kind;
    const char *column;
    controls::CharCase charCase = controls::CharCase::Upper;
};

enum class BoxPlace { Body, NavigatorGroup };

struct RecordMember
{
    Registry registry;
    const char *screen;             // objectName, e.g. "FrmCadCSF"
    const char *designCaption;      // replaced by the locator at once
    const char *newCaption;         // set by the locator's Cadastrar
    const char *discontinueCaption; // set by the locator's Excluir
    const char *dataSource;         // objectName of the screen's data source
    const char *cpfEdit, *cgcEdit, *nameEdit;
    bool nameEnabled;
    std::vector<FieldSpec> fields; // body fields, in screen order
    const char *descontinuar;
    BoxPlace boxIn;
    std::array<const char *, 4> hidden; // bound to ID, Codigo_Cliente, DtCad, Usuario
    const char *novoTodayColumn;        // column Novo stamps with today's date, or nullptr
    const char *focusAfterNovo;
    std::vector<const char *> required; // control names tested by Salvar, in order
    const char *focusAfterRefusal;
    bool cancelarInDiscontinue;
    const char *emailEdit;           // the e-mail button's address edit, or nullptr
    bool copiesBankCode;             // FrmCadCSF: leaving the bank list copies Codigo into Banco
    bool navigatorGroupInBody;       // FrmCadCheqIrregulares
    bool navigatorGroupShownAtStart; // FrmCadFalCon
    const char *cepEdit;             // FrmCadRestCom: the postal-code edit checked for 8 digits
    /// The registry's table object in the data module.
    Table TModuloDados::*table() const { return caldrin::registry(registry).member; }
};

struct LocatorMember
{
    Registry registry;
    const char *screen; // objectName, e.g. "FrmCadRestricoesCSF"
    const char *caption;
    const char *rbCnpj, *rbCpf;
    const char *editCnpj, *editCpf;
    const char *bdcExcluir, *bdcCadastrar;
    bool limparClears; // false on FrmCadRestricoes: its Limpar does nothing
};

const RecordMember &recordMember(Registry r);
const LocatorMember &locatorMember(Registry r);

/// Entries of the tele-bloqueio "Tipo" list and of the commercial restrictions' "UF" list.
const QStringList &tipoEntries();
const QStringList &ufEntries();

} // namespace caldrin::restrictions
