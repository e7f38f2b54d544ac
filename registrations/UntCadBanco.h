// The bank registration screen: the registration pattern on tblBancos.
#pragma once

#include "shell/RegistrationScreen.h"

namespace caldrin::registrations {

class TFrmCadBancos : public shell::RegistrationScreen
{
    Q_OBJECT
public:
    explicit TFrmCadBancos(QWidget *parent = nullptr);

private:
    controls::DBEdit *TxtCadCodBanco;
    controls::DBEdit *TxtCadBanco;
};

} // namespace caldrin::registrations
