// caldrin-admin seed: realistic demo data in bulk, up to a desk's size (a million clients, ten
// million records). It writes straight to SQLite with prepared statements, one transaction per
// batch of rows, with a progress line on the terminal; the indexes of the seeded tables are
// dropped first and made again at the end, which is far quicker than keeping them up to date
// row by row. The stored forms are the data layer's (ISO date-times, currency in
// ten-thousandths, yes/no as 0/1, hashes in secret columns).
#include "storage/Connect.h"
#include "tools/Admin.h"
#include "tools/Documents.h"
#include "tools/Sqlite.h"

#include "data/Database.h"
#include "data/Registries.h"
#include "data/Secret.h"
#include "data/Value.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <random>
#include <unordered_set>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace caldrin::admin {
namespace {

// pick() draws uniformly from this and the following tables, so an entry given twice comes up
// twice as often. Names are upper case with accents in UTF-8, which slug() has to undo for
// addresses. Adding or moving entries changes what a given seed produces.
const char *const firstNames[] = {
    "JOÃO",    "MARIA",   "JOSÉ",    "ANA",       "PEDRO",   "FRANCISCA", "ANTÔNIO", "ADRIANA",
    "CARLOS",  "JULIANA", "PAULO",   "MÁRCIA",    "LUCAS",   "FERNANDA",  "MARCOS",  "PATRÍCIA",
    "RAFAEL",  "ALINE",   "LUIZ",    "SANDRA",    "GABRIEL", "CAMILA",    "DANIEL",  "BRUNA",
    "RODRIGO", "LETÍCIA", "EDUARDO", "CONCEIÇÃO", "FELIPE",  "BEATRIZ",   "SÉRGIO",  "VÂNIA"};
const char *const surnames[] = {
    "SILVA",   "SANTOS", "OLIVEIRA", "SOUZA",      "RODRIGUES", "FERREIRA",  "ALVES",   "PEREIRA",
    "LIMA",    "GOMES",  "COSTA",    "RIBEIRO",    "MARTINS",   "CARVALHO",  "ARAÚJO",  "MELO",
    "BARBOSA", "ROCHA",  "DIAS",     "NASCIMENTO", "ANDRADE",   "MOREIRA",   "NUNES",   "MARQUES",
    "MACHADO", "MENDES", "FREITAS",  "CARDOSO",    "RAMOS",     "GONÇALVES", "SANTANA", "TEIXEIRA"};
const char *const companyWords[] = {
    "ALFA",      "BOA VISTA",   "CENTRAL",  "PROGRESSO", "ESTRELA", "HORIZONTE",
    "UNIÃO",     "NOVA ERA",    "PLANALTO", "LITORAL",   "AURORA",  "PIONEIRA",
    "SERRANA",   "IMPERIAL",    "GLOBAL",   "PAULISTA",  "MINEIRA", "NORDESTE",
    "ATLÂNTICO", "BANDEIRANTE", "CRUZEIRO", "TROPICAL",  "VALE",    "SOL"};
const char *const companyKinds[] = {"COMÉRCIO DE ALIMENTOS",
                                    "MATERIAIS DE CONSTRUÇÃO",
                                    "AUTO PEÇAS",
                                    "CONFECÇÕES",
                                    "DISTRIBUIDORA",
                                    "TRANSPORTES",
                                    "INFORMÁTICA",
                                    "FARMÁCIA",
                                    "MÓVEIS",
                                    "SUPERMERCADO",
                                    "PAPELARIA",
                                    "CALÇADOS"};
const char *const companySuffixes[] = {"LTDA", "LTDA ME", "S/A", "EIRELI", "ME"};
const char *const streets[] = {
    "RUA DAS FLORES",          "AV. BRASIL",         "RUA SÃO JOÃO",
    "RUA XV DE NOVEMBRO",      "AV. GETÚLIO VARGAS", "RUA SETE DE SETEMBRO",
    "RUA DA CONSOLAÇÃO",       "AV. PAULISTA",       "RUA DOS ANDRADAS",
    "RUA BARÃO DO RIO BRANCO", "AV. SANTOS DUMONT",  "RUA TIRADENTES"};
// Name, state and dialling code are kept together, so that a row's address and phone agree.
struct City
{
    const char *name, *uf, *ddd;
};
const City cities[] = {{"SÃO PAULO", "SP", "011"},     {"CAMPINAS", "SP", "019"},
                       {"SANTOS", "SP", "013"},        {"RIO DE JANEIRO", "RJ", "021"},
                       {"NITERÓI", "RJ", "021"},       {"BELO HORIZONTE", "MG", "031"},
                       {"UBERLÂNDIA", "MG", "034"},    {"CURITIBA", "PR", "041"},
                       {"LONDRINA", "PR", "043"},      {"PORTO ALEGRE", "RS", "051"},
                       {"FLORIANÓPOLIS", "SC", "048"}, {"SALVADOR", "BA", "071"},
                       {"RECIFE", "PE", "081"},        {"FORTALEZA", "CE", "085"},
                       {"GOIÂNIA", "GO", "062"},       {"BRASÍLIA", "DF", "061"},
                       {"MANAUS", "AM", "092"},        {"BELÉM", "PA", "091"}};
const char *const banks[] = {"BANCO DO BRASIL",
                             "CAIXA ECONÔMICA FEDERAL",
                             "BRADESCO",
                             "ITAÚ UNIBANCO",
                             "SANTANDER",
                             "BANRISUL",
                             "BANCO DO NORDESTE",
                             "SICOOB",
                             "SICREDI",
                             "BANCO INTER",
                             "BANCO SAFRA",
                             "BANESTES",
                             "BRB - BANCO DE BRASÍLIA",
                             "BANCO DA AMAZÔNIA",
                             "NUBANK"};
const char *const alineasCsf[] = {"11 - SEM FUNDOS 1ª APRESENTAÇÃO",
                                  "12 - SEM FUNDOS 2ª APRESENTAÇÃO", "13 - CONTA ENCERRADA",
                                  "14 - PRÁTICA ESPÚRIA"};
const char *const alineasIrregulares[] = {
    "20 - FOLHA CANCELADA PELO CORRENTISTA", "21 - CONTRA-ORDEM",    "25 - TALONÁRIO CANCELADO",
    "28 - CONTRA-ORDEM POR FURTO OU ROUBO",  "35 - CHEQUE FRAUDADO", "31 - ERRO FORMAL"};
const char *const varas[] = {"1ª VARA CÍVEL", "2ª VARA CÍVEL", "3ª VARA CÍVEL",
                             "VARA DE FALÊNCIAS E RECUPERAÇÕES", "VARA EMPRESARIAL"};
const char *const naturezasFalencia[] = {"FALÊNCIA", "CONCORDATA PREVENTIVA",
                                         "CONCORDATA SUSPENSIVA", "RECUPERAÇÃO JUDICIAL"};
const char *const naturezasProtesto[] = {
    "DUPLICATA MERCANTIL",  "NOTA PROMISSÓRIA", "CHEQUE",
    "DUPLICATA DE SERVIÇO", "CONTRATO",         "LETRA DE CÂMBIO"};
const char *const cartorios[] = {"1º", "2º", "3º", "4º", "5º", "6º", "7º", "8º", "9º", "10º"};
const char *const tipos[] = {"SUSTADO", "ROUBADO", "FURTADO", "ESTRAVIADO", "FALSIFICADO"};
// Three of the seven entries are empty, so about 43% of the rows get no remark; callers bind it
// with textOrNull, which stores those as null.
const char *const obsTexts[] = {
    "", "", "", "DÉBITO EM NEGOCIAÇÃO", "CLIENTE NOTIFICADO", "AGUARDANDO BAIXA", "REINCIDENTE"};

/// Plain ASCII for e-mail and site names.
std::string slug(const std::string &s)
{
    // Works on bytes. Spaces, hyphens and other signs are dropped, so "BOA VISTA" gives
    // "boavista".
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z')
            out += char(c + 32);
        else if (c >= 'a' && c <= 'z')
            out += char(c);
        else if (c >= '0' && c <= '9')
            out += char(c);
        else if (c == 0xC3 && i + 1 < s.size()) {
            // In UTF-8 the accented letters used here are 0xC3 and a second byte. Setting bit 0x20
            // turns the capital into the small letter, so one set of ranges serves both: Ç is C3
            // 87, 87 | 20 is A7, which gives c. A letter outside the ranges becomes x. The ++i
            // also steps over the second byte.
            unsigned char n = static_cast<unsigned char>(s[++i]) | 0x20;
            out += n >= 0xA0 && n <= 0xA5   ? 'a'
                   : n == 0xA7              ? 'c'
                   : n >= 0xA8 && n <= 0xAB ? 'e'
                   : n >= 0xAC && n <= 0xAF ? 'i'
                   : n >= 0xB2 && n <= 0xB6 ? 'o'
                   : n >= 0xB9 && n <= 0xBC ? 'u'
                                            : 'x';
        }
    }
    return out;
}

