// F1 and the operator's manual (see OperatorManual.h).
#include "shell/OperatorManual.h"

#include "platform/FileOpening.h"
#include "platform/Platform.h"
#include "shell/Screens.h"
#include "storage/DeskHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace caldrin::shell {

// Tries three places relative to the program's folder and takes the first that holds index.html;
// empty when none does. For a program in /usr/bin the first is /usr/share/doc/caldrin/manual, once
// cleanPath has resolved the "..".
QString manualFolder()
{
    const QString program = QCoreApplication::applicationDirPath();
    for (const QString &relative : {QStringLiteral("/../share/doc/caldrin/manual"),
                                    QStringLiteral("/manual"), QStringLiteral("/../manual")}) {
        const QString folder = QDir::cleanPath(program + relative);
        if (QFileInfo::exists(folder + QStringLiteral("/index.html")))
            return folder;
    }
    return {};
}

// The help document from the desk's home, when it exists, is opened in place of the manual, and
// `screen` then has no effect.
void openHelp(const QString &screen)
{
    const QString document = QString::fromStdString(homeFile(homePlace::helpDocument));
    if (QFileInfo::exists(document)) {
        platform::AbrirArquivo(document);
        return;
    }
    const QString folder = manualFolder();
    if (folder.isEmpty()) {
        platform::msg("O Manual do Operador não está instalado neste computador.\r"
                      "Peça ao administrador que instale o pacote caldrin completo.",
                      platform::Icon::Information);
        return;
    }
    QString page = folder + QLatin1Char('/') + screen + QStringLiteral(".html");
    // A screen without its own page gets the index, which manualFolder has already found in this
    // folder.
    if (!QFileInfo::exists(page))
        page = folder + QStringLiteral("/index.html");
    // A result above 32 means success, as with ShellExecute on Windows.
    if (platform::services().shell->openFile(page) <= 32)
        platform::msg("Não foi possível abrir o Manual do Operador: nenhum navegador abre "
                      "páginas HTML neste computador.\rA página é " +
                          page,
                      platform::Icon::Information);
}

} // namespace caldrin::shell
