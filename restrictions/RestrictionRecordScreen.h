// The record screens of the six restriction registries: one design, configured by the
// registry's row of the record-member table. The locator screens create them, show them without
// blocking and call NovoClick (new-record mode) or AlterarClick (discontinue mode).
//
// Each record screen works on a table object of its own over the registry's table (same name
// and column masks as the data module's object), so a record it holds is never stored or
// dropped by another screen that opens, filters or closes the module's object, nor by a second
// record screen of the same registry.
#pragma once

#include "restrictions/RestrictionMembers.h"
#include "shell/Screen.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>

#include <map>
#include <memory>

class QLineEdit;

namespace caldrin::controls {
class DataSource;
class DBCheckBox;
class DBLookupComboBox;
class DBEdit;
} // namespace caldrin::controls

namespace caldrin::restrictions {

class RestrictionRecordScreen : public shell::Screen
{
    Q_OBJECT
public:
    explicit RestrictionRecordScreen(const RecordMember &member, QWidget *parent = nullptr);
    ~RestrictionRecordScreen() override;

    const RecordMember &member() const { return m_member; }
    /// The screen's own table object over the registry's table.
    Table &table() { return *m_table; }
    controls::DataSource *dataSource() const { return m_ds; }

    QLineEdit *nameEdit() const { return m_nameEdit; }
    controls::DBCheckBox *descontinuarBox() const { return m_descontinuar; }
    /// Shows the check box, both navigators, LblInfo and GroupBox3 (the locator's Excluir).
    void showDiscontinueControls();
    QMenu *popupMenu() const { return m_popup; }

    // Popup-menu commands, callable directly by the locator.
    void NovoClick();
    void SalvarClick();
    void AlterarClick();
    void CancelarClick();
    /// Opens "Auditoria" on the record shown (operators of level "AVANÇADO" only).
    void AuditoriaClick();
    void BdcEnviarEmailClick();
    void TxtLocBancoCadCSFExit();

protected:
    void FormClose() override;

private:
    enum class Mode { Start, NewRecord, Discontinue };
    void buildForm();
    void updateMenu();
    QWidget *control(const char *name) const;
    QString shownText(QWidget *w) const;
    bool cepIncomplete() const;
    void refuseCep();
    /// New-record mode, once stored: offers the record's notice letter.
    void offerLetter();
    /// Discontinue mode: for the records this screen discontinued, offers the correction to
    /// every client that consulted the document since the record was stored. Once per screen.
    void offerCorrections();
    /// Notes the stored Descontinuar of each record the first time it is shown.
    void noteShownRecords();

    const RecordMember &m_member;
    std::unique_ptr<Table> m_table;
    controls::DataSource *m_ds = nullptr;
    controls::DataSource *m_bankDs = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    controls::DBCheckBox *m_descontinuar = nullptr;
    controls::DBLookupComboBox *m_bankList = nullptr;
    controls::DBEdit *m_cep = nullptr;
    QGroupBox *m_group3 = nullptr;
    QWidget *m_lblInfo = nullptr;
    QWidget *m_prior = nullptr, *m_next = nullptr;
    QWidget *m_mailButton = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_novo = nullptr, *m_salvar = nullptr, *m_alterar = nullptr, *m_cancelar = nullptr;
    Mode m_mode = Mode::Start;
    class Watcher;
    std::unique_ptr<Watcher> m_watcher;
    std::map<std::int64_t, bool> m_discontinuedAtStart; // record ID -> stored Descontinuar
    bool m_correctionsOffered = false;
};

/// A fresh record screen of the registry (not shown); its object name is the design's
/// (FrmCadCSF...), from the registry's row.
RestrictionRecordScreen *createRecordScreen(Registry r);

} // namespace caldrin::restrictions
