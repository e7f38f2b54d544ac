/*
 * Answers clients' consultations from a fixed pool of database connections, with the logins,
 * repeated answers, PDF reports, lists and public code checks around them. Work on the database is
 * done under a Lease on one connection, and threads beyond the pool's size wait for one. consult()
 * checks the document, looks it up and commits the statistics rows together with a row of
 * tbl_Consultas_Servidor; repeatOf(), report() and consultations() later read that row. The
 * running count for the closing records is shared under m_countMutex, which is taken with a lease
 * already held.
 */
#include "server/Service.h"
#include "storage/Connect.h"
#include "storage/SqliteShare.h"

#include "consultation/ConsultationReport.h"
#include "consultation/GravarEstatistica.h"
#include "data/DataError.h"
#include "data/DocumentRules.h"
#include "data/Filter.h"
#include "data/Registries.h"
#include "data/Secret.h"
#include "data/UntModuloDados.h"
#include "platform/ErrorLog.h"
#include "platform/Formats.h"
#include "platform/Platform.h"
#include "reports/Authenticate.h"
#include "reports/ReportDocument.h"
#include "rules/IdempotencyKeys.h"
#include "rules/LegalRules.h"

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace caldrin::server {

using consultation::DocKind;

namespace {

/// The device and inode of the file at `path`; none when there is none.
std::optional<std::pair<std::uint64_t, std::uint64_t>> fileIdentity(const std::string &path)
{
    // Any failure of stat() gives none, so a path that cannot be reached looks the same as a
    // missing file. Device and inode name the file itself: another file renamed over the path
    // changes the pair.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>(st.st_dev, st.st_ino);
}

constexpr const char *linkTable = "tbl_Consultas_Servidor";
// tbl_Estatisticas.Qtd is a small integer: a long day is closed in several records.
constexpr int closingAbove = 30000;

// Changes ASCII letters only; the bytes of an accented UTF-8 letter stay as they are, so "joão"
// becomes "JOãO".
std::string upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// What readTyped() made of a number: `number` is filled only when `valid`, `message` only when
// not. `kind` is set in both cases, so that consult() can give it with a refusal.
struct TypedDocument
{
    bool valid = false;
    DocKind kind = DocKind::CPF;
    std::string number; // masked
    std::string message;
};

// Punctuation and blanks are left out and small letters taken as capitals; anything else (a
// quote, a letter with an accent) makes the number invalid. Eleven characters or fewer are read
// as a CPF, more as a CNPJ, so that the refusal names the kind the client meant.
TypedDocument readTyped(const std::string &typed)
{
    std::string bare;
    bool foreign = false;
    for (const char c : typed) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            bare += c;
        else if (c >= 'a' && c <= 'z')
            bare += static_cast<char>(c - 'a' + 'A');
        else if (c != '.' && c != '-' && c != '/' && c != ' ')
            foreign = true;
    }
    TypedDocument d;
    // The length is taken without punctuation: 123.456.789-09 leaves 11 characters and is tried as
    // a CPF, 12.345.678/0001-95 leaves 14 and is tried as a CNPJ. Empty input leaves 0 and is
    // tried as a CPF.
    const documents::Kind kind = bare.size() <= 11 ? documents::Kind::Cpf : documents::Kind::Cnpj;
    d.kind = kind == documents::Kind::Cpf ? DocKind::CPF : DocKind::CGC;
    if (foreign || documents::status(kind, bare) != documents::Status::Valid) {
        d.message = documents::invalidMessage(kind);
        return d;
    }
    d.valid = true;
    d.number = documents::masked(kind, bare);
    return d;
}

// The date of one value with the time of the other: the consultation log keeps the two apart,
// while the link row and Answer::when hold them as one.
DateTime joined(const DateTime &date, const DateTime &time)
{
    DateTime d = date;
    d.hour = time.hour;
    d.minute = time.minute;
    d.second = time.second;
    d.msec = time.msec;
    return d;
}

// Leaves the date fields at their defaults. It takes the time back out of a joined() value for the
// report, which wants date and time apart.
DateTime timeOnly(const DateTime &t)
{
    DateTime d;
    d.hour = t.hour;
    d.minute = t.minute;
    d.second = t.second;
    d.msec = t.msec;
    return d;
}

// Reads back the text consult() stores in Doc; anything but "CGC" counts as a CPF.
DocKind kindOf(const std::string &doc)
{
    return doc == "CGC" ? DocKind::CGC : DocKind::CPF;
}

} // namespace

