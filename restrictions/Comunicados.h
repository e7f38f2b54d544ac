// The letters a desk sends about its records: the notice letter of a stored record
// ("Comunicado de Inclusão em Cadastro de Proteção ao Crédito", CDC art. 43 §2) and the
// correction passed on to every client that consulted the document since the record was stored
// ("Comunicação de Correção", art. 43 §3). What goes into them is read here; the documents are
// made with the reports' builder and saved under Relatorios/ in the home folder.
#pragma once

#include "data/UntModuloDados.h"
#include "rules/LegalRules.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace caldrin::reports {
class ReportDocument;
}

namespace caldrin::restrictions {

/// One record of a registry, as the letters tell it.
struct RecordLetterData
{
    const RegistryEntry *registry = nullptr;
    std::int64_t id = 0;
    QString document;                      // the CPF or the CNPJ, with its punctuation
    bool company = false;                  // the document is a CNPJ
    std::int64_t party = 0;                // Codigo_Cliente
    QList<QPair<QString, QString>> fields; // label, shown value, in the registry's order
    QString creditor;                      // who reported the debt
    legal::RecordFacts facts;              // its dates (notice left empty)
};

/// The record in the current row of `registry` (any table object over a registry's table).
RecordLetterData recordData(const Table &registry, int row);

/// A letter not made yet, as the "Comunicados pendentes" screen lists it.
struct PendingLetter
{
    RecordLetterData record;
    QString partyName;
    DateTime stored;
    int days = 0;
};
/// The letters of stored records still in force whose letter was not made, oldest first.
QList<PendingLetter> pendingLetters(TModuloDados &dm);

/// The notice letter of a record made on `now` by `login`: the desk's header, the party's name
/// and address, the record, its creditor, the day from which it shows, how to contest it, and
/// its authenticity code (the document is logged).
std::unique_ptr<reports::ReportDocument> letterDocument(TModuloDados &dm,
                                                        const RecordLetterData &record,
                                                        const QDateTime &now, const QString &login);
/// Makes the letter, saves it under Relatorios/Comunicados and stamps the record's letter as
/// made. Returns the file's path; reports::ReportError when it cannot be saved (nothing is
/// stamped then).
QString makeLetter(TModuloDados &dm, const RecordLetterData &record, const QDateTime &now,
                   const QString &login);
/// Makes the letter and hands it to the operator (saved, then opened or printed); stamps it
/// when it was saved. The saved file, or empty.
QString deliverLetter(TModuloDados &dm, const RecordLetterData &record, const QDateTime &now,
                      const QString &login);

/// The consultations of a client that a correction goes to.
struct ClientConsultations
{
    QString client; // Empresa of the statistics: the client's name as shown on the screen
    QList<QDateTime> when;
};
/// From the statistics: the clients that consulted the record's document since the record was
/// stored (its letter row's time, else Data_Inclusao, else the party's registration), in the
/// order of their first consultation.
QList<ClientConsultations> consultationsSinceStored(TModuloDados &dm,
                                                    const RecordLetterData &record);
/// One "Comunicação de Correção" per client, saved under Relatorios/Correcoes; the paths.
QStringList makeCorrections(TModuloDados &dm, const RecordLetterData &record,
                            const QList<ClientConsultations> &clients, const QDateTime &now,
                            const QString &login);

} // namespace caldrin::restrictions
