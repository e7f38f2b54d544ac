// The operator's side of the CPF and CNPJ rules: the refusal of a typed number that is not
// valid, and the warning of the screens that store such a number all the same. One place, so
// every screen that takes a number refuses and warns alike.
#pragma once

#include "data/DocumentRules.h"

#include <QString>

class QLineEdit;

namespace caldrin::controls {
class DBEdit;
}

namespace caldrin::shell {

/// Shows the refusal ("CPF inválido! Confira os números digitados.", caption "Lumetra",
/// information icon) when `text` holds a number of `kind` that is not valid, and tells whether
/// it did. A blank text passes; an incomplete one is refused unless `incompleteToo` is false.
bool refuseInvalidDocument(documents::Kind kind, const QString &text, bool incompleteToo = true);

/// When the operator leaves `edit` after typing into it, shows the same message if its number
/// is neither blank nor valid. The number is stored all the same.
void warnOnInvalidDocument(controls::DBEdit *edit, documents::Kind kind);

/// Makes `edit` wide enough for a CNPJ of capital letters, which are wider than digits.
void fitCnpjWidth(QLineEdit *edit);

} // namespace caldrin::shell
