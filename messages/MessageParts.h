// Pieces the three message screens share: the focus rule of their fixed fields, the look of
// those fields, the two-line heading and the date a message is stamped with.
#pragma once

#include "data/Value.h"

#include <QObject>
#include <QPointer>

#include <initializer_list>

class QGridLayout;
class QLabel;
class QWidget;

namespace caldrin::messages {

/// Entering any of the watched controls moves the focus straight on to `target`, so they can
/// be read but never typed into.
class FocusRedirect : public QObject
{
public:
    FocusRedirect(QWidget *target, std::initializer_list<QWidget *> watched, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QPointer<QWidget> m_target;
};

/// The fixed fields' look: tinted background, red text.
void tintFixed(QWidget *field);
/// A heading of two stacked lines (text and its shadow) in `grid` at (row, 0), spanning
/// `span` columns; returns the front line and sets `shadow` to the other.
QLabel *addHeading(QGridLayout *grid, int row, int span, const QString &text, QLabel *&shadow);
/// Today's date with a zero time part, by the platform's clock.
Value today();

} // namespace caldrin::messages
