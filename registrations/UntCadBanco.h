// The bank registration screen: the registration pattern on tblBancos.
#pragma once

#include "registrations/RegistrationScreen.h"

namespace caldrin::registrations {

class TFrmCadBancos : public RegistrationScreen
{
    Q_OBJECT
public:
    explicit TFrmCadBancos(QWidget *parent = nullptr);

private:
    controls::DBEdit *TxtCadCodBanco;
    controls::DBEdit *TxtCadBanco;
};

} // namespace caldrin::registrations