// One generator feeds the whole seed, so each value depends on the draws made before it. An added
// draw shifts what comes after it.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_g(seed) {}
    /// lo..hi inclusive.
    std::int64_t between(std::int64_t lo, std::int64_t hi)
    {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(m_g);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_g); }
    template <class T, size_t N> const T &pick(const T (&items)[N])
    {
        // Both ends of between() are included, hence N - 1.
        return items[between(0, N - 1)];
    }
    // Text, not a number, so leading zeros stay: "004217" is a possible six-digit result.
    std::string digits(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += char('0' + between(0, 9));
        return s;
    }

private:
    std::mt19937_64 m_g;
};

/// Dates as days before today (the data layer's serial dates make the arithmetic exact).
class Calendar
{
public:
    // Reads the local date once, without the time of day. A run that passes midnight keeps the
    // same today, and the stored dates move with the day the seed is run, even under an equal seed
    // number.
    Calendar()
    {
        std::time_t now = std::time(nullptr);
        std::tm local{};
#ifdef _WIN32
        localtime_s(&local, &now);
#else
        localtime_r(&now, &local);
#endif
        m_today = DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}.serial();
    }
    DateTime daysAgo(std::int64_t days) const
    {
        return DateTime::fromSerial(m_today - double(days));
    }
    std::string date(std::int64_t days) const
    {
        return daysAgo(days).toIso();
    }
    // Splits a count of seconds: 3725 gives 1 hour, 2 minutes and 5 seconds. Callers stay below
    // 86400, as the hour is not wrapped.
    static std::string time(int seconds)
    {
        DateTime t;
        t.hour = seconds / 3600;
        t.minute = seconds / 60 % 60;
        t.second = seconds % 60;
        return t.toIso();
    }