std::string maskedForPublic(const std::string &number)
{
    // CPF 123.456.789-09: the middle six digits stay. CNPJ 12.345.678/0001-95: the six after
    // the first two stay.
    std::string out = number;
    int position = 0;
    // The length is that of the punctuated number, 14 for a CPF and 18 for a CNPJ. The caller must
    // pass it punctuated: 14 bare digits would be cut as a CPF.
    const bool cnpj = number.size() > 14;
    for (char &c : out) {
        if (c == '.' || c == '-' || c == '/')
            continue;
        const bool kept = position >= (cnpj ? 2 : 3) && position < (cnpj ? 8 : 9);
        if (!kept)
            c = '*';
        ++position;
    }
    return out;
}

// One database connection with the tables opened on it. The link table keeps its current filter
// and rows between calls and nothing here is locked, so a thread uses a connection only while it
// holds the Lease on it.
struct Service::Connection
{
    std::unique_ptr<TModuloDados> dm;
    std::unique_ptr<Table> link; // tbl_Consultas_Servidor
    std::vector<ColumnDef> linkColumns;

    /// A new link row, written straight through the connection: nothing of the table is read
    /// for it (the connection's own transaction holds it with the statistics rows).
    void appendLink(const std::vector<std::pair<const char *, Value>> &values)
    {
        // The row follows the order of linkColumns; a column not named in `values` goes in as a
        // default Value. A name the table lacks throws instead of being dropped unseen.
        std::vector<Value> row(linkColumns.size());
        for (const auto &[name, value] : values) {
            const auto at = std::find_if(linkColumns.begin(), linkColumns.end(),
                                         [&](const ColumnDef &c) { return c.name == name; });
            if (at == linkColumns.end())
                throw DataError(std::string("A tabela tbl_Consultas_Servidor não tem a coluna ") +
                                name + ".");
            row[static_cast<std::size_t>(at - linkColumns.begin())] = value;
        }
        dm->CALDRIN().insertRow(linkTable, linkColumns, row);
    }

    Engine &engine() { return dm->CALDRIN().engine(); }
    /// After a failed log write: nothing of it stays pending in the link's table object.
    void dropPending() { link->close(); }

    /// The link rows that pass `filter`, opened afresh.
    Table &linkWhere(const Filter &filter)
    {
        // Closed first so that open() reads the rows again under the new filter. The table
        // returned is the connection's own: the next call replaces its rows, so what is needed
        // must be taken out before that.
        link->close();
        link->setFilter(filter);
        link->setFiltered(!filter.empty());
        link->open();
        return *link;
    }
};

// Holds one connection of the pool from construction to destruction, so it goes back also when an
// exception leaves the scope. A thread holding a lease must not take a second one: with a pool of
// one connection it would wait for itself for ever.
class Service::Lease
{
public:
    explicit Lease(Service &s) : m_service(s)
    {
        std::unique_lock lock(s.m_poolMutex);
        s.m_poolFree.wait(lock, [&] { return !s.m_free.empty(); });
        m_connection = s.m_free.back();
        s.m_free.pop_back();
    }
    ~Lease()
    {
        {
            const std::lock_guard lock(m_service.m_poolMutex);
            m_service.m_free.push_back(m_connection);
        }
        // One connection came back, so one waiter is enough. The mutex is already released, so the
        // woken thread need not wait for it.
        m_service.m_poolFree.notify_one();
    }
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;
    Connection &operator*() const { return *m_connection; }
    Connection *operator->() const { return m_connection; }

private:
    Service &m_service;
    Connection *m_connection = nullptr;
};

