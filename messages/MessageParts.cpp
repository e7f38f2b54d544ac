/*
 * Gives the composing and reading screens their common look and focus behaviour. A FocusRedirect
 * sits as an event filter on the fixed fields and passes focus to one target, while the free
 * functions style fields, build a heading and supply the stamp date.
 */
#include "messages/MessageParts.h"

#include "platform/Formats.h"
#include "platform/Platform.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

namespace caldrin::messages {

FocusRedirect::FocusRedirect(QWidget *target, std::initializer_list<QWidget *> watched,
                             QObject *parent)
    : QObject(parent), m_target(target)
{
    for (QWidget *w : watched)
        w->installEventFilter(this);
}

bool FocusRedirect::eventFilter(QObject *watched, QEvent *e)
{
    // A destroyed target reads as null here, and events then pass through. The target itself is
    // exempt, or its own focus-in would be swallowed too.
    if (e->type() == QEvent::FocusIn && m_target && watched != m_target) {
        // Swallowed: the field never starts its own focus handling (cursor, selection).
        m_target->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QObject::eventFilter(watched, e);
}

void tintFixed(QWidget *field)
{
    field->setStyleSheet("background-color: #E4ECF7; color: red;");
}

QLabel *addHeading(QGridLayout *grid, int row, int span, const QString &text, QLabel *&shadow)
{
    QWidget *parent = grid->parentWidget();
    shadow = new QLabel(text, parent);
    auto *front = new QLabel(text, parent);
    QFont f = front->font();
    f.setPointSize(16);
    f.setBold(true);
    for (QLabel *l : {shadow, front}) {
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
    }
    // The padding pushes the centred grey text right and down.
    shadow->setStyleSheet("color: #808080; padding-left: 3px; padding-top: 3px;");
    front->setStyleSheet("color: navy;");
    // Both labels fill the same cells; the front one, created later, paints over its shadow.
    grid->addWidget(shadow, row, 0, 1, span);
    grid->addWidget(front, row, 0, 1, span);
    return front;
}

Value today()
{
    return Value::dateTime(platform::toDateTime(platform::now().date()));
}

} // namespace caldrin::messages
