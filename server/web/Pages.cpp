/*
 * Builds each page in two layers: a page function makes its main part from plain values, and
 * page() wraps it in layout.html with the title, logo and menu. Small pieces such as notice, table
 * and reportLink return HTML text, which is joined and then handed to the templates through fill.
 * Text is escaped where it enters the HTML here, or by fill at a double-brace place, so each
 * string has to be known as either plain or already HTML. Nothing is kept between calls.
 */
#include "server/web/Pages.h"

#include "server/web/Html.h"

namespace caldrin::web {

namespace {

// The href goes in as it stands, the text escaped. One arg call with all three values fills them
// in a single pass, so a "%1" inside a value stays as text.
QString menuItem(const QString &href, const QString &text, bool current)
{
    return QStringLiteral("<li><a href=\"%1\"%2>%3</a></li>\n")
        .arg(href, current ? QStringLiteral(" aria-current=\"page\"") : QString(), escape(text));
}

/// The page around `content`: `title` in the browser's title bar, `heading` over the content.
QString page(const Frame &frame, const QString &title, const QString &heading,
             const QString &content)
{
    QString menu;
    // An empty client name is the whole test for a visitor who is not logged in. That menu has one
    // entry and no "sair.html" form, which takes the session's form token.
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
    // logo, menu and conteudo are HTML by now and would show their tags as text in a double-brace
    // place; titulo, cabecalho and fantasia are plain text and rely on the template to escape
    // them.
    return fill("layout.html", {{"titulo", title},
                                {"cabecalho", heading},
                                {"fantasia", frame.tradeName},
                                {"logo", logo},
                                {"menu", menu},
                                {"conteudo", content}});
}

// Empty text gives an empty string, so callers can join notices without testing them first. An
// error gets role "alert" and the class "aviso erro", anything else role "status".
QString notice(const QString &text, bool error)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p class=\"aviso%1\" role=\"%2\">%3</p>\n")
        .arg(error ? QStringLiteral(" erro") : QString(),
             error ? QStringLiteral("alert") : QStringLiteral("status"), escape(text));
}

/// A table in a region that scrolls sideways should it not fit (so it takes the focus, for the
/// keyboard); on a phone its rows stand as cards. `name` names both; it is the visible caption when
/// `caption`. The cells are HTML already.
QString table(const QString &name, bool caption, const QStringList &headings,
              const QList<QStringList> &cells, const QList<bool> &alignRight = {})
{
    QString html = QStringLiteral("<div class=\"tabela\" role=\"region\" tabindex=\"0\" "
                                  "aria-label=\"%1\">\n")
                       .arg(escape(name));
    html += caption ? QStringLiteral("<table>\n<caption>%1</caption>\n").arg(escape(name))
                    : QStringLiteral("<table aria-label=\"%1\">\n").arg(escape(name));
    html += QStringLiteral("<thead><tr>");
    for (const QString &h : headings)
        html += QStringLiteral("<th scope=\"col\">%1</th>").arg(escape(h));
    html += QStringLiteral("</tr></thead>\n<tbody>\n");
    // value(i) gives an empty heading or false past the end of its list, so a table without
    // alignRight still works. The cell is appended after arg has run, so a "%1" in it stays as
    // text.
    for (const QStringList &row : cells) {
        html += QStringLiteral("<tr>");
        // Each cell names its column, for the narrow screen where the rows stand as cards.
        for (int i = 0; i < row.size(); ++i)
            html += QStringLiteral("<td data-titulo=\"%1\"%2>")
                        .arg(escape(headings.value(i)),
                             alignRight.value(i) ? QStringLiteral(" class=\"valor\"") : QString()) +
                    row[i] + QStringLiteral("</td>");
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</tbody>\n</table>\n</div>\n");
}

// spokenAs goes into the link unescaped, so the caller escapes it first, as historyPage does. Left
// empty, it adds no span.
QString reportLink(std::int64_t consultation, const QString &spokenAs = {})
{
    return QStringLiteral("<a href=\"/consultas/%1/relatorio\" download>Baixar relatório "
                          "(PDF)%2</a>")
        .arg(QString::number(consultation),
             spokenAs.isEmpty()
                 ? QString()
                 : QStringLiteral("<span class=\"pular-leitor\"> de %1</span>").arg(spokenAs));
}

QString answerHtml(const ShownAnswer &a)
{
    QString html =
        QStringLiteral("<h2>Resultado da consulta</h2>\n<div class=\"consultado\">"
                       "<dl>\n<dt>Consultado</dt><dd>%1</dd>\n<dt>%2</dt><dd>%3</dd>\n"
                       "<dt>Consulta feita em</dt><dd>%4</dd>\n</dl></div>\n")
            .arg(escape(a.partyName), escape(a.documentKind), escape(a.number), escape(a.when));
    // With spokenAs empty the link holds "<a " once, at its start, so the replace adds the class
    // there and nowhere else.
    html += QStringLiteral("<p class=\"acoes\">") +
            reportLink(a.id).replace(QLatin1String("<a "), QLatin1String("<a class=\"botao\" ")) +
            QStringLiteral("</p>\n");
    for (const AnswerSection &s : a.sections) {
        html += QStringLiteral("<h3>%1</h3>\n").arg(escape(s.caption));
        if (s.rows.isEmpty()) {
            html += QStringLiteral("<p class=\"nada\">Nada consta</p>\n");
            continue;
        }
        // table writes cells as they stand, so the values are escaped here; the caption and
        // headings go in plain because table escapes them itself.
        QList<QStringList> cells;
        for (const QStringList &row : s.rows) {
            QStringList escaped;
            for (const QString &v : row)
                escaped << escape(v);
            cells << escaped;
        }
        html += table(s.caption, false, s.headings, cells, s.money);
    }
    return html;
}

} // namespace