private:
    double m_today = 0;
};

/// An INSERT over named columns, bound by position.
class Insert
{
public:
    // Prepared once and run for many rows. The values must be bound in the order of cols; m_i
    // counts those bound for the present row.
    Insert(Db &db, const std::string &table, const std::vector<std::string> &cols)
        : m_st(db, sql(table, cols)), m_n(int(cols.size()))
    {
    }
    Insert &text(const std::string &s)
    {
        m_st.text(++m_i, s);
        return *this;
    }
    /// Empty text is stored as null, as the table objects store an unwritten column.
    Insert &textOrNull(const std::string &s)
    {
        if (s.empty())
            m_st.null(++m_i);
        else
            m_st.text(++m_i, s);
        return *this;
    }
    Insert &integer(std::int64_t v)
    {
        m_st.integer(++m_i, v);
        return *this;
    }
    Insert &null()
    {
        m_st.null(++m_i);
        return *this;
    }
    // A chain of calls with a value missing stops the seed before its row is written. Setting m_i
    // back to 0 starts the next row at the first column. The row id that SQLite gave is returned,
    // and callers use it as the key of the new bank, client or record.
    std::int64_t run(Db &db)
    {
        if (m_i != m_n)
            throw Failure("seed: colunas e valores não conferem");
        m_st.run();
        m_i = 0;
        return sqlite3_last_insert_rowid(db.get());
    }

private:
    // The two lists grow together, one name and one mark for each column: {"Data", "Qtd"} gives
    // ("Data", "Qtd") VALUES (?, ?).
    static std::string sql(const std::string &table, const std::vector<std::string> &cols)
    {
        std::string s = "INSERT INTO \"" + table + "\" (", q;
        for (size_t i = 0; i < cols.size(); ++i) {
            s += (i ? ", \"" : "\"") + cols[i] + "\"";
            q += i ? ", ?" : "?";
        }
        return s + ") VALUES (" + q + ")";
    }
    Stmt m_st;
    int m_n;
    int m_i = 0;
};

/// One transaction per batch of rows, and the progress line (on a terminal only).
class Batches
{
public:
    static constexpr long long kRows = 50'000;

    // Descriptor 2 is stderr; with it sent to a file the counting goes on and nothing is drawn.
    Batches(Db &db, long long total) : m_db(db), m_total(total), m_show(isatty(2))
    {
        m_started = std::chrono::steady_clock::now();
    }
    // IMMEDIATE takes SQLite's write lock at once, so a rival writer is met at the start of a
    // batch and not in the middle of its rows.
    void begin() { m_db.exec("BEGIN IMMEDIATE"); }
    /// After each row: commits and starts the next batch every kRows rows.
    void row()
    {
        // m_done counts calls, not inserts: calls 50,000, 100,000 and so on commit. Call row()
        // only when the rows that belong together are all written, as the commit may follow at
        // once.
        if (++m_done % kRows != 0)
            return;
        m_db.exec("COMMIT");
        show();
        m_db.exec("BEGIN IMMEDIATE");
    }
    // Keeps the pointer, not the text, so the string must live until the last row() of the stage.
    void stage(const char *what)
    {
        m_stage = what;
        show();
    }
    // Closes the last, usually partial batch. The line break leaves the finished progress line on
    // the screen.
    void commit()
    {
        m_db.exec("COMMIT");
        if (m_show)
            std::fprintf(stderr, "\n");
    }
    long long done() const { return m_done; }

private:
    void show() const
    {
        if (!m_show)
            return;
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
        // The \r goes back to the start of the line, and the padded widths overwrite the earlier
        // text. A total of 0 shows as 100% to avoid dividing by zero.
        std::fprintf(stderr, "\r%-28s %11lld de %lld linhas (%3.0f%%) %7.1f s", m_stage, m_done,
                     m_total, m_total ? 100.0 * double(m_done) / double(m_total) : 100.0, s);
        std::fflush(stderr);
    }
    Db &m_db;
    long long m_total;
    bool m_show;
    long long m_done = 0;
    const char *m_stage = "";
    std::chrono::steady_clock::time_point m_started;
};

// What later rows need to know of a client, kept in memory. code is the key that records point at;
// a seeded client fills exactly one of cpf and cgc; user is empty for a client without a
// consultation code.
struct Party
{
    std::int64_t code = 0;
    std::string cpf, cgc, dataCad, name, user;
};

// Holds the state that the seeding steps share. load() must come first, since it fills the lists
// of operators, parties and used documents; seedBanks() and seedClients() add to them, and the
// records and statistics then draw from the result. It is built as an aggregate in declaration
// order, so a new member has to be matched in seedFile.
struct Seeder
{
    Db &db;
    Batches &batch;
    Random rnd;
    Calendar cal;
    std::vector<std::string> operators;
    std::vector<std::pair<std::int64_t, std::string>> bankRows; // Codigo, Banco
    std::vector<Party> parties;
    // Positions rather than pointers, as parties may move in memory while it grows.
    std::vector<size_t> askers; // parties with a consultation code
    // Values already in the file plus those drawn in this run; insert() into them is the test for
    // duplicates.
    std::unordered_set<std::string> documents, codes;

