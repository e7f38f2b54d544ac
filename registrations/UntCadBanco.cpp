/*
 * Builds the two-field bank form on the CadBanco table. The RegistrationScreen base is constructed
 * first, since this constructor takes the data source and the fields layout from it; the edits are
 * then bound to their columns, and configure() comes last because its Params point at those edits.
 */
#include "registrations/UntCadBanco.h"

#include "controls/Edits.h"
#include "data/UntModuloDados.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace caldrin::registrations {

TFrmCadBancos::TFrmCadBancos(QWidget *parent)
    : RegistrationScreen(ModuloDados()->CadBanco,
                         {"FrmCadBancos", "CALDRIN - Cadastro de Bancos", "DsCadBanco",
                          "TxtLocBanco", "Localizar Banco:", "Banco"},
                         parent)
{
    auto *grid = new QGridLayout;
    fieldsLayout()->addLayout(grid);

    TxtCadCodBanco = new controls::DBEdit(this);
    TxtCadCodBanco->setObjectName("TxtCadCodBanco");
    TxtCadCodBanco->setDataSource(dataSource());
    TxtCadCodBanco->setDataField("Codigo");
    TxtCadCodBanco->setCharCase(controls::CharCase::Upper);
    // The database assigns the number; a typed one would fake a chosen bank for Excluir.
    TxtCadCodBanco->setReadOnlyData(true);
    addLabelled(grid, 0, 0, QString::fromUtf8("Código"), TxtCadCodBanco);

    TxtCadBanco = new controls::DBEdit(this);
    TxtCadBanco->setObjectName("TxtCadBanco");
    TxtCadBanco->setDataSource(dataSource());
    TxtCadBanco->setDataField("Banco");
    TxtCadBanco->setCharCase(controls::CharCase::Upper);
    addLabelled(grid, 1, 0, "Banco", TxtCadBanco);

    setEnterMovesFocus({TxtCadCodBanco, TxtCadBanco});

    Params p;
    p.novoFocus = TxtCadBanco;
    // Only the name is required: the number is still missing while a new bank is being typed,
    // because the database assigns it.
    p.required = {TxtCadBanco};
    p.failureFocus = TxtCadBanco;
    p.successMessage = "Banco cadastrado com sucesso!";
    p.chosenEdit = TxtCadCodBanco;
    configure(std::move(p));
}

} // namespace caldrin::registrations
