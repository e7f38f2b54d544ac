// The audit trail's entries, their SHA-256 chain (libsodium) and its head.
#include "rules/AuditTrail.h"

#include "data/CellCodec.h"
#include "data/DataError.h"
#include "data/Database.h"
#include "data/Registries.h"
#include "data/RowMatch.h"
#include "rules/LegalRules.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace caldrin::audit {

namespace {

// The first table gets one row per logged change. The second holds the end of the chain: the ID
// and hash of the newest entry.
constexpr const char *logTable = "Tbl_Auditoria";
constexpr const char *headTable = "Tbl_Auditoria_Topo";
// The columns of an entry, in the order they are hashed.
constexpr const char *entryColumns[] = {"ID",     "Data",     "Usuario",  "Estacao",
                                        "Tabela", "Registro", "Operacao", "Antes",
                                        "Depois", "Anterior", "Hash"};
// append() and verifyChain() read these by position: 1 is the last entry's ID, 2 its hash.
constexpr const char *headColumns[] = {"ID", "Ultimo", "Hash"};

// The registries' own tables plus three fixed ones. The list is built on the first call and kept,
// so a registry added to registries() is logged without a change here.
const std::vector<std::string> &tables()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> t;
        for (const RegistryEntry &r : registries())
            t.emplace_back(r.table);
        for (const char *other : {"Tbl_Clientes", "TbUsu", "tbl_Parametros_Legais"})
            t.emplace_back(other);
        return t;
    }();
    return all;
}

/// A password or its hash is never logged, whatever table holds one.
bool secret(const std::string &column)
{
    return column == "Senha" || column == "ConfSenha";
}

