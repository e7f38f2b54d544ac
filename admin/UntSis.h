// The company settings screen: the desk's own record in Tbl_Empresa (names, numbers, address,
// contacts, logo), edited in place through the data module's TbSIS.
#pragma once

#include "shell/Screen.h"

#include <QString>

#include <functional>

class QMenu;
class QAction;
class QPushButton;

namespace caldrin::controls {
class DataSource;
class DBEdit;
class DBImage;
} // namespace caldrin::controls

namespace caldrin {

class TFrmSis : public shell::Screen
{
    Q_OBJECT
public:
    explicit TFrmSis(QWidget *parent = nullptr);
    ~TFrmSis() override;

    /// Asks for the logo file (the picture-open dialog `BuscaFoto`); "" when cancelled.
    /// Tests replace it.
    static std::function<QString(QWidget *parent)> chooseLogoFile;

    QMenu *popupMenu() const { return PopupMenu1; }

    void SalvarClick();
    void AlterarClick();
    void CancelarClick();
    void BdcEMailSisClick();
    void BdcSiteSisClick();
    void BdcLogoClick();

protected:
    void FormShow() override;
    void FormActivate() override;
    void closeEvent(QCloseEvent *e) override;

private:
    controls::DataSource *DsSis;
    controls::DBEdit *TxtNFantasiaSis = nullptr, *TxtEmailSis = nullptr, *TxtSiteSis = nullptr;
    controls::DBImage *DBImage = nullptr;
    QMenu *PopupMenu1;
    QAction *Salvar, *Alterar, *Cancelar;
};

/// The current instance, replaced by each opening (the previous hidden one is freed then).
extern TFrmSis *FrmSis;

} // namespace caldrin