Service::Service(std::string home, ServerSettings settings)
    : m_home(std::move(home)), m_settings(std::move(settings)),
      m_dummyHash(hashSecret("caldrin-server")), m_clientRate(m_settings.clientPerMinute),
      m_addressRate(m_settings.addressPerMinute), m_checkRate(m_settings.checksPerMinute),
      m_lock(m_settings.failuresToLock, std::chrono::minutes(m_settings.lockMinutes)),
      m_sessions(std::chrono::minutes(m_settings.sessionMinutes))
{
    std::error_code ec;
    // A home without the connection setting's file uses SQLite. This decides three things below:
    // the SqliteServing object, the grouped commits and the file identity that healthy() compares.
    const bool sqlite = !std::filesystem::exists(connectionSettingPath(m_home), ec);
    // Before the connections, so that they leave their checkpoints to it.
    if (sqlite)
        m_serving = std::make_unique<SqliteServing>(databasePath(m_home));
    // SQLite's writers sync one after the other: their consultations are committed in groups.
    m_commits = std::make_unique<CommitGroup<Connection>>(sqlite);
    for (int i = 0; i < m_settings.connections; ++i) {
        auto c = std::make_unique<Connection>();
        c->dm = std::make_unique<TModuloDados>(openHome(m_home));
        consultation::openConsultationTables(*c->dm);
        c->link = std::make_unique<Table>(c->dm->CALDRIN(), "TbConsultasServidor", linkTable);
        c->link->setIndexedColumns({"Estatistica", "Chave", "Codigo", "Data"});
        c->linkColumns = c->dm->CALDRIN().engine().columns(linkTable);
        // m_connections owns the connections and m_free only lends out pointers to them. Moving
        // the unique_ptr on the next line does not move the Connection, so the pointer stays good.
        m_free.push_back(c.get());
        m_connections.push_back(std::move(c));
    }
    if (sqlite)
        m_databaseFile = fileIdentity(databasePath(m_home));
}

Service::~Service()
{
    try {
        // Writes the count still open, which no later consultation would do. The lease comes
        // before m_countMutex, as in consult(); the other order could leave two threads waiting
        // for each other. A failure is logged, since an exception leaving a destructor would end
        // the process.
        Lease lease(*this);
        const std::lock_guard lock(m_countMutex);
        writeClosing(*lease);
    } catch (const std::exception &e) {
        platform::logFailure(e);
    }
}

void Service::setPainter(std::function<void(const std::function<void()> &)> painter)
{
    // Assigned without a lock, while report() reads it on the threads that answer requests, so it
    // has to be set before serving begins.
    m_painter = std::move(painter);
}

LoginResult Service::authenticate(const std::string &typedCode, const std::string &typedPassword)
{
    // The screen's fields take capitals.
    const std::string code = upper(typedCode);
    const std::string password = upper(typedPassword);
    LoginResult r;
    // Asked before the password is looked at: while the code is locked even the right password is
    // refused, and the attempt is not counted and takes no connection.
    if (const int seconds = m_lock.lockedFor(code)) {
        r.status = LoginStatus::Locked;
        r.retryAfter = seconds;
        return r;
    }
    bool ok = false;
    {
        Lease lease(*this);
        TModuloDados &dm = *lease->dm;
        const std::int64_t id = consultation::acceptedClient(dm, code);
        if (id != 0 && consultation::clientPasswordMatches(dm, id, password)) {
            ok = true;
            r.client = {id, dm.TbCadCliente.text("User"), dm.TbCadCliente.text("Razao_Social")};
        } else if (id == 0) {
            // An unknown code also costs a hash check, so that a quicker answer does not give away
            // that the code does not exist. The result is ignored and `ok` stays false.
            verifySecretHash(m_dummyHash, password);
        }
    }
    if (ok) {
        m_lock.succeeded(code);
        r.status = LoginStatus::Ok;
        return r;
    }
    // True only for the failure that sets the lock, so each lock is logged once and this answer
    // already says Locked. A lock of 15 minutes gives a retryAfter of 900 seconds.
    if (m_lock.failed(code)) {
        platform::logFailure(QStringLiteral("Código de consulta %1 bloqueado por %2 minutos após "
                                            "%3 senhas erradas")
                                 .arg(QString::fromStdString(code).left(30))
                                 .arg(m_settings.lockMinutes)
                                 .arg(m_settings.failuresToLock));
        r.status = LoginStatus::Locked;
        r.retryAfter = m_settings.lockMinutes * 60;
    }
    return r;
}

