// The client registration screen: persons and companies in Tbl_Clientes, with the
// person/company layout and the consultation code and password of subscribing clients.
#pragma once

#include "data/DocumentRules.h"
#include "shell/RegistrationScreen.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace caldrin::controls {
class DBComboBox;
} // namespace caldrin::controls

namespace caldrin::registrations {

class TFrmCadCliente : public shell::RegistrationScreen
{
    Q_OBJECT
public:
    explicit TFrmCadCliente(QWidget *parent = nullptr);

public slots:
    void TxtLocTipoCadClienteClick();
    void TxtLocTipoCadClienteExit();
    void TxtLocClienteClick();
    void TxtLocClienteExit();
    void BdcGerarCodSenClick();
    void BdcEMailClick();
    void BdcSiteClick();
    /// Opens "Auditoria" on the client shown (operators of level "AVANÇADO" only).
    void BdcAuditoriaClick();

protected:
    void writeNovoValues() override;
    /// Refuses a CPF or CNPJ that is typed but not valid.
    bool prepareSave() override;
    bool explainRefusedSave(const DataError &e) override;
    bool FormKeyPress(QKeyEvent *e) override;

private:
    void applyPersonCompanyLayout();
    /// The number edits of the layout shown, with the kind of number each holds.
    std::vector<std::pair<controls::DBEdit *, documents::Kind>> shownNumberEdits() const;
    /// Whether another stored client holds the consultation code, asked of the table now.
    /// True when a client other than the current record holds `value` in `column` now.
    bool heldByAnotherClient(const char *column, const std::string &value);

    QTabWidget *PageControl1;
    QLabel *LblRS;
    controls::DBEdit *TxtCodCadCliente, *TxtDCadCliente, *TxtRSCadCliente, *TxtNomeFanCadCliente,
        *TxtDNascCadCliente, *TxtCNPJCadCliente, *TxtCPFCadCliente, *TxtIECadCliente,
        *TxtRGCadCliente, *TxtCodCodSenCadCliente, *TxtSenCodSenCadCliente;
    controls::DBComboBox *TxtLocTipoCadCliente;
    controls::DBMemo *TxtOBSCadCliente;
    QPushButton *BdcGerarCodSen;
    controls::DBEdit *TxtEndCadCliente, *TxtCidadeCadCliente, *TxtCEPCadCliente, *TxtFoneCadCliente,
        *TxtFaxCadCliente, *TxtEMailCadCliente, *TxtSiteCadCliente;
    controls::DBComboBox *TxtLocUFCadCliente;
    QPushButton *BdcEMail, *BdcSite, *BdcAuditoria;
};

} // namespace caldrin::registrations
