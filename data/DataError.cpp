// The operator's texts for the kinds of failure.
#include "data/DataError.h"

namespace caldrin {

// Turns a kind of failure into the whole sentence the operator reads. Busy and DiskFull leave
// `where` out; the other kinds weave it into the text, so it must be fit to show to the operator.
std::string failureMessage(FailureKind kind, const std::string &where)
{
    switch (kind) {
    case FailureKind::Busy:
        return "O banco de dados está ocupado por outra estação. Tente novamente.";
    case FailureKind::DiskFull:
        return "Disco cheio: a gravação não foi feita; libere espaço e grave de novo.";
    case FailureKind::Corrupt:
        return "O banco de dados está danificado: " + where + "; restaure uma cópia de segurança.";
    case FailureKind::ReadOnly:
        return "Sem permissão para gravar em " + where +
               "; peça ao administrador acesso de gravação ao banco de dados.";
    case FailureKind::NotDatabase:
        return "O arquivo " + where +
               " não é um banco de dados do CALDRIN; restaure uma cópia de segurança ou crie um "
               "banco novo com caldrin-admin init.";
    case FailureKind::Io:
        return "Erro de leitura ou gravação no disco em " + where +
               "; verifique o disco e tente novamente.";
    // Leaves the switch for the general text below, which also serves a value outside the
    // enumerators. The switch has no default, so a compiler can warn of a new kind without a case.
    case FailureKind::General:
        break;
    }
    return "O banco de dados " + where +
           " recusou a operação; tente novamente e, se o erro continuar, avise o administrador "
           "(detalhes em Logs/caldrin.log).";
}

} // namespace caldrin
