/*
 * Edits the company's own record in place through controls bound to TbSIS, with FrmSis pointing to
 * the newest instance. The constructor builds the text edits from kFields, then adds the logo, the
 * mail and site buttons and a popup menu. Showing the screen puts the table into edit, and
 * FormActivate and the menu handlers switch the menu actions on and off. The record is written
 * either by Salvar, once the required texts are filled, or by closing the window while an insert
 * or edit is pending.
 */
#include "admin/UntSis.h"

#include "controls/Boxes.h"
#include "controls/CharCase.h"
#include "controls/DataSource.h"
#include "controls/Edits.h"
#include "data/UntModuloDados.h"
#include "platform/FileDialogs.h"
#include "platform/Platform.h"
#include "shell/DocumentCheck.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

namespace caldrin {

using controls::CharCase;
using controls::DBEdit;
using platform::Icon;

TFrmSis *FrmSis = nullptr;

std::function<QString(QWidget *)> TFrmSis::chooseLogoFile = [](QWidget *parent) {
    QFileDialog dialog(parent);
    dialog.setObjectName("BuscaFoto");
    platform::portugueseFileDialog(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters{"JPEG Image File (*.jpg)", "Bitmaps (*.bmp)"};
    dialog.setNameFilters(filters);
    // The dialog opens on the bitmap filter, although JPEG comes first in the list.
    dialog.selectNameFilter(filters[1]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
};

namespace {

struct FieldRow
{
    // Becomes the edit's object name, by which kRequired and the findChild calls look it up, so a
    // rename must be made in those places too.
    const char *name;
    const char *column;
    const char *label;
    CharCase charCase;
    int maxChars; // 0: the column's width
};

// In tab order.
const FieldRow kFields[] = {
    {"TxtNFantasiaSis", "Nome_Fantasia", "Nome Fantasia", CharCase::Upper, 0},
    {"TxtRSSis", "Razao_Social", "Razão Social", CharCase::Upper, 0},
    {"TxtCNPJSis", "CNPJ", "CNPJ", CharCase::Upper, 18},
    {"TxtIESis", "IE", "Insc. Social", CharCase::Upper, 0},
    {"TxtEndSis", "Endereco", "Endereço", CharCase::Upper, 0},
    {"TxtCepSis", "CEP", "CEP", CharCase::Upper, 9},
    {"TxtCidadeSis", "Cidade", "Cidade", CharCase::Upper, 0},
    {"TxtUFSis", "UF", "UF", CharCase::Upper, 0},
    {"TxtFoneSis", "Fone", "Fone", CharCase::Upper, 18},
    {"TxtFaxSis", "Fax", "Fax", CharCase::Upper, 0},
    {"TxtEmailSis", "Email", "E-Mail", CharCase::Lower, 0},
    {"TxtSiteSis", "Site", "Site", CharCase::Lower, 0},
};

// The texts Save requires, in the order it tests them.
const char *const kRequired[] = {"TxtNFantasiaSis", "TxtRSSis",  "TxtCNPJSis",   "TxtIESis",
                                 "TxtEndSis",       "TxtCepSis", "TxtCidadeSis", "TxtUFSis"};

// Asks the data module each time, so no reference to the table is kept in this file between calls.
Table &tbSis()
{
    return ModuloDados()->TbSIS;
}

} // namespace

TFrmSis::TFrmSis(QWidget *parent) : Screen(parent)
{
    // The earlier instance is freed later, from the event loop, and not during this constructor.
    // By then FrmSis already points to the new screen.
    if (FrmSis && FrmSis != this)
        FrmSis->deleteLater();
    FrmSis = this;

    setObjectName("FrmSis");
    setWindowTitle("CALDRIN - Configurações do Sistema");
    setHideOnClose(true);
    setEscCloses(true);
    setCentered(true);

    DsSis = new controls::DataSource(&tbSis(), this);
    DsSis->setObjectName("DsSis");

    auto *grid = new QGridLayout(this);
    QList<QWidget *> order;
    int row = 0;
    for (const FieldRow &f : kFields) {
        auto *edit = new DBEdit(this);
        edit->setObjectName(f.name);
        edit->setDataSource(DsSis);
        edit->setDataField(f.column);
        edit->setCharCase(f.charCase);
        if (f.maxChars)
            edit->setMaxChars(f.maxChars);
        auto *label = new QLabel(f.label, this);
        label->setBuddy(edit);
        // Wide enough for a company name or an address; the e-mail and site edits leave
        // room for their "..." buttons.
        edit->setMinimumWidth(280);
        const bool withButton =
            qstrcmp(f.name, "TxtEmailSis") == 0 || qstrcmp(f.name, "TxtSiteSis") == 0;
        grid->addWidget(label, row, 0);
        // A span of 1 keeps column 2 free for the button; the other edits cover columns 1 and 2.
        grid->addWidget(edit, row, 1, 1, withButton ? 1 : 2);
        addEnterMovesFocus(edit);
        order << edit;
        ++row;
    }
    // The edits were created in a loop, so those needed later are fetched by object name. A name
    // that is not in kFields would give null.
    TxtNFantasiaSis = findChild<DBEdit *>("TxtNFantasiaSis");
    // The desk's own CNPJ is never searched for: a wrong one is only pointed out.
    shell::warnOnInvalidDocument(findChild<DBEdit *>("TxtCNPJSis"), documents::Kind::Cnpj);
    TxtEmailSis = findChild<DBEdit *>("TxtEmailSis");
    TxtSiteSis = findChild<DBEdit *>("TxtSiteSis");

    auto *bdcEmail = new QPushButton("...", this);
    bdcEmail->setObjectName("BdcEMailSis");
    // Rows 10 and 11 are the positions of the e-mail and site entries in kFields, counted from 0.
    // Adding, removing or moving an entry above them means changing these numbers as well.
    grid->addWidget(bdcEmail, 10, 2);
    auto *bdcSite = new QPushButton("...", this);
    bdcSite->setObjectName("BdcSiteSis");
    grid->addWidget(bdcSite, 11, 2);
    for (QPushButton *b : {bdcEmail, bdcSite})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance("...") + 20);
    grid->setColumnStretch(1, 1);

    DBImage = new controls::DBImage(this);
    DBImage->setObjectName("DBImage");
    DBImage->setDataSource(DsSis);
    DBImage->setDataField("Logo");
    DBImage->setMinimumSize(160, 120);
    DBImage->setFrameShape(QFrame::Box);
    DBImage->setFocusPolicy(Qt::StrongFocus);
    // Covers rows 0 to 7 of column 3, which leaves row 8 for the logo button.
    grid->addWidget(DBImage, 0, 3, 8, 1);
    auto *bdcLogo = new QPushButton("Carregar Logotipo", this);
    bdcLogo->setObjectName("BdcLogo");
    grid->addWidget(bdcLogo, 8, 3);

    // The logo and the buttons follow the text edits. The 12 edits and these 4 widgets make 16
    // entries, which the loop joins with 15 links.
    order << bdcLogo << DBImage << bdcEmail << bdcSite;
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Salvar = PopupMenu1->addAction("Salvar");
    Salvar->setObjectName("Salvar");
    Alterar = PopupMenu1->addAction("Alterar");
    Alterar->setObjectName("Alterar");
    Cancelar = PopupMenu1->addAction("Cancelar");
    Cancelar->setObjectName("Cancelar");
    Salvar->setShortcut(QKeySequence(shell::salvarKeys));
    Alterar->setShortcut(QKeySequence(shell::alterarKeys));
    Cancelar->setShortcut(QKeySequence(shell::cancelarKeys));
    // The actions start disabled; FormActivate enables Salvar when the record has no Nome Fantasia
    // yet.
    for (QAction *a : {Salvar, Alterar, Cancelar})
        a->setEnabled(false);
    setScreenMenu(PopupMenu1);

    on(Salvar, &QAction::triggered, &TFrmSis::SalvarClick);
    on(Alterar, &QAction::triggered, &TFrmSis::AlterarClick);
    on(Cancelar, &QAction::triggered, &TFrmSis::CancelarClick);
    on(bdcEmail, &QPushButton::clicked, &TFrmSis::BdcEMailSisClick);
    on(bdcSite, &QPushButton::clicked, &TFrmSis::BdcSiteSisClick);
    on(bdcLogo, &QPushButton::clicked, &TFrmSis::BdcLogoClick);
}

TFrmSis::~TFrmSis()
{
    // A newer instance may have taken over the pointer before this one is freed, so only the
    // current one clears it.
    if (FrmSis == this)
        FrmSis = nullptr;
}

void TFrmSis::FormShow()
{
    // Edit on an empty table object inserts the first record.
    tbSis().edit();
}

void TFrmSis::FormActivate()
{
    // An empty Nome Fantasia is the sign of a record not filled in yet. When it has text, only
    // Alterar is changed, and Salvar and Cancelar keep the state they had.
    if (TxtNFantasiaSis->fieldText().isEmpty()) {
        Salvar->setEnabled(true);
        Cancelar->setEnabled(false);
    } else {
        Alterar->setEnabled(false);
    }
}

void TFrmSis::SalvarClick()
{
    // Stops at the first empty text. Fone, Fax, E-Mail, Site and the logo are not in the list and
    // may stay empty.
    for (const char *name : kRequired) {
        // Each name in kRequired must also appear in kFields, or findChild would return null here.
        auto *edit = findChild<DBEdit *>(name);
        if (edit->fieldText().isEmpty()) {
            platform::msg("Dados Insuficiente para realizar este cadastro", Icon::Information);
            // The focus goes to the first edit, whichever text was missing.
            TxtNFantasiaSis->setFocus();
            return;
        }
    }
    tbSis().post();
    platform::msg("Dados salvo com sucesso", Icon::Information);
}

// Salvar and Cancelar are on and Alterar is off after this call; CancelarClick sets exactly the
// reverse, so the two must be changed together.
void TFrmSis::AlterarClick()
{
    tbSis().edit();
    Salvar->setEnabled(true);
    Cancelar->setEnabled(true);
    Alterar->setEnabled(false);
}

void TFrmSis::CancelarClick()
{
    // After the cancel, Alterar is the menu action that calls edit() again.
    tbSis().cancel();
    Salvar->setEnabled(false);
    Cancelar->setEnabled(false);
    Alterar->setEnabled(true);
}

void TFrmSis::BdcEMailSisClick()
{
    platform::sendMail(TxtEmailSis->fieldText(), TxtEmailSis);
}

void TFrmSis::BdcSiteSisClick()
{
    const QString site = TxtSiteSis->fieldText();
    if (site.isEmpty()) {
        // The same text as the e-mail button's, as the desk has always seen it.
        platform::msg("O sistema não pode encontrar nenhum endereço de e-mail!!!",
                      Icon::Information);
        TxtSiteSis->setFocus();
        return;
    }
    platform::services().shell->browse(site);
}

// An empty path means that no file was chosen, and the handler ends without a message. It posts
// nothing itself; writing the record is left to Salvar or to closing the window.
void TFrmSis::BdcLogoClick()
{
    const QString path = chooseLogoFile(this);
    if (path.isEmpty())
        return;
    if (!DBImage->loadFromFile(path))
        platform::msg("Não foi possível ler o arquivo como uma imagem:\r" + path +
                          "\rO logotipo não foi alterado.",
                      Icon::Information);
}

// Closing also saves: a pending insert or edit is posted without a question. In other table states
// nothing is written and the screen just closes.
void TFrmSis::closeEvent(QCloseEvent *e)
{
    // A refused post keeps the screen open with the change pending.
    e->ignore();
    Table &t = tbSis();
    // Post writes the controls' typed text first; a new record is stored even when untouched.
    if (t.state() == TableState::Insert || t.state() == TableState::Edit)
        t.post();
    // Reached only once post() has returned. If it ends in an exception, the event stays ignored
    // as set above and Screen::closeEvent is not called.
    e->accept();
    Screen::closeEvent(e);
}

} // namespace caldrin