QString documentHint()
{
    return QStringLiteral("Digite o CPF (11 números) ou o CNPJ (14 caracteres), com ou sem "
                          "pontuação.");
}

// Joins the refusal and the notice, either of which may be empty, with the refusal first. The
// field is marked invalid just when there is a refusal.
QString loginPage(const Frame &frame, const QString &code, const QString &error,
                  const QString &noticeText)
{
    const QString content =
        fill("entrar.html",
             {{"aviso", notice(error, true) + notice(noticeText, false)},
              {"csrf", frame.csrf},
              {"codigo", code},
              {"invalido", error.isEmpty() ? QString() : QStringLiteral("aria-invalid=\"true\"")}});
    return page(frame, QStringLiteral("Entrar"), QStringLiteral("Entrar"), content);
}

QString consultPage(const Frame &frame, const QString &typed, const Outcome &outcome)
{
    using Kind = Outcome::Kind;
    const bool refused = outcome.kind == Kind::Refused;
    QString result;
    switch (outcome.kind) {
    case Kind::None:
        break;
    // Both kinds show outcome.message; `refused` makes it an alert for Refused and a status for
    // NotRegistered.
    case Kind::Refused:
    case Kind::NotRegistered:
        result =
            QStringLiteral("<h2>Resultado da consulta</h2>\n") + notice(outcome.message, refused);
        break;
    case Kind::Registered:
        result = answerHtml(outcome.answer);
        break;
    }
    // After a refusal the typed number stays and the hint gives the reason; otherwise the field is
    // emptied for the next number. dicaPadrao holds the standard hint either way.
    const QString content =
        fill("consultar.html",
             {{"csrf", frame.csrf},
              {"documento", refused ? typed : QString()},
              {"invalido", refused ? QStringLiteral("aria-invalid=\"true\"") : QString()},
              {"dica", refused ? outcome.message : documentHint()},
              {"dicaPadrao", documentHint()},
              {"dicaClasse", refused ? QStringLiteral(" errado") : QString()},
              {"resultado", result}});
    const QString title = outcome.kind == Kind::Registered ? QStringLiteral("Resultado da consulta")
                                                           : QStringLiteral("Consultar");
    return page(frame, title, QStringLiteral("Consultar"), content);
}

// Rows follow the order of `past`, which has to come newest first, as the sentence above the table
// says; nothing is sorted here. `days` is used for the wording alone and filters nothing.
QString historyPage(const Frame &frame, const std::vector<PastConsultation> &past, int days)
{
    const QString name = QStringLiteral("Consultas dos últimos %1 dias").arg(days);
    QString content;
    if (past.empty()) {
        content = notice(QStringLiteral("Nenhuma consulta nos últimos %1 dias.").arg(days), false);
    } else {
        QList<QStringList> cells;
        // Each link also names its party, date and time, since its other words are the same in
        // every row.
        for (const PastConsultation &p : past)
            cells << QStringList{escape(p.date), escape(p.time), escape(p.partyName),
                                 escape(p.documentKind + QLatin1Char(' ') + p.number),
                                 reportLink(p.id, escape(p.partyName + QStringLiteral(", ") +
                                                         p.date + QLatin1Char(' ') + p.time))};
        content =
            QStringLiteral("<p>Da mais recente à mais antiga.</p>\n") +
            table(name, true,
                  {QStringLiteral("Data"), QStringLiteral("Hora"), QStringLiteral("Consultado"),
                   QStringLiteral("Documento"), QStringLiteral("Relatório")},
                  cells);
    }
    return page(frame, QStringLiteral("Minhas consultas"), QStringLiteral("Minhas consultas"),
                content);
}

QString checkPage(const Frame &frame, const QString &typed, const CheckOutcome &outcome)
{
    using Kind = CheckOutcome::Kind;
    QString result;
    switch (outcome.kind) {
    case Kind::None:
        break;
    // Valid and Mismatch both use the id "resultado", which aria-labelledby points to in the
    // first; one case runs, so these strings give it once.
    case Kind::Valid:
        result = QStringLiteral("<section class=\"confere\" aria-labelledby=\"resultado\">\n"
                                "<h2 id=\"resultado\" role=\"status\">Código confere</h2>\n<dl>\n");
        for (const auto &[label, value] : outcome.lines)
            result += QStringLiteral("<dt>%1</dt><dd>%2</dd>\n").arg(escape(label), escape(value));
        result += QStringLiteral("</dl>\n</section>\n");
        break;
    case Kind::Mismatch:
        result = QStringLiteral("<p class=\"nao-confere\" role=\"alert\" id=\"resultado\">Código "
                                "não confere</p>\n");
        break;
    case Kind::Refused:
        result = notice(outcome.message, true);
        break;
    }
    const QString title = QStringLiteral("Verificar autenticidade");
    return page(frame, title, title,
                fill("verificar.html", {{"codigo", typed}, {"resultado", result}}));
}

// The text is shown as a status, not an alert, whatever it says; empty text leaves the title and
// heading with no paragraph.
QString messagePage(const Frame &frame, const QString &title, const QString &text)
{
    return page(frame, title, title, notice(text, false));
}

} // namespace caldrin::web