    std::string phone(const City &c)
    {
        return "(" + std::string(c.ddd) + ") " + rnd.digits(4) + "-" + rnd.digits(4);
    }
    std::string cep() { return rnd.digits(5) + "-" + rnd.digits(3); }
    std::string address()
    {
        return std::string(rnd.pick(streets)) + ", " + std::to_string(rnd.between(1, 3999));
    }
    // In ten-thousandths, with whole cents: draws of 123 and 45 give 1230000 + 4500 = 1234500,
    // which is 123.45. The range is 50.00 to 50000.99.
    std::string money()
    {
        return std::to_string(rnd.between(50, 50000) * 10000 + rnd.between(0, 99) * 100);
    }
    std::string companyName()
    {
        return std::string(rnd.pick(companyWords)) + " " + rnd.pick(companyKinds);
    }
    // Only the registry rows take this shortened login; the statistics use the full one or up to
    // 50 characters.
    std::string operatorLogin()
    {
        return utf8Left(operators[rnd.between(0, operators.size() - 1)], 10);
    }
    std::string agency() { return rnd.digits(4) + "-" + rnd.digits(1); }
    std::string account() { return rnd.digits(5) + "-" + rnd.digits(1); }

    // Brings in what the file already holds, so a second seed adds to it: old clients receive new
    // records, and their documents and codes are not issued again. Memory grows with the number of
    // clients.
    void load()
    {
        Stmt ops(db, "SELECT Login FROM TbUsu WHERE Login IS NOT NULL AND Login <> ''");
        while (ops.step())
            operators.push_back(ops.columnText(0));
        // The list must not be empty, because the draws use size() - 1 as their upper end.
        if (operators.empty())
            operators.push_back("ADMIN");
        Stmt b(db, "SELECT Codigo, Banco FROM tblBancos");
        while (b.step())
            bankRows.emplace_back(b.columnInt(0), b.columnText(1));
        Stmt c(db, "SELECT Codigo_Cliente, CPF, CGC, Data_Cad, Razao_Social, \"User\" "
                   "FROM Tbl_Clientes");
        while (c.step()) {
            Party p{c.columnInt(0),  c.columnText(1), c.columnText(2),
                    c.columnText(3), c.columnText(4), c.columnText(5)};
            if (!p.cpf.empty())
                documents.insert(p.cpf);
            if (!p.cgc.empty())
                documents.insert(p.cgc);
            if (!p.user.empty()) {
                codes.insert(p.user);
                // The size is taken before the push_back below, so it is the index this client is
                // about to get.
                askers.push_back(parties.size());
            }
            parties.push_back(std::move(p));
        }
    }

    // Adds only names not stored yet, so seeding twice makes no doubles. As the table of names is
    // not empty, bankRows has at least one entry afterwards, which seedRecords relies on.
    void seedBanks()
    {
        std::unordered_set<std::string> have;
        for (const auto &b : bankRows)
            have.insert(b.second);
        Insert ins(db, "tblBancos", {"Banco"});
        for (const char *name : banks)
            if (!have.count(name))
                bankRows.emplace_back(ins.text(name).run(db), name);
    }

    // Draws until a document is new: insert().second is false for one already in the file or given
    // out in this run. The range of almost a billion bases keeps repeats rare.
    std::string newCpf()
    {
        for (;;) {
            auto base = std::uint32_t(rnd.between(1000000, 999999999));
            std::string s = formatCpf(base);
            if (documents.insert(s).second)
                return s;
        }
    }
    std::string newCnpj()
    {
        for (;;) {
            std::string s;
            if (rnd.chance(0.2)) {
                // The alphanumeric kind issued from July 2026: letters in the first twelve.
                static const char chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
                std::string base;
                for (int i = 0; i < 12; ++i)
                    base += chars[rnd.between(0, 35)];
                // chars + 10 is the string from A on. A base of digits alone is drawn again, so
                // this branch yields at least one letter.
                if (base.find_first_of(chars + 10) == std::string::npos)
                    continue;
                s = formatCnpj(base);
            } else {
                auto base = std::uint32_t(rnd.between(1000000, 99999999));
                s = formatCnpj(base, int(rnd.between(1, 3)));
            }
            if (documents.insert(s).second)
                return s;
        }
    }
    // Ends quickly only while free codes remain; seedFile caps the number asked for so that this
    // loop cannot run dry.
    std::string newCode()
    {
        for (;;) {
            std::string s = rnd.digits(6);
            if (codes.insert(s).second)
                return s;
        }
    }

