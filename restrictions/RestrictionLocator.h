// The locator screens of the six restriction registries: one design, configured by the
// registry's row of the locator-member table. The operator finds a registered party by CPF or
// CNPJ in TbCadResFiltro and hands over to the registry's record screen, in new-record mode
// (Cadastrar) or discontinue mode (Excluir).
#pragma once

#include "controls/Edits.h"
#include "restrictions/RestrictionMembers.h"
#include "shell/Screen.h"

#include <QPushButton>
#include <QRadioButton>

namespace caldrin::controls {
class DBGrid;
} // namespace caldrin::controls

namespace caldrin::restrictions {

class RestrictionRecordScreen;

/// The number edits: a masked edit that tells whether it was typed into since it was last
/// emptied.
class NumberEdit : public controls::MaskEdit
{
    Q_OBJECT
public:
    using controls::MaskEdit::MaskEdit;
    bool typed() const { return m_typed; }
    void empty();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

private:
    bool m_typed = false;
};

class RestrictionLocator : public shell::Screen
{
    Q_OBJECT
public:
    explicit RestrictionLocator(const LocatorMember &member, QWidget *parent = nullptr);

    const LocatorMember &member() const { return m_member; }

    // Handlers (named as on FrmCadRestricoes; the members differ only in control names).
    void RBCpfClick();
    void RBCgcCnpjClick();
    void TxtNumeroCPFLocCliFiltroExit();
    void TxtNumeroCGCCNPJLocCliFiltroExit();
    void BdcLimparClick();
    /// Hand-over in new-record mode; returns the record screen opened (nullptr when none).
    RestrictionRecordScreen *BdcCadastrarClick();
    /// Hand-over in discontinue mode; returns the record screen opened (nullptr when none).
    RestrictionRecordScreen *BdcExcluirClick();

protected:
    void FormActivate() override;
    void FormClose() override;

private:
    void search(NumberEdit *edit, const char *column, const char *validText);
    RestrictionRecordScreen *handOver(bool discontinue);
    bool numberIsLocated() const;
    void updateHandOver();

    const LocatorMember &m_member;
    controls::DataSource *m_ds = nullptr;
    QRadioButton *m_rbCnpj = nullptr, *m_rbCpf = nullptr;
    NumberEdit *m_editCnpj = nullptr, *m_editCpf = nullptr;
    controls::DBEdit *m_name = nullptr;
    QPushButton *m_limpar = nullptr, *m_excluir = nullptr, *m_cadastrar = nullptr;
    controls::DBGrid *m_grid = nullptr;
    bool m_activated = false;
    bool m_closing = false;
    // The party found by the last successful search: its number and the kind of document.
    QString m_locatedNumber;
    bool m_locatedByCpf = true;
    bool m_located = false;
    bool m_locatedInvalid = false; // stored with wrong check digits: discontinue only
};

/// A fresh locator screen of the registry (not shown); its object name is the design's
/// (FrmCadRestricoesCSF...), from the registry's row.
RestrictionLocator *createLocator(Registry r);

} // namespace caldrin::restrictions
