// Authenticity codes of the desk's printed documents. Every document made is logged in
// Tbl_Relatorios with what it says (kind, statistics record, when, operator, client, consulted
// party and document, the consultation's date and time, the digest of its content, the facts it
// stated); its code is
// an HMAC-SHA-256 of those columns under the desk key (Tbl_ChaveBalcao, 32 bytes of libsodium's
// random source, never shown), printed as 20 characters of an alphabet without 0/O and 1/I in
// groups of four. A code verifies only when its logged row still holds exactly what was signed.
// No Qt here, so caldrin-admin verify uses the same code as the program.
#pragma once

#include "data/Value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace caldrin {

class Database;

/// What a logged document says; every field is covered by its code.
struct ReportFacts
{
    std::string kind;           // "CONSULTA" (consultation report), "EXTRATO" (statement), ...
    std::int64_t statistic = 0; // ID of the tbl_Estatisticas02 record it belongs to; 0: none
    DateTime made;              // when the document was made
    std::string operatorLogin;  // who made it
    std::string client;         // the client's name; empty for a statement
    std::string party;          // the consulted party's name
    std::string doc;            // "CPF" or "CGC"
    std::string number;         // the document number with its punctuation
    DateTime consulted;         // the consultation's date and time as recorded; zero: none
    std::string digest;         // hex SHA-256 of the document's content
    /// What the document stated, (label, value) in its order: a consultation report's records
    /// per registry and each record's key facts, a statement's period and totals, a letter's
    /// record and addressee. A paper altered since is caught by comparing it with these.
    std::vector<std::pair<std::string, std::string>> stated;
};

/// The kinds of document logged.
inline constexpr const char *kindConsultation = "CONSULTA";
inline constexpr const char *kindStatement = "EXTRATO";
inline constexpr const char *kindNotice = "COMUNICADO";
inline constexpr const char *kindCorrection = "CORRECAO";

struct LoggedReport
{
    std::int64_t id = 0;
    std::string code; // grouped: "ABCD-EFGH-JKLM-NPQR-STUV"
};

/// Generates the desk key when the database holds none; true when it made one. Run by
/// caldrin-admin init and before the first document is logged.
bool ensureDeskKey(Database &db);

/// Logs a document and gives back its number and code (making the desk key first if missing).
/// Texts longer than their column are cut as every write is, and the code covers what is stored.
LoggedReport logReport(Database &db, const ReportFacts &facts);

/// The 20 code characters of a typed code: spaces and dashes dropped, letters upper-cased; empty
/// when anything else is left or the length is not 20.
std::string normalizeCode(std::string_view typed);
/// "ABCD-EFGH-JKLM-NPQR-STUV" from the 20 characters.
std::string groupCode(std::string_view code);

struct Verification
{
    bool valid = false;
    std::int64_t id = 0;
    ReportFacts facts;
};

/// Looks a typed code up in the log and checks it against the desk key.
Verification verifyCode(Database &db, std::string_view typed);

/// The answer to a code that does not verify.
inline constexpr const char *codeMismatchText = "Código de autenticidade não confere.";

/// The lines that answer a verified code: (label, value) for the document (named by its kind:
/// "Relatório de Consulta nº 7", "Comunicado de Inclusão nº 9", ...), date, time, client or
/// addressee, consulted party, document number and operator, then what the document stated.
/// The one answer of every place a code is checked (the screen, caldrin-admin verify, the
/// public page).
std::vector<std::pair<std::string, std::string>> describeReport(const Verification &v);

} // namespace caldrin