RateDecision Service::allowClient(const Client &client)
{
    // Keyed by the client's id, so that its Basic requests and its sessions draw on the same
    // bucket.
    return m_clientRate.take(std::to_string(client.id));
}

RateDecision Service::allowAddress(const std::string &address)
{
    return m_addressRate.take(address);
}

RateDecision Service::allowCheck(const std::string &address)
{
    // The key is the same as in allowAddress(), but the limiter is another one, so checks have an
    // allowance of their own.
    return m_checkRate.take(address);
}

Answer Service::lookUp(Connection &c, DocKind kind, const std::string &number,
                       const DateTime &today)
{
    TModuloDados &dm = *c.dm;
    // Letters made at the workstations since the last consultation count from now on.
    legal::NoticeBook::invalidate();
    const consultation::DocumentLookup found =
        consultation::lookUpDocument(dm, kind, number, today);
    Answer a;
    a.kind = kind;
    a.number = number;
    if (!found.registered) {
        a.outcome = Answer::Outcome::Unregistered;
        a.message = consultation::nothingOnRecordText(kind);
        return a;
    }
    a.outcome = Answer::Outcome::Registered;
    a.party = found.name;
    for (const RegistryEntry &g : registries()) {
        // Read after lookUpDocument(), which worked on this same data module. Columns, titles and
        // the values of each record are filled in the same order, so one index fits all three. The
        // Answer takes the values with it, as the tables serve another call once the lease ends.
        const Table &t = dm.*g.member;
        RegistryAnswer r;
        r.label = g.caption;
        r.table = g.table;
        for (const GridColumn &c : g.grid) {
            r.columns.emplace_back(c.column);
            r.titles.emplace_back(c.shownTitle());
        }
        for (int row = 0; row < t.recordCount(); ++row) {
            Record rec;
            for (const std::string &column : r.columns)
                rec.push_back(t.rowValue(row, column));
            r.records.push_back(std::move(rec));
        }
        a.registries.push_back(std::move(r));
    }
    return a;
}