    /// Clients; `withCode` of them get a consultation code and one of the few hashed passwords.
    void seedClients(long long count, long long withCode,
                     const std::vector<std::pair<std::string, std::string>> &passwords,
                     std::vector<std::string> &examples)
    {
        // The order of these twenty columns is the order of the calls below.
        Insert ins(db, "Tbl_Clientes", {"Data_Cad", "PF_PJ",    "Nome",   "Data_Nascimento",
                                        "CPF",      "IE",       "CGC",    "Razao_Social",
                                        "RG",       "Fone",     "Fax",    "E_MAIL",
                                        "SITE",     "Endereco", "Cidade", "CEP",
                                        "UF",       "OBS",      "User",   "Senha"});
        // Spread the coded clients evenly through the run.
        const double step = withCode > 0 ? double(count) / double(withCode) : 0;
        // With 1000 clients and 101 codes the step is about 9.9, so clients 0, 10, 20, 30 and so
        // on get one. Adding up the exact step, not a rounded one, makes the number come out right
        // by the last client.
        double nextCoded = 0;
        for (long long i = 0; i < count; ++i) {
            const City &city = rnd.pick(cities);
            const bool person = rnd.chance(0.7);
            const std::string dataCad = cal.date(rnd.between(0, 3650));
            Party p;
            p.dataCad = dataCad;
            std::string site, mail;
            ins.text(dataCad);
            // Both branches bind the same eight columns, PF_PJ to RG, with null where a kind has
            // no value. A person's name goes in Razao_Social; Nome holds only a company's trade
            // name.
            if (person) {
                p.name = std::string(rnd.pick(firstNames)) + " " + rnd.pick(surnames) + " " +
                         rnd.pick(surnames);
                p.cpf = newCpf();
                // First and last word of the name: "JOÃO SILVA COSTA" gives joao.costa and three
                // digits.
                mail = slug(p.name.substr(0, p.name.find(' '))) + "." +
                       slug(p.name.substr(p.name.rfind(' ') + 1)) + rnd.digits(3) +
                       "@exemplo.com.br";
                ins.text("PESSOA FÍSICA")
                    .null()
                    .text(cal.date(rnd.between(18 * 365, 80 * 365)))
                    .text(p.cpf)
                    .null()
                    .null()
                    .text(p.name)
                    .text(rnd.digits(3) + "." + rnd.digits(3) + "." + rnd.digits(3) + "-" +
                          rnd.digits(2));
            } else {
                const std::string trade = companyName();
                p.name = trade + " " + rnd.pick(companySuffixes);
                p.cgc = newCnpj();
                site = "www." + slug(trade) + ".com.br";
                mail = "contato@" + slug(trade) + ".com.br";
                ins.text("PESSOA JURÍDICA")
                    .text(trade)
                    .null()
                    .null()
                    .text(rnd.digits(3) + "." + rnd.digits(3) + "." + rnd.digits(3))
                    .text(p.cgc)
                    .text(p.name)
                    .null();
            }
            ins.text(phone(city))
                .textOrNull(person ? "" : phone(city))
                .text(mail)
                .textOrNull(site)
                .text(address())
                .text(city.name)
                .text(cep())
                .text(city.uf)
                .textOrNull(rnd.pick(obsTexts));
            if (withCode > 0 && double(i) >= nextCoded) {
                nextCoded += step;
                p.user = newCode();
                // passwords must have an entry whenever withCode is above 0. Only the hash is
                // stored; the plain password is shown with at most five example clients at the
                // end.
                const auto &pw = passwords[size_t(rnd.between(0, passwords.size() - 1))];
                ins.text(p.user).text(pw.second);
                if (examples.size() < 5)
                    examples.push_back("código " + p.user + "  senha " + pw.first + "  (" + p.name +
                                       ")");
            } else {
                ins.null().null();
            }
            // The new row id is kept as the client's code, which registry() writes as
            // Codigo_Cliente.
            p.code = ins.run(db);
            batch.row();
            if (!p.user.empty())
                askers.push_back(parties.size());
            parties.push_back(std::move(p));
        }
    }

    /// The seven common columns begin and end every registry insert.
    template <class Body>
    void registry(Registry r, std::vector<std::string> own, long long count, Body body)
    {
        // Qualified because the member function of the same name hides the free one.
        const RegistryEntry &entry = caldrin::registry(r);
        const std::string table = entry.table;
        std::vector<std::string> cols = {"Codigo_Cliente", entry.cpf, entry.cnpj, "DtCad",
                                         "Usuario"};
        cols.insert(cols.end(), own.begin(), own.end());
        cols.push_back("Descontinuar");
        Insert ins(db, table, cols);
        // Each record gets its letter row as the record screens store it: stored now, under the
        // notice period in force, its letter still to be made.
        Insert letter(db, "tbl_Comunicados", {"Registro", "Numero", "Data_Gravacao", "Prazo"});
        // Taken once, so the letters of one registry share the same storing time.
        const std::string stored = DateTime::localNow().toIso();
        const std::int64_t days = noticeDays();
        batch.stage(table.c_str());
        for (long long i = 0; i < count; ++i) {
            const Party &p = parties[size_t(rnd.between(0, parties.size() - 1))];
            ins.integer(p.code).textOrNull(p.cpf).textOrNull(p.cgc).textOrNull(p.dataCad).text(
                operatorLogin());
            // body must bind exactly the columns of own, in their order: five common values stand
            // before them and Descontinuar after. Too few values fail in Insert::run.
            body(ins);
            // About one record in ten is stored as discontinued. The id goes into the letter row.
            const std::int64_t id = ins.integer(rnd.chance(0.1) ? 1 : 0).run(db);
            // Registro holds the registry's table name, so with Numero it points back at the
            // record. Record and letter are both written before batch.row(), so one commit holds
            // the pair.
            letter.text(table).integer(id).text(stored).integer(days).run(db);
            batch.row();
        }
    }

