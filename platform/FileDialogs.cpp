/*
 * Puts Qt's file dialog into Portuguese at the display level only. A proxy between the file model
 * and the dialog's views rewrites the text of two columns as it is asked for, and the model's own
 * data stays as it was.
 */
#include "platform/FileDialogs.h"

#include "platform/Formats.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

namespace caldrin::platform {

namespace {

/// The file model's columns as the dialog shows them: 2 the type, 3 the modification date.
class PortugueseColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariant shown = QIdentityProxyModel::data(index, role);
        // Icons, alignment and the file model's own roles pass through untouched.
        if (role != Qt::DisplayRole)
            return shown;
        if (index.column() == 2)
            return portugueseFileType(shown.toString());
        if (index.column() == 3) {
            const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
            if (files) {
                // The file model knows only its own indexes, so the proxy's index is mapped back
                // first. With another kind of model, or without a valid date, the model's own text
                // is shown.
                const QDateTime when = files->lastModified(mapToSource(index));
                if (when.isValid())
                    return formatFullDate(when.date()) + QLatin1Char(' ') +
                           when.time().toString(QStringLiteral("HH:mm"));
            }
        }
        return shown;
    }
};

} // namespace

QString portugueseFileType(const QString &type)
{
    if (type == QLatin1String("Folder"))
        return QStringLiteral("Pasta");
    if (type == QLatin1String("Drive"))
        return QStringLiteral("Unidade");
    if (type == QLatin1String("File"))
        return QStringLiteral("Arquivo");
    // "bmp File" loses its last five characters, the blank included, and gives "Arquivo bmp".
    if (type.endsWith(QLatin1String(" File")))
        return QStringLiteral("Arquivo ") + type.chopped(5);
    return type;
}

void portugueseFileDialog(QFileDialog &dialog)
{
    // Must come before the proxy is set: a native dialog ignores proxy models.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is the proxy's parent and deletes it.
    dialog.setProxyModel(new PortugueseColumns(&dialog));
}

} // namespace caldrin::platform