Answer Service::consult(const Client &client, const std::string &typed, const std::string &key)
{
    const TypedDocument d = readTyped(typed);
    // An invalid number is answered before any key or connection is taken, and leaves nothing in
    // the log.
    if (!d.valid) {
        Answer a;
        a.kind = d.kind;
        a.message = d.message;
        return a;
    }
    const DateTime horaIni = consultation::currentTimeWholeSecond();

    // A key being answered now on another thread: wait for it to be logged, then answer it.
    class KeyInFlight
    {
    public:
        // Waits until no other thread has the same client and key, then lists its own pair under
        // the same lock, so that of two waiters only one goes on. An empty key is not listed and
        // does not wait.
        KeyInFlight(Service &s, std::pair<std::int64_t, std::string> flight)
            : m_s(s), m_flight(std::move(flight))
        {
            if (m_flight.second.empty())
                return;
            std::unique_lock lock(m_s.m_keysMutex);
            m_s.m_keyDone.wait(lock, [&] {
                return std::find(m_s.m_keysInFlight.begin(), m_s.m_keysInFlight.end(), m_flight) ==
                       m_s.m_keysInFlight.end();
            });
            m_s.m_keysInFlight.push_back(m_flight);
        }
        ~KeyInFlight()
        {
            if (m_flight.second.empty())
                return;
            {
                const std::lock_guard lock(m_s.m_keysMutex);
                std::erase(m_s.m_keysInFlight, m_flight);
            }
            // Wakes all, since threads waiting for different keys share this condition variable;
            // waking one could pick a thread whose key is still in flight and leave the right one
            // asleep.
            m_s.m_keyDone.notify_all();
        }
        KeyInFlight(const KeyInFlight &) = delete;
        KeyInFlight &operator=(const KeyInFlight &) = delete;

    private:
        Service &m_s;
        std::pair<std::int64_t, std::string> m_flight;
    };
    // Comes before the lease, so that a thread waiting for a key holds no connection the answering
    // thread may need. Being destroyed after the lease, it also frees the key only once the commit
    // is over, and the next thread finds the logged row.
    const KeyInFlight inFlight(*this, {client.id, key});

    Lease lease(*this);
    Connection &c = *lease;
    // Date and time of the log both come from this one reading; two readings around midnight could
    // pair the old day with the new hour.
    const QDateTime now = platform::now();
    const DateTime today = platform::toDateTime(now.date());

    // A key counts for one day: sent at 14:00, it repeats an answer logged at 14:00 yesterday or
    // later. Older rows of this client with the key are gathered in `expired` for releaseKey() in
    // the commit.
    const DateTime since = platform::toDateTime(now.addDays(-1));
    std::vector<std::int64_t> expired;
    if (!key.empty())
        if (auto repeat = repeatOf(c, client, key, d.kind, d.number, since, &expired))
            return *repeat;

    Answer a = lookUp(c, d.kind, d.number, today);
    // With nothing on record there is no log row and no count, and the key is not used up: sent
    // again, it is looked up afresh.
    if (a.outcome != Answer::Outcome::Registered)
        return a;
    consultation::ConsultationLog log;
    log.codigo = client.code;
    log.empresa = client.name;
    log.consultado = a.party;
    log.doc = d.kind == DocKind::CPF ? "CPF" : "CGC";
    log.numero = d.number;
    log.login = serviceLogin;
    log.data = today;
    log.hora = platform::toDateTime(now.time());
    log.horaIni = horaIni;
    log.horaFim = consultation::currentTimeWholeSecond();
    // The statistics rows and the server's own row go in together or not at all.
    try {
        // The work uses `w`, the connection it is handed. The order matters: expired rows of the
        // key are dealt with before a new row takes the same key, and the link row needs the
        // statistic number that writeConsultationRows() returns.
        m_commits->commit(c, [&](Connection &w) {
            releaseKey(w.dm->CALDRIN(), expired, key);
            const std::int64_t statistic = consultation::writeConsultationRows(*w.dm, log);
            w.appendLink({{"Estatistica", Value::integer(statistic)},
                          {"Cliente", Value::integer(client.id)},
                          {"Codigo", Value::text(client.code)},
                          {"Chave", Value::text(key)},
                          {"Data", Value::dateTime(joined(log.data, log.hora))},
                          {"Doc", Value::text(log.doc)},
                          {"Numero", Value::text(d.number)},
                          {"Consultado", Value::text(a.party)}});
            a.consultation = statistic;
        });
    } catch (const DataError &e) {
        // Another server on the database logged the key first: its consultation is the answer,
        // and everything this one wrote went back with the transaction.
        if (key.empty() || e.kind() != FailureKind::Duplicate)
            throw;
        // No answer here means that the row behind the duplicate is not one this client can be
        // given, so the error goes on to the caller.
        if (auto repeat = repeatOf(c, client, key, d.kind, d.number, since))
            return *repeat;
        throw;
    }
    a.when = joined(log.data, log.hora);
    // Reached only after a new commit; a repeated answer has returned before this and is not
    // counted twice.
    countConsultation(c, today);
    return a;
}