    /// The legal settings' notice period (0 while the desk has not set one).
    std::int64_t noticeDays()
    {
        Stmt st(db, "SELECT Prazo_Comunicacao FROM tbl_Parametros_Legais ORDER BY ID LIMIT 1");
        return st.step() ? st.columnInt(0) : 0;
    }

    // Integer division rounds each share down, and the remainder keeps the sum exact: 1005 gives
    // 301, 150, 50, 201 and 201, and the last registry gets 102. bankRows and, for a total above
    // 0, parties must not be empty.
    void seedRecords(long long total)
    {
        // Shares of the six registries, in thousandths; the last takes the remainder.
        const long long csf = total * 300 / 1000, irr = total * 150 / 1000, fal = total * 50 / 1000,
                        pro = total * 200 / 1000, res = total * 200 / 1000,
                        blo = total - csf - irr - fal - pro - res;
        auto bank = [&]() -> const std::pair<std::int64_t, std::string> & {
            return bankRows[size_t(rnd.between(0, bankRows.size() - 1))];
        };
        registry(Registry::CSF,
                 {"Data_Debito", "Data_Inclusao", "Alinea", "Banco", "Nome_Banco", "Agencia",
                  "Conta", "Qtd"},
                 csf, [&](Insert &ins) {
                     // The debit is at least 5 days old and at most 5 are taken off for the
                     // inclusion, so that date falls between the debit and today. The other
                     // registries with both dates keep the same rule with their own limits.
                     const auto debit = rnd.between(5, 2000);
                     // One draw for both columns, so that code and name are of the same bank.
                     const auto &b = bank();
                     ins.text(cal.date(debit))
                         .text(cal.date(debit - rnd.between(0, 5)))
                         .text(rnd.pick(alineasCsf))
                         .text(std::to_string(b.first))
                         .text(b.second)
                         .text(agency())
                         .text(account())
                         .integer(rnd.between(1, 5));
                 });
        registry(Registry::ChequesIrregulares,
                 {"Data", "Alinea", "Banco", "Agencia", "Conta", "Cheque", "Valor", "Cidade"}, irr,
                 [&](Insert &ins) {
                     const City &c = rnd.pick(cities);
                     ins.text(cal.date(rnd.between(0, 2000)))
                         .text(rnd.pick(alineasIrregulares))
                         .text(bank().second)
                         .text(agency())
                         .text(account())
                         .text(rnd.digits(6))
                         .integer(std::stoll(money()))
                         .text(std::string(c.name) + "/" + c.uf);
                 });
        registry(Registry::FalCon, {"Data", "Vara", "Natureza", "Cidade_uf"}, fal,
                 [&](Insert &ins) {
                     const City &c = rnd.pick(cities);
                     ins.text(cal.date(rnd.between(0, 3000)))
                         .text(rnd.pick(varas))
                         .text(rnd.pick(naturezasFalencia))
                         .text(std::string(c.name) + "/" + c.uf);
                 });
        registry(Registry::Protesto, {"Data", "Cartorio", "Natureza", "Valor", "Cidade_uf"}, pro,
                 [&](Insert &ins) {
                     const City &c = rnd.pick(cities);
                     ins.text(cal.date(rnd.between(0, 2000)))
                         .text(rnd.pick(cartorios))
                         .text(rnd.pick(naturezasProtesto))
                         .integer(std::stoll(money()))
                         .text(std::string(c.name) + "/" + c.uf);
                 });
        registry(Registry::RestCom,
                 {"Data_Debito", "Data_Inclusao", "Empr_Negat", "Codigo_Empr", "Ender_Empr",
                  "Cidade_Empr", "Cep_Empr", "Uf_Empr", "Fone", "Fax", "Email", "Obs"},
                 res, [&](Insert &ins) {
                     const City &c = rnd.pick(cities);
                     const auto debit = rnd.between(10, 2000);
                     const std::string company = companyName();
                     ins.text(cal.date(debit))
                         .text(cal.date(debit - rnd.between(0, 9)))
                         .text(company + " LTDA")
                         .text(rnd.digits(6))
                         .text(address())
                         .text(c.name)
                         .text(cep())
                         .text(c.uf)
                         .text(phone(c))
                         .textOrNull(rnd.chance(0.5) ? phone(c) : "")
                         .text("cobranca@" + slug(company) + ".com.br")
                         .textOrNull(rnd.pick(obsTexts));
                 });
        registry(Registry::TeleBloqueio,
                 {"Data_Debito", "Data_Inclusao", "Alinea", "Empr_Negat", "Fone_Negat",
                  "Email_Negat", "Banco", "Agencia", "Conta", "Cheque_inicial", "Cheque_final",
                  "Tipo", "Obs", "Qtd"},
                 blo, [&](Insert &ins) {
                     const City &c = rnd.pick(cities);
                     const auto debit = rnd.between(3, 1500);
                     const std::string company = companyName();
                     // The cheque range includes both ends: first 500 with n 3 gives 500 to 502,
                     // and Qtd stores the same 3.
                     const auto first = rnd.between(1, 999000), n = rnd.between(1, 20);
                     ins.text(cal.date(debit))
                         .text(cal.date(debit - rnd.between(0, 3)))
                         .text(rnd.pick(alineasIrregulares))
                         .text(company + " LTDA")
                         .text(phone(c))
                         .text("financeiro@" + slug(company) + ".com.br")
                         .text(bank().second)
                         .text(agency())
                         .text(account())
                         .text(std::to_string(first))
                         .text(std::to_string(first + n - 1))
                         .text(rnd.pick(tipos))
                         .textOrNull(rnd.pick(obsTexts))
                         .integer(n);
                 });
    }