/// A stored value as the trail writes it: rows reach the hooks in their stored form, where a
/// yes/no and a currency are integers.
std::string shown(const Value &v, FieldKind kind)
{
    // A null gives empty text, so a column that was cleared still appears in the entry, as
    // "Coluna=".
    if (v.isNull())
        return {};
    if (kind == FieldKind::Boolean)
        return v.asBoolean() ? "True" : "False";
    if (kind == FieldKind::Currency && v.isInteger())
        return Value::currency(v.asInteger()).asText();
    if (v.isDateTime())
        return v.asDateTime().toIso();
    // Only the size of binary data is logged, so two values of equal length read the same in the
    // entry.
    if (v.isBytes())
        return "(" + std::to_string(v.asBytes().size()) + " bytes)";
    std::string s = v.asText();
    // One line per column: breaks inside a memo are written as \n.
    std::string out;
    // A memo holding "a", CR, LF, "b" comes out as a\nb on one line: the LF becomes two characters
    // and the CR is dropped.
    for (char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

/// "Coluna=valor" lines of the columns `which` selects.
std::string valuesText(const std::vector<ColumnDef> &cols, const std::vector<Value> &row,
                       const std::vector<bool> &which)
{
    std::string out;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        // which must have one flag per column. A secret column is left out even when selected, so
        // an update that touches only a password yields empty text here, yet append() still writes
        // its entry.
        if (!which[i] || secret(cols[i].name))
            continue;
        out += cols[i].name + "=" + shown(row[i], cols[i].kind) + "\n";
    }
    return out;
}

// Two lowercase digits per byte, high half first: 0xAF gives "af". A SHA-256 hash of 32 bytes
// becomes 64 characters.
std::string hex(const unsigned char *p, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// The parts of an entry that its hash covers. The entry's ID is not among them, since it is known
// only after the insert, which already needs the hash.
struct Stored
{
    DateTime when;
    std::string login, workstation, table;
    std::int64_t record = 0;
    std::string operation, before, after, previous;
};

// append() calls this before storing and verifyChain() on what it reads back, so each part must
// give the same text in both cases. Changing the prefix, the separator, the order or a text format
// makes the entries already stored fail the check.
std::string hashOf(const Stored &e)
{
    if (sodium_init() < 0)
        throw DataError("libsodium não pôde ser iniciada");
    std::string m = "CALDRIN auditoria 1";
    for (const std::string &part : {e.previous, e.when.toIso(), e.login, e.workstation, e.table,
                                    std::to_string(e.record), e.operation, e.before, e.after}) {
        // The separator marks where each part starts: without it, login "ab" with workstation "c"
        // would hash like "a" with "bc".
        m += '\x1f';
        m += part;
    }
    unsigned char out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(out, reinterpret_cast<const unsigned char *>(m.data()), m.size());
    return hex(out, sizeof out);
}

// Returns the definitions in the order of names, not in the table's order, because the callers use
// fixed indexes into the rows. A missing column throws here, before a row is read or written.
std::vector<ColumnDef> pick(Database &db, const char *table, const char *const *names,
                            std::size_t n)
{
    const std::vector<ColumnDef> all = db.engine().columns(table);
    std::vector<ColumnDef> out;
    for (std::size_t i = 0; i < n; ++i) {
        auto it = std::find_if(all.begin(), all.end(),
                               [&](const ColumnDef &c) { return c.name == names[i]; });
        if (it == all.end())
            throw DataError(std::string(table) + ": falta a coluna " + names[i]);
        out.push_back(*it);
    }
    return out;
}

/// The columns of the two tables, read once per connection.
struct Columns
{
    std::vector<ColumnDef> entry, head;
};

// For an update, both before and after must be set, as the loop below dereferences them.
const char *operationOf(const RowChange &c)
{
    switch (c.kind) {
    case RowChange::Kind::Insert:
        return "INCLUSÃO";
    case RowChange::Kind::Delete:
        return "EXCLUSÃO";
    case RowChange::Kind::Update:
        break;
    }
    // Only a change of Descontinuar from false to true counts, whatever else changed with it.
    // Setting it back to false is logged as a plain ALTERAÇÃO.
    for (std::size_t i = 0; i < c.cols.size(); ++i) {
        if (c.cols[i].name == "Descontinuar" && !(*c.before)[i].asBoolean() &&
            (*c.after)[i].asBoolean())
            return "DESCONTINUAÇÃO";
    }
    return "ALTERAÇÃO";
}

/// Thrown inside the entry's savepoint when another workstation moved the head meanwhile.
struct HeadMoved
{
};

// Writes one entry for a change and moves the head to it. The entry's content is settled once;
// only the link to the previous entry, and so the hash, is worked out again on each attempt.
void append(Database &db, Columns &cols, const RowChange &change)
{
    // Read on the first change of the connection, then reused for the later ones.
    if (cols.entry.empty()) {
        cols.entry = pick(db, logTable, entryColumns, std::size(entryColumns));
        cols.head = pick(db, headTable, headColumns, std::size(headColumns));
    }
    Stored e;
    const Writer &w = writer();
    e.when = writerNow();
    e.login = w.login;
    e.workstation = w.workstation;
    e.table = change.table;
    e.record = change.key;
    e.operation = operationOf(change);
    const std::size_t n = change.cols.size();
    // Inserts and deletes log all columns. An update logs only those that differ: if just Nome
    // changed, before and after hold one "Nome=" line each.
    std::vector<bool> which(n, true);
    if (change.kind == RowChange::Kind::Update) {
        for (std::size_t i = 0; i < n; ++i)
            which[i] = !((*change.before)[i] == (*change.after)[i]);
    }
    if (change.before)
        e.before = valuesText(change.cols, *change.before, which);
    if (change.after)
        e.after = valuesText(change.cols, *change.after, which);

    Engine &engine = db.engine();
    // The head row serialises the writers: an update of it where unchanged fails when another
    // workstation appended meanwhile, and the entry is written again after the new head.
    for (int attempt = 0;; ++attempt) {
        try {
            engine.transaction([&] {
                std::vector<Value> head;
                engine.scanRows(headTable, cols.head, [&](const Cell *cells) {
                    if (head.empty()) {
                        for (std::size_t i = 0; i < cols.head.size(); ++i)
                            head.push_back(cellToValue(cells[i], cols.head[i].kind));
                    }
                });
                // Without a head this is the first entry, and its previous hash is empty, which is
                // the value verifyChain() starts from.
                e.previous = head.empty() ? std::string() : head[2].asText();
                const std::string hash = hashOf(e);
                const std::vector<Value> row = {Value(),
                                                Value::dateTime(e.when),
                                                Value::text(e.login),
                                                Value::text(e.workstation),
                                                Value::text(e.table),
                                                Value::integer(e.record),
                                                Value::text(e.operation),
                                                e.before.empty() ? Value() : Value::text(e.before),
                                                e.after.empty() ? Value() : Value::text(e.after),
                                                Value::text(e.previous),
                                                Value::text(hash)};
                const std::int64_t id = engine.insert(logTable, cols.entry, row);
                // The very first entry creates the head row. The return leaves only the lambda, so
                // the transaction still completes.
                if (head.empty()) {
                    engine.insert(headTable, cols.head,
                                  {Value(), Value::integer(id), Value::text(hash)});
                    return;
                }
                // The values read at the start of this attempt are the condition of the update. If
                // the row no longer matches them, the throw leaves the transaction, so that the
                // entry just inserted does not stay beside the one that won.
                std::vector<Value> moved = head;
                moved[1] = Value::integer(id);
                moved[2] = Value::text(hash);
                if (!engine.updateWhereUnchanged(headTable, cols.head, head, moved))
                    throw HeadMoved{};
            });
            return;
        } catch (const HeadMoved &) {
            // Counting starts at 0, so the error comes after the 101st failed attempt.
            if (attempt >= 100)
                throw DataError("CALDRIN: a trilha de auditoria está ocupada por outra estação. "
                                "Tente novamente.");
        }
    }
}

// The indexes follow entryColumns. The two hashes at 9 and 10 are not part of an Entry;
// verifyChain() takes them from the row itself.
Entry entryOf(const std::vector<Value> &r)
{
    Entry e;
    e.id = r[0].asInteger();
    e.when = r[1].isNull() ? DateTime() : r[1].asDateTime();
    e.login = r[2].asText();
    e.workstation = r[3].asText();
    e.table = r[4].asText();
    e.record = r[5].asInteger();
    e.operation = r[6].asText();
    e.before = r[7].asText();
    e.after = r[8].asText();
    return e;
}

// Passes each matching row to fn; an empty where matches the whole trail. The row buffer is
// reused, so fn must copy what it keeps.
void scan(Database &db, const std::vector<RowMatch> &where,
          const std::function<void(const std::vector<Value> &)> &fn)
{
    const auto cols = pick(db, logTable, entryColumns, std::size(entryColumns));
    std::vector<Value> row(cols.size());
    db.engine().scanRowsWhere(logTable, cols, where, 0, [&](const Cell *cells) {
        for (std::size_t i = 0; i < cols.size(); ++i)
            row[i] = cellToValue(cells[i], cols[i].kind);
        fn(row);
    });
}

} // namespace

bool audited(const std::string &table)
{
    const auto &t = tables();
    return std::find(t.begin(), t.end(), table) != t.end();
}

const std::vector<std::string> &auditedTables()
{
    return tables();
}

void keepTrail(Database &db)
{
    // The hook's lambda shares ownership of the columns, so they outlive this call and each
    // connection has its own.
    auto cols = std::make_shared<Columns>();
    db.addChangeHook({hookName, [](const std::string &table) { return audited(table); },
                      [cols](Database &d, const RowChange &change) { append(d, *cols, change); }});
}

// The filters set in the query are combined; an empty text, a record of 0 or an unset date leaves
// its filter out.
std::vector<Entry> entries(Database &db, const Query &q)
{
    std::vector<RowMatch> where;
    if (!q.table.empty())
        where.push_back({"Tabela", Value::text(q.table)});
    if (q.record != 0)
        where.push_back({"Registro", Value::integer(q.record)});
    if (!q.login.empty())
        where.push_back({"Usuario", Value::text(q.login)});
    if (q.from)
        where.push_back(
            {"Data", Value::dateTime(legal::dayOf(*q.from)), false, RowMatch::Op::AtLeast});
    // The last day counts in full: a query up to the 12th asks for entries before the start of the
    // 13th.
    if (q.to)
        where.push_back({"Data", Value::dateTime(legal::addDays(legal::dayOf(*q.to), 1)), false,
                         RowMatch::Op::Less});
    std::vector<Entry> out;
    scan(db, where, [&](const std::vector<Value> &r) { out.push_back(entryOf(r)); });
    return out;
}

// Walks the trail from its first entry, checking each link and each hash, then compares the end
// reached with the head. It relies on the rows arriving in the order they were appended.
ChainCheck verifyChain(Database &db)
{
    ChainCheck c;
    std::string previous;
    std::int64_t previousId = 0;
    scan(db, {}, [&](const std::vector<Value> &r) {
        ++c.count;
        // After the first bad entry the rest are only counted, so count covers the whole trail
        // while firstBad and problem keep the first finding.
        if (!c.ok)
            return;
        const Entry e = entryOf(r);
        Stored s{e.when,      e.login,  e.workstation, e.table,      e.record,
                 e.operation, e.before, e.after,       r[9].asText()};
        // With entry 2 of three removed, entry 3 carries the hash of 2 while previous holds that
        // of 1, so entry 3 is reported as not following entry 1.
        if (s.previous != previous) {
            c.ok = false;
            c.firstBad = e.id;
            c.problem = previousId == 0
                            ? "não é a primeira entrada da trilha: as anteriores foram removidas"
                            : "não segue a entrada nº " + std::to_string(previousId) +
                                  ": uma entrada entre elas foi removida, ou uma delas foi "
                                  "inserida ou alterada depois";
            return;
        }
        // The link is right, so a different hash means this row's own content no longer gives the
        // hash stored with it.
        if (hashOf(s) != r[10].asText()) {
            c.ok = false;
            c.firstBad = e.id;
            c.problem = "o seu conteúdo foi alterado depois de gravado";
            return;
        }
        previous = r[10].asText();
        previousId = e.id;
    });
    const auto head = pick(db, headTable, headColumns, std::size(headColumns));
    std::vector<std::vector<Value>> heads;
    db.engine().scanRows(headTable, head, [&](const Cell *cells) {
        std::vector<Value> h;
        for (std::size_t i = 0; i < head.size(); ++i)
            h.push_back(cellToValue(cells[i], head[i].kind));
        heads.push_back(std::move(h));
    });
    // Filled even when the chain is already broken, so the caller gets the recorded end in either
    // case.
    if (!heads.empty()) {
        c.lastId = heads[0][1].asInteger();
        c.lastHash = heads[0][2].asText();
    }
    // After a break, previous and previousId stopped at the last good entry, so comparing them
    // with the head would only replace the real finding.
    if (!c.ok)
        return c;
    // Finds what the walk cannot: with entries 4 and 5 of five removed, 1 to 3 still form a whole
    // chain, but the head names 5. A trail with neither entries nor head passes.
    if (heads.size() > 1 || (heads.empty() && c.count > 0) ||
        (!heads.empty() && (c.lastId != previousId || c.lastHash != previous))) {
        c.ok = false;
        c.problem = heads.empty() ? "o topo da trilha foi removido"
                                  : "a trilha termina na entrada nº " + std::to_string(previousId) +
                                        ", mas o topo registra a nº " + std::to_string(c.lastId) +
                                        ": as últimas entradas foram removidas ou alteradas";
    }
    return c;
}

} // namespace caldrin::audit
