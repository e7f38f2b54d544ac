#include "shell/DocumentCheck.h"

#include "controls/Edits.h"
#include "platform/Guard.h"
#include "platform/Platform.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace caldrin::shell {

bool refuseInvalidDocument(documents::Kind kind, const QString &text, bool incompleteToo)
{
    const documents::Status s = documents::status(kind, text.toStdString());
    if (s == documents::Status::Blank || s == documents::Status::Valid ||
        (s == documents::Status::Incomplete && !incompleteToo))
        return false;
    platform::msg(QString::fromStdString(documents::invalidMessage(kind)),
                  platform::Icon::Information);
    return true;
}

void warnOnInvalidDocument(controls::DBEdit *edit, documents::Kind kind)
{
    // Only a number typed into: the edit still knows, as it writes its text after left().
    QObject::connect(edit, &controls::DBEdit::left, edit, platform::guarded([edit, kind] {
                         if (edit->link()->modified())
                             refuseInvalidDocument(kind, edit->fieldText());
                     }));
}

void fitCnpjWidth(QLineEdit *edit)
{
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    const QSize text(edit->fontMetrics().horizontalAdvance(QStringLiteral("MM.MMM.MMM/MMMM-00")),
                     edit->fontMetrics().height());
    const QSize box = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, edit);
    // Room for the cursor and the edit's own text margins.
    edit->setMinimumWidth(box.width() + 8);
}

} // namespace caldrin::shell
