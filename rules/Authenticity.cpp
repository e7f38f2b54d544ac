// The desk key, the log of documents and their HMAC-SHA-256 codes (libsodium).
#include "rules/Authenticity.h"

#include "data/Database.h"
#include "data/Filter.h"
#include "data/Table.h"

#include <sodium.h>

namespace caldrin {

namespace {

// 32 symbols: the digits 2-9 and the letters without I and O, so no 0/O or 1/I can be confused.
constexpr char alphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::size_t codeLength = 20;
constexpr const char *logTable = "Tbl_Relatorios";
constexpr const char *keyTable = "Tbl_ChaveBalcao";

void ensureSodium()
{
    static const int ready = sodium_init();
    if (ready < 0)
        throw DataError("libsodium não pôde ser iniciada");
}

// The desk key, or empty when none is stored.
Value::Bytes readKey(Database &db)
{
    Table keys(db, "TbChaveBalcao", keyTable);
    keys.open();
    // The first key made is the desk's; a second one from a race at first need is never used.
    for (int i = 0; i < keys.recordCount(); ++i) {
        const Value stored = keys.rowValue(i, "Chave");
        if (stored.asBytes().size() == crypto_auth_hmacsha256_KEYBYTES)
            return stored.asBytes();
    }
    return {};
}

std::string dateTimeText(const DateTime &d)
{
    return d == DateTime() ? std::string() : d.toIso();
}

// The signed message: every logged column, each ended by a unit separator, so that moving text
// from one column to the next changes the message.
// What was stated, one "label<TAB>value" per line; tabs and line breaks inside become spaces.
std::string statedText(const std::vector<std::pair<std::string, std::string>> &stated)
{
    auto clean = [](std::string s) {
        for (char &c : s) {
            if (c == '\t' || c == '\n' || c == '\r')
                c = ' ';
        }
        return s;
    };
    std::string out;
    for (const auto &[label, value] : stated)
        out += clean(label) + '\t' + clean(value) + '\n';
    return out;
}

std::vector<std::pair<std::string, std::string>> statedLines(const std::string &text)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            out.emplace_back(line, std::string());
        else
            out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        at = end + 1;
    }
    return out;
}

std::string message(std::int64_t id, const ReportFacts &f)
{
    std::string m = "CALDRIN documento 1";
    for (const std::string &part : {std::to_string(id), f.kind, std::to_string(f.statistic),
                                    dateTimeText(f.made), f.operatorLogin, f.client, f.party, f.doc,
                                    f.number, dateTimeText(f.consulted), f.digest}) {
        m += '\x1f';
        m += part;
    }
    // Documents logged before their content was kept sign as they did then.
    if (!f.stated.empty()) {
        m += '\x1f';
        m += statedText(f.stated);
    }
    return m;
}

std::string codeFor(const Value::Bytes &key, std::int64_t id, const ReportFacts &f)
{
    ensureSodium();
    const std::string m = message(id, f);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key.data(), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(m.data()),
                                  m.size());
    crypto_auth_hmacsha256_final(&state, mac);
    sodium_memzero(&state, sizeof state);
    // The first 100 bits, five to a character.
    std::string code;
    unsigned buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; code.size() < codeLength; ++i) {
        buffer = (buffer << 8) | mac[i];
        bits += 8;
        while (bits >= 5 && code.size() < codeLength) {
            code += alphabet[(buffer >> (bits - 5)) & 31u];
            bits -= 5;
        }
    }
    return code;
}

ReportFacts factsOf(const Table &t)
{
    ReportFacts f;
    f.kind = t.text("Tipo");
    f.statistic = t.value("Estatistica").asInteger();
    f.made = t.value("Data").isNull() ? DateTime() : t.value("Data").asDateTime();
    f.operatorLogin = t.text("Usuario");
    f.client = t.text("Cliente");
    f.party = t.text("Consultado");
    f.doc = t.text("Doc");
    f.number = t.text("Numero");
    f.consulted = t.value("Consulta").isNull() ? DateTime() : t.value("Consulta").asDateTime();
    f.digest = t.text("Resumo");
    f.stated = statedLines(t.text("Conteudo"));
    return f;
}

} // namespace

bool ensureDeskKey(Database &db)
{
    if (!readKey(db).empty())
        return false;
    ensureSodium();
    Value::Bytes key(crypto_auth_hmacsha256_KEYBYTES);
    randombytes_buf(key.data(), key.size());
    Table keys(db, "TbChaveBalcao", keyTable);
    keys.open();
    keys.append();
    keys.setValue("Chave", Value::bytes(key));
    keys.post();
    sodium_memzero(key.data(), key.size());
    return true;
}