std::optional<Answer> Service::repeatOf(Connection &c, const Client &client, const std::string &key,
                                        DocKind kind, const std::string &number,
                                        const DateTime &since, std::vector<std::int64_t> *expired)
{
    // The filter knows only the key. Two clients may send the same one, so the loop passes over
    // rows of other clients.
    Table &link = c.linkWhere(Filter::of({Filter::equals("Chave", key)}));
    std::optional<int> earlier;
    for (int row = 0; row < link.recordCount(); ++row) {
        if (link.rowValue(row, "Cliente").asInteger() != client.id)
            continue;
        if (link.rowValue(row, "Data").asDateTime() < since) {
            if (expired)
                expired->push_back(link.rowValue(row, "ID").asInteger());
        } else if (!earlier || link.rowValue(row, "ID").asInteger() >
                                   link.rowValue(*earlier, "ID").asInteger()) {
            // Among rows still within the day the highest ID wins, whatever order the table gives
            // them in.
            earlier = row;
        }
    }
    if (!earlier)
        return std::nullopt;
    // A key stands for one document. Answering with the logged one would give the client data on a
    // number it did not ask for now, so this throws.
    if (link.rowValue(*earlier, "Numero").asText() != number ||
        kindOf(link.rowValue(*earlier, "Doc").asText()) != kind)
        throw KeyReused("A chave de idempotência já foi usada com outro documento.");
    const DateTime when = link.rowValue(*earlier, "Data").asDateTime();
    const std::int64_t statistic = link.rowValue(*earlier, "Estatistica").asInteger();
    const std::string party = link.rowValue(*earlier, "Consultado").asText();
    // The registries are looked up again under the rules of the first answer's day: one given at
    // 23:50 and repeated at 00:10 is still judged by the earlier day. Outcome, party, number and
    // time are then set from the logged row, so that they stay as first given.
    Answer a = lookUp(c, kind, number, legal::dayOf(when));
    a.outcome = Answer::Outcome::Registered;
    a.party = party;
    a.consultation = statistic;
    a.when = when;
    a.repeated = true;
    return a;
}

std::optional<QByteArray> Service::report(const Client &client, std::int64_t consultation)
{
    Lease lease(*this);
    Connection &c = *lease;
    TModuloDados &dm = *c.dm;
    Table &link = c.linkWhere({});
    // The row found is compared again as a number, and its client with the one asking. Another
    // client's consultation gives the same empty result as one that does not exist.
    if (!link.locate("Estatistica", std::to_string(consultation)) ||
        link.value("Estatistica").asInteger() != consultation ||
        link.value("Cliente").asInteger() != client.id)
        return std::nullopt;
    consultation::ShownConsultation shown;
    shown.clientCode = QString::fromStdString(client.code);
    shown.clientName = QString::fromStdString(client.name);
    shown.partyName = QString::fromStdString(link.text("Consultado"));
    shown.kind = kindOf(link.text("Doc"));
    shown.number = QString::fromStdString(link.text("Numero"));
    shown.statistic = consultation;
    const DateTime when = link.value("Data").asDateTime();
    shown.date = legal::dayOf(when);
    shown.time = timeOnly(when);
    link.close();
    // The registries as the consultation showed them: the same rules on the same day.
    legal::NoticeBook::invalidate();
    consultation::applyLegalVisibility(dm, shown.kind, shown.number.toStdString(), shown.date);
    dm.TbSIS.refresh();
    QByteArray pdf;
    // Captures locals by reference, `pdf` among them, so the painter must have finished the job
    // when it returns. The lease is held until then, because the report reads from `dm`.
    const auto job = [&] {
        const auto doc = consultation::authenticatedConsultationReport(
            dm, shown, QString::fromLatin1(serviceLogin), platform::now());
        pdf = doc->toPdf();
    };
    if (m_painter)
        m_painter(job);
    else
        job();
    return pdf;
}

std::vector<ConsultationEntry> Service::consultations(const Client &client, int days)
{
    Lease lease(*this);
    const QDateTime now = platform::now();
    const std::string since = platform::toDateTime(now.addDays(-days)).toBrazilian();
    Table &link = lease->linkWhere(Filter::of(
        {Filter::equals("Codigo", client.code), {"Data", Filter::Op::Ge, since.substr(0, 8)}}));
    std::vector<ConsultationEntry> list;
    for (int row = 0; row < link.recordCount(); ++row) {
        // The filter goes by the code's text; the client's id has the last word on whose row it
        // is.
        if (link.rowValue(row, "Cliente").asInteger() != client.id)
            continue;
        ConsultationEntry e;
        e.consultation = link.rowValue(row, "Estatistica").asInteger();
        e.when = link.rowValue(row, "Data").asDateTime();
        e.kind = kindOf(link.rowValue(row, "Doc").asText());
        e.number = link.rowValue(row, "Numero").asText();
        e.party = link.rowValue(row, "Consultado").asText();
        list.push_back(std::move(e));
    }
    link.close();
    // Highest statistic number first, without relying on the table's own order.
    std::sort(list.begin(), list.end(),
              [](const auto &a, const auto &b) { return a.consultation > b.consultation; });
    return list;
}