    /// The consultation log: one 02 and one 03 row per logged consultation, and the
    /// per-closing counts of tbl_Estatisticas.
    void seedStatistics(long long consultations)
    {
        Insert e02(db, "tbl_Estatisticas02",
                   {"Data", "Hora", "Usuario", "Empresa", "Consultado", "Doc", "Numero"});
        Insert e03(db, "tbl_Estatisticas03",
                   {"Data", "Codigo", "Empresa", "Usuario", "H_In", "H_Fim", "Duracao"});
        for (long long i = 0; i < consultations; ++i) {
            // Asking clients are those with a code; if there is none, any client stands in, and
            // then its empty code is stored as null below.
            const Party &asker = askers.empty()
                                     ? parties[size_t(rnd.between(0, parties.size() - 1))]
                                     : parties[askers[size_t(rnd.between(0, askers.size() - 1))]];
            const Party &party = parties[size_t(rnd.between(0, parties.size() - 1))];
            const std::string day = cal.date(rnd.between(0, 720));
            const std::string login = operators[size_t(rnd.between(0, operators.size() - 1))];
            const int start = int(rnd.between(8 * 3600, 18 * 3600)),
                      length = int(rnd.between(5, 240));
            const bool cpf = !party.cpf.empty();
            // Hora in this row is the end of the consultation: a start of 36000 and a length of 90
            // give 10:01:30, the same as H_Fim in the other row.
            e02.text(day)
                .text(Calendar::time(start + length))
                .text(login)
                .text(asker.name)
                .text(party.name)
                .text(cpf ? "CPF" : "CGC")
                .text(cpf ? party.cpf : party.cgc)
                .run(db);
            batch.row();
            e03.text(day)
                .textOrNull(asker.user)
                .text(asker.name)
                .text(utf8Left(login, 50))
                .text(Calendar::time(start))
                .text(Calendar::time(start + length))
                .text(Calendar::time(length))
                .run(db);
            batch.row();
        }
        Insert e(db, "tbl_Estatisticas", {"Data", "Usuario", "Qtd"});
        // The + 1 writes one row even for 0 consultations. The total given to Batches in seedFile
        // uses the same formula, so change both together.
        for (long long i = 0; i < consultations / 10 + 1; ++i) {
            e.text(cal.date(rnd.between(0, 720)))
                .text(operators[size_t(rnd.between(0, operators.size() - 1))])
                .integer(rnd.between(1, 40))
                .run(db);
            batch.row();
        }
    }

    /// The indexes of the tables seeded, as the file defines them, dropped for the bulk work.
    std::vector<std::pair<std::string, std::string>> dropIndexes()
    {
        std::vector<std::pair<std::string, std::string>> dropped;
        std::string tables = "'Tbl_Clientes', 'tbl_Estatisticas', 'tbl_Estatisticas02', "
                             "'tbl_Estatisticas03'";
        for (const RegistryEntry &r : registries())
            tables += std::string(", '") + r.table + "'";
        // sql is null for the indexes SQLite makes itself for keys and UNIQUE; those cannot be
        // dropped and are left.
        Stmt st(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT "
                    "NULL AND tbl_name IN (" +
                        tables + ")");
        while (st.step())
            dropped.emplace_back(st.columnText(0), st.columnText(1));
        // Runs after the query has been read to its end: SQLite refuses to drop an index while a
        // statement is still reading.
        for (const auto &[name, sql] : dropped)
            db.exec("DROP INDEX \"" + name + "\"");
        return dropped;
    }
    // Runs each stored CREATE INDEX text unchanged, so an index is built once over the full table.
    void remakeIndexes(const std::vector<std::pair<std::string, std::string>> &indexes)
    {
        batch.stage("índices");
        for (const auto &ix : indexes)
            db.exec(ix.second);
    }
};

} // namespace

