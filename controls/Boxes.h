// The bound check box and picture box.
#pragma once

#include "controls/DataSource.h"

#include <QByteArray>
#include <QCheckBox>
#include <QLabel>

namespace caldrin::controls {

/// Check box bound to a yes/no column.
class DBCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    void setDataSource(DataSource *ds);
    void setDataField(const QString &column);

protected:
    void nextCheckState() override; // the operator's click: edit and write

private:
    void showField();
    FieldLink m_link;
};

/// Picture box bound to a bytes column (BMP file bytes), picture stretched.
class DBImage : public QLabel
{
    Q_OBJECT
public:
    explicit DBImage(QWidget *parent = nullptr);
    void setDataSource(DataSource *ds);
    void setDataField(const QString &column);
    /// Loads a picture file of any readable kind; it is written as BMP bytes at the next post.
    /// False (nothing changed) when the file cannot be read as a picture.
    bool loadFromFile(const QString &path);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void showField();
    void writeField();
    FieldLink m_link;
    QByteArray m_pending;
    bool m_hasPending = false;
};

} // namespace caldrin::controls
