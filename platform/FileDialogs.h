// Qt's own file dialog in Portuguese throughout: the texts its catalogue lacks (the type column's
// "Folder", "%1 File") and the Brazilian form of the modification dates ("03/01/2027 14:05"),
// whatever the machine's locale.
#pragma once

class QFileDialog;
class QString;

namespace caldrin::platform {

/// Makes `dialog` Qt's own (not the desktop's) and shows its type and date columns as above.
void portugueseFileDialog(QFileDialog &dialog);

/// The type column's text in Portuguese ("Folder" -> "Pasta", "bmp File" -> "Arquivo bmp").
QString portugueseFileType(const QString &type);

} // namespace caldrin::platform
