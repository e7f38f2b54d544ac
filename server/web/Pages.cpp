#include "server/web/Pages.h"

#include "server/web/Html.h"

namespace caldrin::web {

namespace {

QString menuItem(const QString &href, const QString &text, bool current)
{
    return QStringLiteral("<li><a href=\"%1\"%2>%3</a></li>\n")
        .arg(href, current ? QStringLiteral(" aria-current=\"page\"") : QString(), escape(text));
}

QString page(const Frame &frame, const QString &title, const QString &content)
{
    QString menu;
    if (frame.clientName.isEmpty()) {
        menu = menuItem(QStringLiteral("/entrar"), QStringLiteral("Entrar"),
                        frame.here == MenuEntry::Entrar);
    } else {
        menu = QStringLiteral("<li class=\"cliente\">%1</li>\n").arg(escape(frame.clientName)) +
               menuItem(QStringLiteral("/consultar"), QStringLiteral("Consultar"),
                        frame.here == MenuEntry::Consultar) +
               menuItem(QStringLiteral("/minhas-consultas"), QStringLiteral("Minhas consultas"),
                        frame.here == MenuEntry::MinhasConsultas) +
               fill("sair.html", {{"csrf", frame.csrf}});
    }
    const QString logo = frame.logo ? QStringLiteral("<img src=\"/logo\" alt=\"Logotipo de %1\">")
                                          .arg(escape(frame.tradeName))
                                    : QString();
    return fill("layout.html", {{"titulo", title},
                                {"fantasia", frame.tradeName},
                                {"logo", logo},
                                {"menu", menu},
                                {"conteudo", content}});
}

QString notice(const QString &text, bool error)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p class=\"aviso%1\" role=\"%2\">%3</p>\n")
        .arg(error ? QStringLiteral(" erro") : QString(),
             error ? QStringLiteral("alert") : QStringLiteral("status"), escape(text));
}

QString table(const QString &caption, const QStringList &headings, const QList<QStringList> &rows,
              const QList<bool> &alignRight)
{
    QString html = QStringLiteral("<div class=\"tabela\" role=\"region\" tabindex=\"0\" "
                                  "aria-label=\"%1\">\n<table>\n<caption>%1</caption>\n"
                                  "<thead><tr>")
                       .arg(escape(caption));
    for (const QString &h : headings)
        html += QStringLiteral("<th scope=\"col\">%1</th>").arg(escape(h));
    html += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const QStringList &row : rows) {
        html += QStringLiteral("<tr>");
        for (int i = 0; i < row.size(); ++i) {
            const bool right = alignRight.value(i);
            html +=
                QStringLiteral("<td%1>%2</td>")
                    .arg(right ? QStringLiteral(" class=\"valor\"") : QString(), escape(row[i]));
        }
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</tbody>\n</table>\n</div>\n");
}

QString answerHtml(const ShownAnswer &a)
{
    QString html =
        QStringLiteral("<h2>Resultado da consulta</h2>\n<div class=\"consultado\">"
                       "<dl>\n<dt>Consultado</dt><dd>%1</dd>\n<dt>%2</dt><dd>%3</dd>\n"
                       "<dt>Consulta feita em</dt><dd>%4</dd>\n</dl></div>\n")
            .arg(escape(a.partyName), escape(a.documentKind), escape(a.number), escape(a.when));
    html += QStringLiteral("<p class=\"acoes\"><a class=\"botao\" href=\"/consultas/%1/relatorio\" "
                           "download>Baixar relatório (PDF)</a></p>\n")
                .arg(a.id);
    for (const AnswerSection &s : a.sections) {
        html += QStringLiteral("<h3>%1</h3>\n").arg(escape(s.caption));
        if (s.rows.isEmpty())
            html += QStringLiteral("<p class=\"nada\">Nada consta</p>\n");
        else
            html += table(s.caption, s.headings, s.rows, s.money);
    }
    return html;
}

} // namespace

QString documentHint()
{
    return QStringLiteral("Digite o CPF (11 números) ou o CNPJ (14 caracteres), com ou sem "
                          "pontuação.");
}

QString loginPage(const Frame &frame, const QString &code, const QString &error,
                  const QString &noticeText)
{
    const QString content =
        fill("entrar.html",
             {{"aviso", notice(error, true) + notice(noticeText, false)},
              {"csrf", frame.csrf},
              {"codigo", code},
              {"invalido", error.isEmpty() ? QString() : QStringLiteral("aria-invalid=\"true\"")}});
    return page(frame, QStringLiteral("Entrar"), content);
}

QString consultPage(const Frame &frame, const QString &typed, const Outcome &outcome)
{
    using Kind = Outcome::Kind;
    const bool refused = outcome.kind == Kind::Refused;
    QString result;
    QString title = QStringLiteral("Consultar");
    switch (outcome.kind) {
    case Kind::None:
        break;
    case Kind::Refused:
        result = QStringLiteral("<h2>Resultado da consulta</h2>\n") + notice(outcome.message, true);
        break;
    case Kind::NotRegistered:
        result =
            QStringLiteral("<h2>Resultado da consulta</h2>\n") + notice(outcome.message, false);
        break;
    case Kind::Registered:
        title = QStringLiteral("Resultado da consulta");
        result = answerHtml(outcome.answer);
        break;
    }
    const QString content =
        fill("consultar.html",
             {{"csrf", frame.csrf},
              {"documento", refused ? typed : QString()},
              {"invalido", refused ? QStringLiteral("aria-invalid=\"true\"") : QString()},
              {"dica", refused ? outcome.message : documentHint()},
              {"dicaPadrao", documentHint()},
              {"dicaClasse", refused ? QStringLiteral(" errado") : QString()},
              {"resultado", result}});
    return page(frame, title, content);
}

QString historyPage(const Frame &frame, const std::vector<PastConsultation> &past, int days)
{
    QString content;
    if (past.empty()) {
        content = notice(QStringLiteral("Nenhuma consulta nos últimos %1 dias.").arg(days), false);
    } else {
        content = QStringLiteral("<p>As consultas da sua empresa nos últimos %1 dias, da mais "
                                 "recente à mais antiga.</p>\n")
                      .arg(days);
        content += QStringLiteral(
                       "<div class=\"tabela\" role=\"region\" tabindex=\"0\" aria-label=\"Minhas "
                       "consultas\">\n<table>\n<caption>Consultas dos últimos %1 dias</caption>\n"
                       "<thead><tr><th scope=\"col\">Data</th><th scope=\"col\">Hora</th>"
                       "<th scope=\"col\">Consultado</th><th scope=\"col\">Documento</th>"
                       "<th scope=\"col\">Relatório</th></tr></thead>\n<tbody>\n")
                       .arg(days);
        for (const PastConsultation &p : past) {
            content += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4 %5</td>"
                                      "<td><a href=\"/consultas/%6/relatorio\" download>Baixar "
                                      "relatório (PDF)<span class=\"pular-leitor\"> de %3, %1 %2"
                                      "</span></a></td></tr>\n")
                           .arg(escape(p.date), escape(p.time), escape(p.partyName),
                                escape(p.documentKind), escape(p.number), QString::number(p.id));
        }
        content += QStringLiteral("</tbody>\n</table>\n</div>\n");
    }
    return page(frame, QStringLiteral("Minhas consultas"), content);
}

QString messagePage(const Frame &frame, const QString &title, const QString &text)
{
    return page(frame, title, notice(text, false));
}

} // namespace caldrin::web
