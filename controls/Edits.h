// The bound edit, the masked edit that is bound to no column, and the bound memo (see
// controls/DataSource.h for how bound controls behave and when they emit left()).
#pragma once

#include "controls/CharCase.h"
#include "controls/DataSource.h"
#include "data/EditMask.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <string>

namespace caldrin::controls {

/// Bound edit: column mask (or a plain limit of the column's width), letter case, password echo.
class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    void setDataSource(DataSource *ds);
    void setDataField(const QString &column);
    FieldLink *link() { return &m_link; }
    void setCharCase(CharCase c) { m_case = c; }
    CharCase charCase() const { return m_case; }
    /// A limit other than the column's width (0: the column's width).
    void setMaxChars(int n);
    /// The edit's text as it reads (masked: picture with literals and blanks).
    QString fieldText() const;
    void setReadOnlyData(bool on); // the column is shown but never typed into

signals:
    /// The operator left the edit; emitted before a changed text is written into the column,
    /// so link()->modified() still tells whether it was typed into.
    void left();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;

private:
    void showField();
    void writeField();
    int limit() const;
    FieldLink m_link;
    CharCase m_case = CharCase::Normal;
    int m_maxChars = 0;
    EditMask m_mask;
    std::u32string m_positions;
    bool m_showing = false;
    bool m_inKey = false; // a key other than Paste is being handled
};

/// A masked edit that is not bound to a column (e.g. the locators' number edit).
class MaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MaskEdit(QWidget *parent = nullptr);
    void setEditMask(const QString &mask); // the data layer's notation; empty: plain edit
    QString editMask() const { return m_maskText; }
    /// Picture with literals and blanks ("   .   .   -  " untouched).
    QString maskedText() const;
    void setMaskedText(const QString &stored);
    void clearMasked();
    void setCharCase(CharCase c) { m_case = c; }

signals:
    void left(); // the operator left the edit

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void render();
    QString m_maskText;
    EditMask m_mask;
    std::u32string m_positions;
    CharCase m_case = CharCase::Normal;
    bool m_inKey = false;
};

/// Memo bound to a memo or text column; behaves as a bound edit.
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    void setDataSource(DataSource *ds);
    void setDataField(const QString &column);
    void setCharCase(CharCase c) { m_case = c; }
    void setMaxChars(int n) { m_maxChars = n; }
    void setReadOnlyData(bool on);
    QString fieldText() const { return toPlainText(); }

signals:
    void left(); // the operator left the memo; emitted before a changed text is written

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void showField();
    void writeField();
    FieldLink m_link;
    CharCase m_case = CharCase::Normal;
    int m_maxChars = 0;
    bool m_showing = false;
    bool m_inKey = false;
};

} // namespace caldrin::controls
