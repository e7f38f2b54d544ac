// Opening a file with the desktop's program for it, through the platform's shell service, and
// telling the operator when the shell refuses: the shell's own words for its result numbers, or,
// for a document the program made, where it is.
#pragma once

#include <QString>

namespace caldrin::platform {

/// Opens a file with its default handler and reports a refusal (result table of the shell).
int AbrirArquivo(const QString &path);
/// Opens a document or folder the program made (a report, the letters' folder) with the
/// desktop's program for it; when there is none (no PDF viewer, no file manager) tells the
/// operator in Portuguese where it is, so it can be reached another way. Other refusals as
/// AbrirArquivo.
int openMadeDocument(const QString &path);
/// The text shown for a refused shell-open result; empty for results not in the table.
QString shellErrorText(int result);

} // namespace caldrin::platform
