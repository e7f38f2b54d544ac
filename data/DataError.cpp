// The operator's texts for the kinds of failure.
#include "data/DataError.h"

namespace caldrin {

// Turns a kind of failure into the Portuguese sentence the operator reads, which says what went
// wrong and, for nearly every kind, what to do next. `where` is pasted in unchanged, so it must
// read well in the middle of a sentence; Busy, DiskFull and Conflict ignore it.
std::string failureMessage(FailureKind kind, const std::string &where)
{
    // Without a default label, a compiler that checks enum switches can point out a kind that has
    // no text yet; at run time such a value gets the general sentence at the end.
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
    // Saving again at once is not suggested, because the screen still holds values older than the
    // stored ones.
    case FailureKind::Conflict:
        return "O registro foi alterado por outra estação depois de lido; esta alteração não foi "
               "gravada. Cancele, abra a tela de novo para ver os dados atuais e grave de novo.";
    case FailureKind::Duplicate:
        return "Já existe um registro com este valor em " + where +
               "; confira os dados e grave de novo.";
    case FailureKind::Invalid:
        return "O banco de dados " + where +
               " não aceitou um dos valores (em branco, grande demais ou fora do permitido); "
               "confira os campos e grave de novo.";
    case FailureKind::Denied:
        return "A conta do CALDRIN no banco de dados " + where +
               " não tem permissão para esta operação; peça ao administrador que a conceda.";
    // A connection can drop after the server stored the work but before its answer arrived, so the
    // operator is told to check before repeating.
    case FailureKind::Lost:
        return "A conexão com o servidor de banco de dados " + where +
               " caiu; confira se o que fazia foi gravado e tente novamente.";
    // Leaves the switch for the closing text, which also points to the log for details.
    case FailureKind::General:
        break;
    }
    return "O banco de dados " + where +
           " recusou a operação; tente novamente e, se o erro continuar, avise o administrador "
           "(detalhes em Logs/caldrin.log).";
}

} // namespace caldrin