LoggedReport logReport(Database &db, const ReportFacts &facts)
{
    ensureDeskKey(db);
    const Value::Bytes key = readKey(db);
    if (key.empty())
        throw DataError("TbRelatorios: a chave do balcão não pôde ser lida");
    Table log(db, "TbRelatorios", logTable);
    // A lookup table object: appending reads none of the rows already logged.
    log.setIndexedColumns({"Codigo"});
    LoggedReport r;
    // The row and its code in one transaction: a document is never logged without its code.
    db.engine().transaction([&] {
        log.open();
        log.append();
        log.setText("Tipo", facts.kind);
        log.setValue("Estatistica", Value::integer(facts.statistic));
        log.setValue("Data", Value::dateTime(facts.made));
        log.setText("Usuario", facts.operatorLogin);
        log.setText("Cliente", facts.client);
        log.setText("Consultado", facts.party);
        log.setText("Doc", facts.doc);
        log.setText("Numero", facts.number);
        if (facts.consulted != DateTime())
            log.setValue("Consulta", Value::dateTime(facts.consulted));
        log.setText("Resumo", facts.digest);
        log.setText("Conteudo", statedText(facts.stated));
        log.post();
        r.id = log.value("ID").asInteger();
        // Signed as stored, so that what verify reads back is what was signed.
        const std::string code = codeFor(key, r.id, factsOf(log));
        log.edit();
        log.setText("Codigo", code);
        log.post();
        r.code = groupCode(code);
    });
    return r;
}

std::string normalizeCode(std::string_view typed)
{
    std::string out;
    for (char c : typed) {
        if (c == ' ' || c == '-' || c == '\t')
            continue;
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        bool known = false;
        for (const char *a = alphabet; *a; ++a)
            known = known || *a == c;
        if (!known)
            return {};
        out += c;
    }
    return out.size() == codeLength ? out : std::string();
}

std::string groupCode(std::string_view code)
{
    std::string out;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            out += '-';
        out += code[i];
    }
    return out;
}

Verification verifyCode(Database &db, std::string_view typed)
{
    Verification v;
    const std::string code = normalizeCode(typed);
    if (code.empty())
        return v;
    const Value::Bytes key = readKey(db);
    if (key.empty())
        return v;
    Table log(db, "TbRelatorios", logTable);
    log.setIndexedColumns({"Codigo"});
    log.setFilter(Filter::of({Filter::equals("Codigo", code)}));
    log.setFiltered(true);
    log.open();
    for (; !log.eof(); log.next()) {
        const std::string stored = log.text("Codigo");
        const ReportFacts facts = factsOf(log);
        const std::string expected = codeFor(key, log.value("ID").asInteger(), facts);
        if (stored.size() == codeLength && expected.size() == codeLength &&
            sodium_memcmp(expected.data(), code.data(), codeLength) == 0) {
            v.valid = true;
            v.id = log.value("ID").asInteger();
            v.facts = facts;
            break;
        }
    }
    log.close();
    return v;
}

std::vector<std::pair<std::string, std::string>> describeReport(const Verification &v)
{
    const ReportFacts &f = v.facts;
    struct KindText
    {
        const char *kind, *title, *client;
    };
    // The client line of each kind: who consulted, or who the letter went to.
    static const KindText kinds[] = {
        {kindConsultation, "Relatório de Consulta", "Cliente"},
        {kindStatement, "Extrato do Consultado", nullptr},
        {kindNotice, "Comunicado de Inclusão em Cadastro de Proteção ao Crédito", nullptr},
        {kindCorrection, "Comunicação de Correção", "Destinatário"},
    };
    const KindText *k = nullptr;
    for (const KindText &candidate : kinds) {
        if (f.kind == candidate.kind)
            k = &candidate;
    }
    // A consultation report answers with the consultation's own moment; the others with theirs.
    const DateTime when = f.consulted != DateTime() ? f.consulted : f.made;
    std::vector<std::pair<std::string, std::string>> lines;
    lines.emplace_back("Documento",
                       std::string(k ? k->title : f.kind.c_str()) + " nº " + std::to_string(v.id));
    lines.emplace_back("Data", when.toFullDate());
    lines.emplace_back("Hora", when.toTimeOfDay());
    if (k && k->client)
        lines.emplace_back(k->client, f.client);
    lines.emplace_back(f.kind == kindNotice ? "Destinatário" : "Consultado", f.party);
    lines.emplace_back(f.doc == "CGC" ? "CNPJ" : "CPF", f.number);
    lines.emplace_back("Operador", f.operatorLogin);
    if (f.made != when)
        lines.emplace_back("Emitido em", f.made.toFullDate() + " " + f.made.toTimeOfDay());
    lines.insert(lines.end(), f.stated.begin(), f.stated.end());
    return lines;
}

} // namespace caldrin
