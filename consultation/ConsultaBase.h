// What the consultation does with the data module's table objects, apart from its widgets: the
// seven table objects it opens and closes, the document lookup with its six filters, and the
// count of today's consultations. No widgets here, so the benchmark runs it as the screen does.
#pragma once

#include "data/UntModuloDados.h"
#include "rules/LegalRules.h"

#include <array>
#include <string>

namespace caldrin::consultation {

enum class DocKind { CPF, CGC };

/// TbCadCSF, TbCadChequesIrregulares, TbCadFalCon, TbCadProtesto, TbCadRestCom,
/// TbCadTelBloqueio, TbCadCliente: the order activation opens them and closing closes them.
std::array<Table *, 7> consultationTables(TModuloDados &dm);
/// Opens the seven in order; one already open stays as it is.
void openConsultationTables(TModuloDados &dm);
/// Closes the seven in order; their filters stay on them.
void closeConsultationTables(TModuloDados &dm);

/// The six registries in the order the lookup filters them: TbCadChequesIrregulares,
/// TbCadFalCon, TbCadProtesto, TbCadRestCom, TbCadTelBloqueio, TbCadCSF.
std::array<Table *, 6> registriesInFilterOrder(TModuloDados &dm);

/// The column of Tbl_Clientes and of the registries that holds the document ("CPF" / "CGC").
const char *documentColumn(DocKind kind);
/// CPF = number and Descontinuar = False (or CGC = ...), as clauses: the number is a value,
/// whatever it holds.
Filter documentFilter(DocKind kind, const std::string &number);

struct DocumentLookup
{
    bool registered = false;
    std::string name; // Razao_Social of the party when registered
};

/// "Nada consta para este CPF consultado!!!" / "Nada consta para este CGC/CNPJ consultado!!!":
/// the answer for a valid number nobody registered.
const char *nothingOnRecordText(DocKind kind);

/// Locates the party in TbCadCliente by its document (exactly), then filters each registry to
/// that number and Descontinuar False, less the records the legal rules keep out today.
/// Registered when the located record holds the number. `today` is the day the legal rules
/// count to (the screen gives the platform clock's date).
DocumentLookup lookUpDocument(TModuloDados &dm, DocKind kind, const std::string &number,
                              const DateTime &today = legal::localToday());
/// What the legal rules look at in visible row `row` of a registry's table object.
legal::RecordFacts recordFacts(const Table &registry, int row, const legal::NoticeBook &book);
/// Filters each registry to the document and Descontinuar False, then takes out of the visible
/// rows every record that the legal rules (the desk's settings, on `today`) keep out of a
/// consultation: they are not shown, not printed and not counted.
void applyLegalVisibility(TModuloDados &dm, DocKind kind, const std::string &number,
                          const DateTime &today);

/// The client whose consultation code is exactly `code` (Tbl_Clientes.User): its
/// Codigo_Cliente, made current in TbCadCliente; 0 when none (an empty code names nobody:
/// parties that are not subscribers have an empty User).
std::int64_t acceptedClient(TModuloDados &dm, const std::string &code);
/// Whether `password` is the stored password of client `client` (checked against its hash,
/// never against whichever client has the same password); that client is left current.
bool clientPasswordMatches(TModuloDados &dm, std::int64_t client, const std::string &password);

/// How many consultation records of tbl_Estatisticas03 have `login` and the date `today`,
/// read from the engine's per-day counter; the table object TbEstatistica03 is left as it was.
int consultationsOn(TModuloDados &dm, const std::string &login, const DateTime &today);

/// H_Fim minus H_In as a time of day; a consultation that spans midnight adds one day, so the
/// length is never negative.
DateTime duracao(const DateTime &hIn, const DateTime &hFim);

/// One consultation as the log keeps it: who asked (the identified client), about whom (the
/// registered party and its document), which operator, and when.
struct ConsultationLog
{
    std::string codigo;     // the identified client's consultation code (User)
    std::string empresa;    // that client's Razao_Social
    std::string consultado; // the party's Razao_Social
    std::string doc;        // "CPF" or "CGC"
    std::string numero;     // the number, mask punctuation included
    std::string login;      // the operator
    DateTime data;          // the day (midnight)
    DateTime hora;          // the time of day of writing, fractions included
    DateTime horaIni;       // entering the document field, to the whole second
    DateTime horaFim;       // writing, to the whole second
};

/// Writes the consultation record (tbl_Estatisticas02 through TbEstatistica02) and the client
/// record (tbl_Estatisticas03 through TbEstatistica03) in one transaction: both are stored or
/// neither is. Either way both table objects are left closed with nothing pending, so a failed
/// log never rides along with the next one; the DataError goes on to the caller. Returns the
/// consultation record's ID.
std::int64_t recordConsultation(TModuloDados &dm, const ConsultationLog &log);
/// The same two rows for a caller that holds its own transaction around them (and whatever it
/// writes with them), so that no nested transaction is opened.
std::int64_t writeConsultationRows(TModuloDados &dm, const ConsultationLog &log);

/// The closing record: one row of tbl_Estatisticas through TbEstatistica (opened, appended,
/// written, posted, closed) with the operator's login, the day and the count.
void recordClosing(TModuloDados &dm, const std::string &login, const DateTime &day, int count);

} // namespace caldrin::consultation
