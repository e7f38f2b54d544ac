// Giving a document its authenticity code: the document's content digest and what it says are
// logged (rules/Authenticity), and the code goes into the footer of every page.
#pragma once

#include "data/Value.h"
#include "rules/Authenticity.h"

#include <QDateTime>
#include <QString>

namespace caldrin {
class Database;
}

namespace caldrin::reports {

class ReportDocument;

/// The footer's sentence: how a reader checks the code at the desk, and, when the home's
/// servidor.conf names a public address, where to check it online.
QString howToCheckSentence(const QString &tradeName);
/// " Confira em <address>" (empty for an empty address).
QString onlineCheckSentence(const QString &checkAddress);

/// Logs `doc` with `facts` (its digest filled in here) and sets its footer; returns the code in
/// groups of four. Data-layer errors go up.
QString authenticate(ReportDocument &doc, Database &db, ReportFacts facts);

/// A column value as the documents print it: dates dd/mm/yyyy (a time-only value HH:mm:ss, a
/// date with its time both), currency "R$ 1.234,56", yes/no "Sim"/"Não", the rest as text.
QString cellText(const Value &v);

} // namespace caldrin::reports
