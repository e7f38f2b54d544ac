// Helpers shared by the data-bound controls' key handling (not part of the controls' contract).
#pragma once

#include "controls/CharCase.h"
#include "controls/DataSource.h"
#include "data/EditMask.h"

#include <QString>

#include <functional>
#include <string>

class QFocusEvent;
class QKeyEvent;
class QLineEdit;
class QWidget;

namespace caldrin {
class Value;
} // namespace caldrin

namespace caldrin::controls {

QString applyCase(const QString &text, CharCase c);
/// What a control shows of a column value: money as "R$ 1.234,56", anything else as `text`.
QString shownValue(const Value &v, const std::string &text);
/// Length in Unicode code points, as the column widths count.
int codePoints(const QString &text);
/// A key that types printable text (no Ctrl/Meta).
bool isTyping(const QKeyEvent *e);
/// A key that would change an edit's text.
bool changesText(const QKeyEvent *e);
/// A focus loss that is not a window or popup taking the focus: a changed text is written.
bool leavesControl(const QFocusEvent *e);

/// Held for the whole of a control's focus-out handling; left() says whether the operator left
/// the control for another control of its window. A control losing the focus while another
/// control of its window is handling its focus-out was never entered by the operator (a
/// handler took the focus back before it arrived), so it is not left either.
class LeavingScope
{
public:
    LeavingScope(const QWidget *control, const QFocusEvent *e);
    ~LeavingScope();
    LeavingScope(const LeavingScope &) = delete;
    LeavingScope &operator=(const LeavingScope &) = delete;
    bool left() const { return m_left; }

private:
    const QWidget *m_window;
    bool m_left;
};

/// The same key carrying another text (letter case applied).
QKeyEvent withText(const QKeyEvent *e, const QString &text);

/// Typing into an edit mask over a line edit: the positions are the truth, the line edit shows
/// them. `mayChange` is asked before any change (the bound edit puts its table into editing).
class MaskTyping
{
public:
    enum Result { NotMine, Dropped, Changed, Moved };
    MaskTyping(QLineEdit *edit, const EditMask &mask, std::u32string &positions);
    Result key(QKeyEvent *e, CharCase c, bool readOnly, const std::function<bool()> &mayChange);
    void render(int cursor);

private:
    int firstInput() const;
    bool clearSelection(const std::function<bool()> &mayChange);
    bool typeChar(char32_t ch, const std::function<bool()> &mayChange);
    bool stepOverLiteral(char32_t ch);
    QLineEdit *m_edit;
    const EditMask &m_mask;
    std::u32string &m_pos;
};

} // namespace caldrin::controls