namespace {

// Seeds the SQLite file at `path`.
int seedFile(const Options &opts, const fs::path &path)
{
    const long long clients = opts.number("clients", 10'000'000);
    const long long records = opts.number("records", 100'000'000);
    // Without --seed the number 1 is used, not a random one.
    const std::uint64_t seed = opts.has("seed") ? std::uint64_t(opts.number("seed", 1LL << 62)) : 1;

    const auto started = std::chrono::steady_clock::now();
    // Opened without the create flag, so a wrong path fails instead of making an empty database.
    Db db(path.string(), SQLITE_OPEN_READWRITE);
    // WAL lets readers go on while the batches are written. The mode is recorded in the file and
    // stays after the seed.
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA synchronous=NORMAL"); // a seed cut short is seeded again, not recovered
    // A negative size is in KiB: 262144 KiB are 256 MiB of page cache for this connection.
    db.exec("PRAGMA cache_size=-262144");

    // Unless given, one consultation for each twenty records and at least 10: 1,000,000 records
    // give 50,000.
    const long long consultations = opts.has("consultations")
                                        ? opts.number("consultations", 100'000'000)
                                        : std::max(records / 20, 10LL);
    // Rows written: clients, records, two log rows per consultation and the closings.
    Batches batch(db, clients + records + 2 * consultations + consultations / 10 + 1);
    Seeder s{db, batch, Random(seed), Calendar{}, {}, {}, {}, {}, {}, {}};

    // A consultation code for one client in ten, at most a few hundred thousand (six digits).
    const long long withCode = std::min(clients / 10 + (clients > 0 ? 1 : 0), 300'000LL);
    // argon2id is slow on purpose: hash a handful of passwords once and share them out.
    std::vector<std::pair<std::string, std::string>> passwords;
    // Without coded clients there are no passwords and no hashing time. seedClients draws from
    // this list only when the count passed to it is above 0; that count never exceeds withCode, so
    // the list is then filled.
    for (int i = 0; i < (withCode ? 4 : 0); ++i) {
        std::string plain = s.rnd.digits(6);
        passwords.emplace_back(plain, caldrin::hashSecret(plain));
    }
    std::vector<std::string> examples;
    examples.reserve(5);

    std::vector<std::pair<std::string, std::string>> indexes;
    // The index drops fall in this first batch, so a failure before its commit brings them back by
    // the rollback alone.
    batch.begin();
    try {
        s.load();
        indexes = s.dropIndexes();
        // Tested only after load(), since clients already in the file are enough for the records
        // even with --clients 0.
        if (s.parties.empty() && clients == 0 && records > 0)
            throw Failure("não há clientes para os registros: use --clients maior que 0.");
        const size_t codedBefore = s.askers.size();
        s.seedBanks();
        // Six digits give a million codes; new ones are drawn at random, so stop well before
        // the codes already stored use them up (a full space would never yield one).
        const long long freeCodes =
            std::max(0LL, 900'000LL - static_cast<long long>(s.codes.size()));
        s.seedClients(clients, std::min(withCode, freeCodes), passwords, examples);
        // With no clients at all the records and the log are skipped, as each of their rows draws
        // from parties with size() - 1.
        s.seedRecords(s.parties.empty() ? 0 : records);
        const long long logged = s.parties.empty() ? 0 : consultations;
        batch.stage("estatísticas");
        s.seedStatistics(logged);
        s.remakeIndexes(indexes);
        indexes.clear();
        batch.commit();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cout << "Semente " << seed << ": " << clients << " clientes ("
                  << s.askers.size() - codedBefore << " com código de consulta), " << records
                  << " registros de restrição, " << logged << " consultas nas estatísticas, "
                  << s.bankRows.size() << " bancos; " << seconds << " s.\n";
        if (!examples.empty()) {
            std::cout << "Alguns clientes para consulta (todos os códigos usam uma destas "
                      << passwords.size() << " senhas):\n";
            for (const auto &e : examples)
                std::cout << "  " << e << "\n";
        }
    } catch (...) {
        // The batch in progress is dropped; those committed stay. The indexes come back in any
        // case, so the file keeps its structure.
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        // If the rollback already brought an index back, its CREATE fails and the result is
        // ignored. After an earlier commit had made the drop final, this is what makes the index
        // again.
        for (const auto &ix : indexes)
            sqlite3_exec(db.get(), ix.second.c_str(), nullptr, nullptr, nullptr);
        // done() also counts rows of the batch just dropped; dividing and multiplying cuts it back
        // to the last commit: 123,456 gives 100,000.
        if (batch.done() >= Batches::kRows)
            std::cerr << "caldrin-admin seed: interrompido; as "
                      << batch.done() / Batches::kRows * Batches::kRows
                      << " primeiras linhas já estavam gravadas e ficam no banco.\n";
        throw;
    }
    return 0;
}

} // namespace

// Two ways lead to the same seedFile: for a desk on a server, seedServer gets it as a callback
// that fills a SQLite file; otherwise it writes the home's database directly. In both, the home's
// lock is held until the seeding returns.
int runSeed(const std::vector<std::string> &args)
{
    Options opts(args, {"clients", "records", "consultations", "seed", "home"});
    if (!opts.has("clients") || !opts.has("records"))
        throw UsageError("seed precisa de --clients N e --records M");
    if (const auto setting = serverSetting(opts)) {
        const auto lock = lockHome(homeFrom(opts), HomeLock::Mode::Shared, "seed");
        return seedServer(caldrin::readConnectionSetting(setting->string()),
                          [&](const fs::path &file) { return seedFile(opts, file); });
    }
    const fs::path database = existingDatabase(opts);
    const auto lock = lockHome(homeFrom(opts), HomeLock::Mode::Shared, "seed");
    // Written straight with SQLite's statements: a file of another schema version is refused
    // first, as every other command refuses it.
    caldrin::openSqlite(database.string());
    return seedFile(opts, database);
}

} // namespace caldrin::admin
