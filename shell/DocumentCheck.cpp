#include "shell/DocumentCheck.h"

#include "data/controls/DataControls.h"
#include "platform/Platform.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace caldrin::shell {

namespace {

class InvalidDocumentWarning : public QObject
{
public:
    InvalidDocumentWarning(controls::DBEdit *edit, documents::Kind kind)
        : QObject(edit), m_edit(edit), m_kind(kind)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // Before the edit writes its text: afterwards it no longer knows it was typed into.
        // A message box or a popup taking the focus is not leaving the edit.
        if (watched == m_edit && e->type() == QEvent::FocusOut && m_edit->link()->modified()) {
            const auto reason = static_cast<QFocusEvent *>(e)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                refuseInvalidDocument(m_kind, m_edit->fieldText());
        }
        return false;
    }

private:
    controls::DBEdit *m_edit;
    documents::Kind m_kind;
};

} // namespace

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
    new InvalidDocumentWarning(edit, kind);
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
