// The shell-open routines and the shell's words for its refusals (see FileOpening.h).
#include "platform/FileOpening.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>

namespace caldrin::platform {

// Result numbers of the Windows ShellExecute call, whose successes start at 33. An empty text
// tells showShellRefusal to show no box, so a new number needs its own case here before the
// operator sees anything.
QString shellErrorText(int result)
{
    switch (result) {
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral(
            "Windows 95 only: The operating system denied access to the specified file.");
    case 8:
        return QStringLiteral(
            "Windows 95 only: There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred.");
    case 27:
        return QStringLiteral("The filename association is incomplete or invalid.");
    case 28:
        return QStringLiteral(
            "The DDE transaction could not be completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not be completed because other DDE "
                              "transactions were being processed.");
    case 31:
        return QStringLiteral("There is no application associated with the given filename "
                              "extension.");
    case 32:
        return QStringLiteral("Windows 95 only: The specified dynamic-link library was not found.");
    default:
        return {};
    }
}

namespace {

/// The shell's refusal as the shell words it (nothing for a success or an unknown number).
void showShellRefusal(int result)
{
    // The bound is 32 and not 31 because 32 is still a refusal with its own text.
    const QString text = result > 32 ? QString() : shellErrorText(result);
    // A number outside the table, such as 7, shows no box; the caller can still tell it from the
    // returned result.
    if (!text.isEmpty())
        services().dialogs->message(applicationTitle(), text, Icon::None, Ok);
}

} // namespace

// The result goes back unchanged after the box is closed, so a caller tests for success with
// "above 32" and need not tell the operator again.
int AbrirArquivo(const QString &path)
{
    const int result = services().shell->openFile(path);
    showShellRefusal(result);
    return result;
}

// Differs from AbrirArquivo only for result 31, where the file exists but nothing opens it and its
// place is what helps the operator. For 2 or 3 there would be no place to show, so those keep the
// shell's words.
int openMadeDocument(const QString &path)
{
    const int result = services().shell->openFile(path);
    if (result == 31) {
        // Looked up on disk, as the path alone does not tell a folder from a document; the two
        // sentences differ in gender in Portuguese.
        const bool folder = QFileInfo(path).isDir();
        msg(QString::fromUtf8(folder ? "Não há neste computador um programa para abrir "
                                       "a pasta. Ela está em:\r%1"
                                     : "Não há neste computador um programa para abrir "
                                       "o documento. Ele está em:\r%1")
                .arg(QDir::toNativeSeparators(path)),
            Icon::Information);
        // Leaves before showShellRefusal, which would show a second box for the same 31.
        return result;
    }
    showShellRefusal(result);
    return result;
}

} // namespace caldrin::platform
