// The bound check box and picture box.
#include "controls/Boxes.h"
#include "data/Table.h"
#include "data/Value.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

#include <utility>

namespace caldrin::controls {

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent), m_link(this)
{
    connect(&m_link, &FieldLink::refreshControl, this, &DBCheckBox::showField);
}

void DBCheckBox::setDataSource(DataSource *ds)
{
    m_link.setDataSource(ds);
}

void DBCheckBox::setDataField(const QString &column)
{
    m_link.setDataField(column);
}

void DBCheckBox::showField()
{
    Table *t = m_link.table();
    // The table is touched only when the link is bound and the table active; otherwise the box
    // shows unchecked.
    const bool on =
        m_link.bound() && t->active() && t->value(m_link.dataField().toStdString()).asBoolean();
    setChecked(on);
}

void DBCheckBox::nextCheckState()
{
    // Only the operator's click writes; setChecked() from code only changes what is shown.
    if (!m_link.edit())
        return;
    // The base class flips the box first, so isChecked() below is already the new value. When
    // edit() refuses, neither the box nor the field changes.
    QCheckBox::nextCheckState();
    m_link.table()->setValue(m_link.dataField().toStdString(), Value::boolean(isChecked()));
}

// ---------------------------------------------------------------------------------------------

DBImage::DBImage(QWidget *parent) : QLabel(parent), m_link(this)
{
    setScaledContents(true);
    connect(&m_link, &FieldLink::refreshControl, this, &DBImage::showField);
    connect(&m_link, &FieldLink::writeControl, this, &DBImage::writeField);
}

void DBImage::setDataSource(DataSource *ds)
{
    m_link.setDataSource(ds);
}

void DBImage::setDataField(const QString &column)
{
    m_link.setDataField(column);
}

void DBImage::showField()
{
    // Showing a record drops a loaded picture that has not been written yet.
    m_pending.clear();
    m_hasPending = false;
    Table *t = m_link.table();
    QPixmap picture;
    if (m_link.bound() && t->active()) {
        const Value v = t->value(m_link.dataField().toStdString());
        if (v.isBytes() && !v.asBytes().empty()) {
            const auto &b = v.asBytes();
            picture.loadFromData(b.data(), static_cast<uint>(b.size()));
        }
    }
    // No binding, an empty field and bytes that cannot be decoded all end here with a null picture
    // and an empty label.
    if (picture.isNull())
        clear();
    else
        setPixmap(picture);
}

bool DBImage::loadFromFile(const QString &path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    // The picture is encoded in memory before edit() is called, so a failure here does not put the
    // record into editing.
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        return false;
    // Editing first: entering it may show the record again.
    if (!m_link.edit())
        return false;
    // Only held here; writeField() moves it to the table when the link emits writeControl.
    m_pending = bmp;
    m_hasPending = true;
    m_link.setModified(true);
    setPixmap(QPixmap::fromImage(image));
    return true;
}

void DBImage::writeField()
{
    // Without a newly loaded picture the stored bytes stay as they are, so posting other changes
    // does not rewrite the image.
    if (!m_hasPending || !m_link.bound() || !m_link.editing())
        return;
    Value::Bytes bytes(m_pending.begin(), m_pending.end());
    m_link.table()->setValue(m_link.dataField().toStdString(), Value::bytes(std::move(bytes)));
    // Lowered only after setValue() returns, so if that throws the picture still counts as
    // pending.
    m_hasPending = false;
    m_link.setModified(false);
}

void DBImage::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e); // the picture is stretched by scaledContents
}

} // namespace caldrin::controls