CodeCheck Service::verify(const std::string &typed)
{
    Verification v;
    {
        // The connection goes back as soon as `v` is filled; the lines below are made without the
        // database.
        Lease lease(*this);
        v = verifyCode(lease->dm->CALDRIN(), typed);
    }
    CodeCheck check;
    if (!v.valid)
        return check;
    check.valid = true;
    // The public sees what the paper says about the document, its client and the records it
    // stated; the consulted party's name and address (a notice letter's addressee) and the
    // desk's operator stay at the desk.
    for (auto [label, value] : describeReport(v)) {
        // Label and value are copies, so the number can be masked and both moved without touching
        // `v`. "Destinatário" is left out only for kindNotice and stays for other kinds.
        if (label == "Consultado" || label == "Operador" || label == "Endereço" ||
            (label == "Destinatário" && v.facts.kind == kindNotice))
            continue;
        if (label == "CPF" || label == "CNPJ")
            value = maskedForPublic(value);
        check.lines.emplace_back(std::move(label), std::move(value));
    }
    return check;
}

// The file check applies only when the constructor kept an identity, which it does for SQLite
// alone. A file that is gone gives no identity, which differs from the one kept and so counts as
// unhealthy.
bool Service::healthy()
{
    // The connections hold the file they opened: one moved, removed or copied over by hand
    // would go on being read and written, unseen by anyone else.
    if (m_databaseFile && fileIdentity(databasePath(m_home)) != m_databaseFile) {
        platform::logFailure(QStringLiteral("O arquivo do banco de dados %1 não é mais o que o "
                                            "servidor abriu (removido ou substituído).")
                                 .arg(QString::fromStdString(databasePath(m_home))));
        return false;
    }
    try {
        Lease lease(*this);
        // The version itself is not used; asking for it shows that the database answers. The lease
        // waits like any other, so a busy pool delays this check.
        lease->dm->CALDRIN().engine().schemaVersion();
        return true;
    } catch (const DataError &e) {
        platform::logFailure(e);
        return false;
    }
}

DeskInfo Service::desk()
{
    Lease lease(*this);
    // Read again, so that a change to the desk's data made elsewhere shows without restarting the
    // server.
    lease->dm->TbSIS.refresh();
    const reports::DeskHeader h = reports::deskHeader(lease->dm->TbSIS);
    return {h.tradeName.toStdString(), h.logo};
}

// The lease lasts as long as `work` runs, so `work` must not call functions of the Service that
// take a lease themselves, nor keep the reference afterwards.
void Service::withData(const std::function<void(TModuloDados &)> &work)
{
    Lease lease(*this);
    work(*lease->dm);
}

void Service::countConsultation(Connection &c, const DateTime &day)
{
    const std::lock_guard lock(m_countMutex);
    // The first consultation of a new day closes the earlier one: with 12 counted on the 3rd, the
    // first on the 4th writes 12 under the 3rd and then counts 1.
    if (m_count > 0 && m_countDay != day)
        writeClosing(c);
    m_countDay = day;
    if (++m_count >= closingAbove)
        writeClosing(c);
}

// The caller holds m_countMutex, as the count and its day must not change between the write and
// the reset.
void Service::writeClosing(Connection &c)
{
    // As the screen writes one at each closing: the service's count since its last one.
    if (m_count == 0)
        return;
    consultation::recordClosing(*c.dm, serviceLogin, m_countDay, m_count);
    // Set back only after the record is written, so that a failed write keeps the count for the
    // next closing.
    m_count = 0;
}

} // namespace caldrin::server
