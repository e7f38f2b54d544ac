// The clients' pages as HTML text, from plain values: no widgets, no HTTP. Every page has the
// desk's trade name and logo, the menu of a client who is in (or "Entrar"), the main part and
// the link to the public check of reports. Texts in the desk's own formats (dates dd/mm/aaaa,
// money R$ 1.234,56): the values come in already written as the reports write them.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace caldrin::web {

/// Which menu entry the page is.
enum class MenuEntry { None, Entrar, Consultar, MinhasConsultas };

/// What every page shows around its main part.
struct Frame
{
    QString tradeName;  // the desk's Nome_Fantasia
    bool logo = false;  // the desk has a logo (served at /logo)
    QString csrf;       // the session's form token
    QString clientName; // the client who is in; empty: nobody
    MenuEntry here = MenuEntry::None;
};

/// One registry of an answer, as its result grid shows it.
struct AnswerSection
{
    QString caption;
    QStringList headings;
    QList<QStringList> rows;
    QList<bool> money; // per column: amounts, aligned right
};

/// The answer of a registered party.
struct ShownAnswer
{
    std::int64_t id = 0; // the consultation, as its report is asked for
    QString partyName, documentKind, number, when;
    std::vector<AnswerSection> sections;
};

/// What a consultation came to.
struct Outcome
{
    enum class Kind { None, Refused, NotRegistered, Registered };
    Kind kind = Kind::None;
    QString message; // the refusal or the "Nada consta" text
    ShownAnswer answer;
};

/// One consultation of "Minhas consultas".
struct PastConsultation
{
    std::int64_t id = 0;
    QString date, time, partyName, documentKind, number;
};

/// "Entrar": the code as typed again after a refusal, the refusal (or a notice) above the form.
QString loginPage(const Frame &frame, const QString &code, const QString &error,
                  const QString &notice = {});
/// "Consultar", with the outcome of the number sent below the form (and the number kept in the
/// field when it was refused).
QString consultPage(const Frame &frame, const QString &typed, const Outcome &outcome);
/// "Minhas consultas": the client's consultations, newest first, each with its report.
QString historyPage(const Frame &frame, const std::vector<PastConsultation> &past, int days);
/// What the public check of a code came to.
struct CheckOutcome
{
    enum class Kind { None, Valid, Mismatch, Refused };
    Kind kind = Kind::None;
    QList<QPair<QString, QString>> lines; // Valid: what the document was, label and value
    QString message;                      // Refused: why
};

/// The public check of an authenticity code: the form, the code kept in it once sent, and
/// below it the outcome ("Código confere" with the document's lines, "Código não confere").
QString checkPage(const Frame &frame, const QString &typed, const CheckOutcome &outcome);
/// A page with one message (not found, too many requests, a form that expired...).
QString messagePage(const Frame &frame, const QString &title, const QString &text);

/// The field's hint before anything is typed.
QString documentHint();

} // namespace caldrin::web
