// The employee registration screen: the staff register Tbl_Funcionarios, with a four-digit
// code and password for each employee.
#pragma once

#include "shell/RegistrationScreen.h"

// Forward declarations are enough while the header holds only pointers; the source file includes
// the full types.
class QPushButton;
class QTabWidget;

namespace caldrin::controls {
class DBComboBox;
} // namespace caldrin::controls

namespace caldrin::registrations {

class TFrmCadFuncionario : public shell::RegistrationScreen
{
    Q_OBJECT
public:
    explicit TFrmCadFuncionario(QWidget *parent = nullptr);

    // UTF-8 text, so it has to go through QString::fromUtf8 before it is shown, as the constructor
    // does.
    static const char *const sexLegend;
    static const char *const maritalLegend;

public slots:
    void BdcGerarCodSenClick();
    void BdcEMailClick();

protected:
    void writeNovoValues() override;
    bool prepareSave() override;

private:
    // Needs the base's data source, so it can be called only once the base is constructed.
    controls::DBComboBox *boundList(const char *name, const char *column,
                                    const QStringList &entries);

    QTabWidget *PageControl1;
    // These pointers are set once, in the constructor, and the class has no destructor of its own:
    // Qt's parent widgets delete what they point to.
    controls::DBEdit *TxtCodCadFund, *TxtDCadCadFunc, *TxtNomeCadFunc, *TxtProfissaoCadFunc,
        *TxtDNascCadFunc, *TxtNascioCadFunc, *TxtRGCadFunc, *TxtOrgEmiCadFunc, *TxtDEmiCadFunc,
        *TxtCPFCadFunc, *TxtCodCodSenCadFunc, *TxtSenCodSenCadFunc;
    controls::DBComboBox *TxtLocSexoCadFunc, *TxtLocEstCivilCadFunc;
    controls::DBMemo *TxtOBSCadFunc;
    // Made by addCodePasswordGroup together with the code and password edits.
    QPushButton *BdcGerarCodSen;
    controls::DBEdit *TxtEndCadFunc, *TxtCidadeCadFunc, *TxtBairroCadFunc, *TxtCEPCadFunc,
        *TxtFoneCadFunc, *TxtEMailCadFunc;
    controls::DBComboBox *TxtLocUFCadFunc;
    QPushButton *BdcEMail;
};

} // namespace caldrin::registrations
