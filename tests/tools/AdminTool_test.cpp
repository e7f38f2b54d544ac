// caldrin-admin run as a process over temporary homes: init, seed, check and their refusals.
#include "data/Database.h"
#include "data/Field.h"
#include "data/Secret.h"
#include "data/Table.h"
#include "data/UntModuloDados.h"
#include "rules/AuditTrail.h"
#include "rules/Authenticity.h"
#include "rules/LegalRules.h"
#include "storage/BackupCipher.h"
#include "storage/Connect.h"
#include "storage/HomeLock.h"
#include "storage/PostgresEngine.h"
#include "support/data/AdminRun.h"
#include "support/data/LogCounts.h"
#include "support/data/TempDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace caldrin::test;

namespace {

// Independent check of the modulo-11 digits, on the punctuated forms the masks store.
bool validCpf(const std::string &s)
{
    // The form is matched first, which guarantees eleven digits below and makes d[9] and d[10]
    // valid indexes. A number without its punctuation is refused here, whatever its digits.
    static const std::regex form(R"(\d{3}\.\d{3}\.\d{3}-\d{2})");
    if (!std::regex_match(s, form))
        return false;
    std::vector<int> d;
    for (char c : s)
        if (isdigit(static_cast<unsigned char>(c)))
            d.push_back(c - '0');
    // The first pass checks the tenth digit with weights 10 down to 2, the second the eleventh
    // with weights 11 down to 2, the tenth included. For 123.456.789-09 the sums are 210 and 255.
    for (int k = 9; k <= 10; ++k) {
        int sum = 0;
        for (int i = 0; i < k; ++i)
            sum += d[i] * (k + 1 - i);
        // A remainder of 10 becomes 0 through the last modulo. 210 * 10 % 11 is 10, so the digit
        // is 0; 255 * 10 % 11 is 9, so the digit is 9.
        int r = sum * 10 % 11 % 10;
        if (r != d[k])
            return false;
    }
    return true;
}

// Numeric or alphanumeric: a letter of the first twelve counts as its code minus 48.
bool validCnpj(const std::string &s)
{
    static const std::regex form(R"([0-9A-Z]{2}\.[0-9A-Z]{3}\.[0-9A-Z]{3}/[0-9A-Z]{4}-\d{2})");
    if (!std::regex_match(s, form))
        return false;
    // The form leaves fourteen characters once the punctuation is skipped. A letter takes the
    // value c - '0', so A is 17 and E is 21, and the sums below treat it like a digit.
    std::vector<int> d;
    for (char c : s)
        if (isalnum(static_cast<unsigned char>(c)))
            d.push_back(c - '0');
    // The starting weight is k - 7, that is 5 for the first check digit and 6 for the second, and
    // after 2 it goes back to 9. For 12.345.678/0001-95 the first sum is 222 and the second, which
    // includes the 9 just checked, is 237.
    for (int k = 12; k <= 13; ++k) {
        int sum = 0, w = k - 7; // weights run 5..2,9..2 (first digit) and 6..2,9..2 (second)
        for (int i = 0; i < k; ++i) {
            sum += d[i] * w;
            w = w == 2 ? 9 : w - 1;
        }
        // Remainders 0 and 1 give the digit 0. With the sums above, 222 % 11 is 2 and gives 9, and
        // 237 % 11 is 6 and gives 5.
        int r = sum % 11 < 2 ? 0 : 11 - sum % 11;
        if (r != d[k])
            return false;
    }
    return true;
}

// These names are put into SQL text as they stand, and the seed test adds up their counts to reach
// the number of records it asked for, so a registry missing here would make that total fall short.
const std::vector<std::string> registries = {"tbl_CSF",        "tbl_Cheques_Irregulares",
                                             "tbl_Falencia",   "tbl_Protesto",
                                             "tbl_Restricoes", "tbl_Bloqueio"};
// Each name is looked for in the new home's Medias folder and in the source tree's media folder,
// so a file renamed or dropped on one side makes the init test fail.
const char *const mediaFiles[] = {"CALDRIN.wmv", "Lumetra.wmv", "Creditos.wmv",
                                  "Intro.wav",   "Click.wav",   "Fundo.png"};

} // namespace

// The checkers above judge the seeded data, so they are tested first on their own. They do not
// call the program's rules: an error shared by the generator and the check would otherwise go
// unseen.
TEST(AdminCheckDigits, KnownDocumentsAndForms)
{
    // Guards the test's own checker with published valid and invalid numbers.
    EXPECT_TRUE(validCpf("123.456.789-09"));
    // Right form, wrong last digit: the second pass computes 9 and finds 8.
    EXPECT_FALSE(validCpf("123.456.789-08"));
    EXPECT_FALSE(validCpf("12345678909"));
    EXPECT_TRUE(validCnpj("12.345.678/0001-95"));
    EXPECT_TRUE(validCnpj("11.222.333/0001-81"));
    EXPECT_FALSE(validCnpj("12.345.678/0001-96"));
    EXPECT_FALSE(validCnpj("12345678000195"));
    // The letters count as 17, 18, 19, 20 and 21. The first sum is 459, remainder 8, digit 3; the
    // second is 424, remainder 6, digit 5.
    EXPECT_TRUE(validCnpj("12.ABC.345/01DE-35"));
    // F in place of E adds 2 to the first sum: 461 % 11 is 10, which asks for the digit 1 where 3
    // stands.
    EXPECT_FALSE(validCnpj("12.ABC.345/01DF-35"));
}

// Looks at the new home from outside the program: media files byte for byte against the source
// tree, the single operator row through SQL, and last the program's own check over the same file.
TEST(AdminInit, CreatesDatabaseMediaAndOperatorWithHashedPassword)
{
    TempDir tmp;
    const fs::path home = tmp.path() / "caldrin";
    Result r = initHome(home);
    ASSERT_EQ(r.status, 0) << r.err;

    // The test environment has to name the source tree. The assertion comes before the loop
    // because building a path from a null pointer is undefined.
    const char *source = std::getenv("CALDRIN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    for (const char *f : mediaFiles) {
        ASSERT_TRUE(fs::is_regular_file(home / "Medias" / f)) << f;
        EXPECT_EQ(slurp(home / "Medias" / f), slurp(fs::path(source) / "media" / f)) << f;
    }

    Sql db(home / "BD" / "Caldrin.db");
    auto rows = db.rows("SELECT Login, Nome, Departamento, Acesso, Senha, ConfSenha FROM TbUsu");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "ADMIN");
    EXPECT_EQ(rows[0][1], "MARIA SOUZA");
    EXPECT_EQ(rows[0][2], "TI");
    EXPECT_EQ(rows[0][3], "AVANÇADO");
    // Columns 4 and 5 of the query are the password and its confirmation; both have to be hashes
    // of their own, neither of them the text that was typed.
    for (int c : {4, 5}) {
        const std::string &hash = rows[0][c];
        // rfind with position 0 can match at the start alone, so this is a test for a prefix.
        EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
        EXPECT_EQ(hash.find("segredo1"), std::string::npos);
        // The login screen types upper case, so the password is kept as it will be typed.
        EXPECT_TRUE(caldrin::verifySecretHash(hash, "SEGREDO1"));
        EXPECT_FALSE(caldrin::verifySecretHash(hash, "SEGREDO2"));
    }
    // The file is a complete database: the check passes on it as made.
    Result check = admin({"check", "--home", home.string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

// The refusal is judged by the file and not by the message alone. The bytes are taken after the
// first init has ended and compared after the second, and the one login left shows that the second
// operator was not added.
TEST(AdminInit, RefusesAnExistingDatabaseAndLeavesItAlone)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    const fs::path file = tmp.path() / "BD" / "Caldrin.db";
    const std::string before = slurp(file);
    Result again = admin({"init", "--home", tmp.path().string(), "--login", "OUTRO", "--name",
                          "Outro", "--department", "TI"},
                         password);
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.err.find("já existe"), std::string::npos) << again.err;
    EXPECT_EQ(slurp(file), before);
    // group_concat would show both logins, joined by a comma, if the refused command had added its
    // own.
    EXPECT_EQ(Sql(file).scalar("SELECT group_concat(Login) FROM TbUsu"), "ADMIN");
}

TEST(AdminInit, WithoutTerminalMissingAnswersFailClearlyAndCreateNothing)
{
    struct Case
    {
        // options is what the command line holds, env what its environment holds, and mentions the
        // text that the error must contain, which is the name of the missing answer or the limit
        // that was passed.
        std::vector<std::string> options;
        std::map<std::string, std::string> env;
        std::string mentions;
    };
    // The first four cases each leave one answer out. The last two give them all, but one is too
    // long: a password of 13 characters against a limit of 10, and a login of 21 against 15.
    const std::vector<Case> cases = {
        {{"--name", "N", "--department", "D"}, password, "--login"},
        {{"--login", "L", "--department", "D"}, password, "--name"},
        {{"--login", "L", "--name", "N"}, password, "--department"},
        {{"--login", "L", "--name", "N", "--department", "D"}, {}, "CALDRIN_ADMIN_PASSWORD"},
        {{"--login", "L", "--name", "N", "--department", "D"},
         {{"CALDRIN_ADMIN_PASSWORD", "MUITOLONGA123"}},
         "10 caracteres"},
        {{"--login", "UM LOGIN LONGO DEMAIS", "--name", "N", "--department", "D"},
         password,
         "15 caracteres"},
    };
    for (const auto &c : cases) {
        // A fresh folder for each case, since the last expectation is that no database file is
        // there. One left behind by an earlier case would hide which command made it.
        TempDir tmp;
        std::vector<std::string> args{"init", "--home", tmp.path().string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Result r = admin(args, c.env);
        EXPECT_NE(r.status, 0) << c.mentions;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(tmp.path() / "BD" / "Caldrin.db")) << c.mentions;
    }
}

/// caldrin-admin init on a pseudo-terminal: each answer is sent once its prompt shows; returns
/// the exit status and everything the terminal showed.
Result initOnTerminal(const fs::path &home,
                      const std::vector<std::pair<std::string, std::string>> &dialogue)
{
    // The executable is looked up in the parent, where an exception can still fail the test. After
    // the fork the child does nothing but change its environment and replace itself.
    const char *buildDir = std::getenv("CALDRIN_BUILD_DIR");
    if (!buildDir)
        throw std::runtime_error("CALDRIN_BUILD_DIR is not set");
    const std::string exe = std::string(buildDir) + "/caldrin-admin";
    int master = -1;
    // forkpty gives the child the terminal as its standard input, output and error. Over plain
    // pipes the command would report the missing answers, as the test above shows, and ask
    // nothing.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // The test's own environment may hold the password, and with it set there would be no
        // prompt to answer.
        unsetenv("CALDRIN_ADMIN_PASSWORD");
        execl(exe.c_str(), exe.c_str(), "init", "--home", home.c_str(), nullptr);
        _exit(127);
    }
    Result r;
    // Each prompt is looked for after the previous one: a prompt asked again is answered only
    // once it shows again (the echo switch flushes what was typed before it).
    std::size_t from = 0;
    // Reads until the wanted text shows after position from, and false means that it did not come.
    // What was read stays in r.out, so a failing test can show the whole dialogue.
    auto readFor = [&](const std::string &wanted) {
        std::size_t at;
        while ((at = r.out.find(wanted, from)) == std::string::npos) {
            pollfd p{master, POLLIN, 0};
            // Twenty seconds without output count as a failure, as does an error of poll. The
            // limit applies to each wait, not to the dialogue as a whole.
            if (poll(&p, 1, 20000) <= 0)
                return false;
            char buf[512];
            const ssize_t n = read(master, buf, sizeof buf);
            // On Linux, reading the master side fails with an error, not an end of file, once the
            // child has closed the terminal. Both cases end here.
            if (n <= 0)
                return false;
            r.out.append(buf, size_t(n));
        }
        // The search resumes behind the prompt just found. Without this the second "Senha:" would
        // match the first one still in r.out, and the answer would be sent too early.
        from = at + wanted.size();
        return true;
    };
    for (const auto &[prompt, answer] : dialogue) {
        // A prompt that does not come ends the dialogue, but the child is still drained and waited
        // for below, so the caller gets a status and the text shown so far.
        if (!readFor(prompt))
            break;
        const std::string line = answer + "\n";
        if (write(master, line.data(), line.size()) != ssize_t(line.size()))
            break;
    }
    // The text is searched for and not sent. As the program does not print it, the call keeps
    // reading to the end of the output, and the child is not left blocked on a full terminal.
    readFor("\x04never"); // drain until the child closes the terminal
    // Closing the master hangs up the terminal, which ends a child that is still waiting for an
    // answer. It comes before waitpid, which has no time limit here.
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// One dialogue covers three rounds of the password question: a confirmation that differs, a
// password of 12 characters, and one that is accepted. The exit status 0 shows that the first two
// did not end the command.
TEST(AdminInit, OnATerminalAsksEachAnswerAndThePasswordTwiceWithoutEcho)
{
    const std::vector<std::pair<std::string, std::string>> answers = {
        {"Login:", "oper"}, {"Nome:", "Ana Lima"}, {"Departamento:", "caixa"}};
    // A mismatch and a password the login screen could not take are asked again, not the end.
    TempDir tmp;
    auto dialogue = answers;
    dialogue.push_back({"Senha:", "PW1234"});
    dialogue.push_back({"Confirme a senha:", "PW9999"});
    // The length is refused as soon as the password is typed, so the next prompt is the password
    // again and not its confirmation. Adding a confirmation here would leave the dialogue waiting
    // for a prompt that does not come.
    dialogue.push_back({"Senha:", "LONGADEMAIS1"});
    dialogue.push_back({"Senha:", "PW1234"});
    dialogue.push_back({"Confirme a senha:", "PW1234"});
    Result r = initOnTerminal(tmp.path() / "home", dialogue);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("1 a 10 caracteres"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("não conferem. Digite de novo"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mais de 10 caracteres"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("oper"), std::string::npos) << r.out;   // answers echo as typed
    EXPECT_EQ(r.out.find("PW1234"), std::string::npos) << r.out; // the password never shows
    Sql db(tmp.path() / "home" / "BD" / "Caldrin.db");
    auto rows = db.rows("SELECT Login, Nome, Departamento, Acesso, Senha FROM TbUsu");
    ASSERT_EQ(rows.size(), 1u);
    // The three answers were typed in lower or mixed case and are stored in upper case.
    EXPECT_EQ(rows[0][0], "OPER");
    EXPECT_EQ(rows[0][1], "ANA LIMA");
    EXPECT_EQ(rows[0][2], "CAIXA");
    EXPECT_EQ(rows[0][3], "AVANÇADO");
    EXPECT_TRUE(caldrin::verifySecretHash(rows[0][4], "PW1234"));
}

// Runs init, seed and check with no --home at all. The count at the end is read from the file
// under the folder that the setting names, which shows that the three commands worked on the same
// home.
TEST(AdminHome, WithoutHomeEverySubcommandUsesTheHomeSetting)
{
    TempDir tmp;
    const std::string home = (tmp.path() / "casa").string();
    std::map<std::string, std::string> env = password;
    // The setting is added to a copy of the environment that carries the operator's password,
    // since init needs both.
    env["CALDRIN_HOME"] = home;
    Result init = admin({"init", "--login", "ADMIN", "--name", "N", "--department", "D"}, env);
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_TRUE(fs::is_regular_file(fs::path(home) / "BD" / "Caldrin.db"));
    Result seed = admin({"seed", "--clients", "20", "--records", "30"}, env);
    EXPECT_EQ(seed.status, 0) << seed.err;
    Result check = admin({"check"}, env);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(Sql(fs::path(home) / "BD" / "Caldrin.db").count("Tbl_Clientes"), 20);
}

// Seeds a new home with a fixed seed and then reads the tables through SQL, apart from the
// program. The counts asked for, 3000 and 6000, return below as the number of distinct documents
// and as the sum over the registries.
TEST(AdminSeed, FillsEveryTableWithConsistentDataAndCheckPasses)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    Result seed = admin({"seed", "--home", tmp.path().string(), "--clients", "3000", "--records",
                         "6000", "--seed", "7"});
    ASSERT_EQ(seed.status, 0) << seed.err;
    // The program's own check runs first: if the structure were wrong, the queries below would
    // fail for that reason and not because of the data.
    Result check = admin({"check", "--home", tmp.path().string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    Sql db(tmp.path() / "BD" / "Caldrin.db");
    EXPECT_GT(db.count("tblBancos"), 5);
    EXPECT_EQ(db.count("Tbl_Clientes"), 3000);
    expectCountedAsLogged(db);
    // Every record has its letter row, owed, as the record screens store it.
    EXPECT_EQ(db.count("tbl_Comunicados"), 6000);
    // The join counts the records of a registry that have an owed letter with no period. The
    // number equals the registry's own count, and together with the total of 6000 this leaves one
    // letter for each record.
    for (const char *t : {"tbl_CSF", "tbl_Cheques_Irregulares", "tbl_Falencia", "tbl_Protesto",
                          "tbl_Restricoes", "tbl_Bloqueio"})
        EXPECT_EQ(db.rows(std::string("SELECT count(*) FROM ") + t +
                          " r JOIN tbl_Comunicados c "
                          "ON c.Registro = '" +
                          t +
                          "' AND c.Numero = r.ID WHERE "
                          "c.Data_Comunicado IS NULL AND c.Prazo = 0")[0][0],
                  std::to_string(db.count(t)))
            << t;

    // Every party is a person with a CPF or a company with a CNPJ, punctuated and valid.
    std::set<std::string> documents;
    // Goes through the parties one by one. The kind decides which of the two document columns is
    // filled, and the other one must be empty. The filled one is checked by the test's own digit
    // rules and kept in the set.
    for (const auto &row : db.rows("SELECT PF_PJ, CPF, CGC, Data_Cad FROM Tbl_Clientes")) {
        if (row[0] == "PESSOA FÍSICA") {
            EXPECT_TRUE(validCpf(row[1])) << row[1];
            EXPECT_EQ(row[2], "");
            documents.insert(row[1]);
        } else {
            // Any kind other than the two expected stops the test here, so the else branch cannot
            // take an unknown value for a company.
            ASSERT_EQ(row[0], "PESSOA JURÍDICA");
            EXPECT_TRUE(validCnpj(row[2])) << row[2];
            EXPECT_EQ(row[1], "");
            documents.insert(row[2]);
        }
        EXPECT_TRUE(std::regex_match(row[3], std::regex(R"(\d{4}-\d{2}-\d{2} 00:00:00)")))
            << row[3];
    }
    // A set drops repeats, so 3000 entries for 3000 parties means that no two share a document.
    EXPECT_EQ(documents.size(), 3000u) << "documents repeat";
    EXPECT_GT(db.count("Tbl_Clientes WHERE PF_PJ = 'PESSOA FÍSICA'"), 0);
    EXPECT_GT(db.count("Tbl_Clientes WHERE PF_PJ = 'PESSOA JURÍDICA'"), 0);
    // Some companies hold the alphanumeric kind of CNPJ, and some the numeric one.
    EXPECT_GT(db.count("Tbl_Clientes WHERE CGC GLOB '*[A-Z]*'"), 0);
    EXPECT_GT(
        db.count("Tbl_Clientes WHERE CGC GLOB "
                 "'[0-9][0-9].[0-9][0-9][0-9].[0-9][0-9][0-9]/[0-9][0-9][0-9][0-9]-[0-9][0-9]'"),
        0);

    // Codes: six digits, unique; passwords: argon2id; the pairs printed log in.
    const long long coded = db.count("Tbl_Clientes WHERE \"User\" IS NOT NULL");
    EXPECT_GT(coded, 0);
    EXPECT_LT(coded, 3000);
    EXPECT_EQ(db.scalar("SELECT count(DISTINCT \"User\") FROM Tbl_Clientes"),
              std::to_string(coded));
    // Counts the offenders: a code that is not six characters long, one with something other than
    // a digit in it, or a password that is not a hash. Zero covers all coded clients in one query.
    EXPECT_EQ(db.count("Tbl_Clientes WHERE \"User\" IS NOT NULL AND "
                       "(length(\"User\") <> 6 OR \"User\" GLOB '*[^0-9]*' OR "
                       "Senha NOT LIKE '$argon2id$%')"),
              0);
    std::smatch m;
    std::string out = seed.out;
    int pairs = 0;
    const std::regex pair(R"((\d{6})\s+senha (\d{6}))");
    // Walks through the printed pairs by searching in what is left of the output. The match points
    // into out, so the code and password are used before out is replaced by the suffix.
    while (std::regex_search(out, m, pair)) {
        const std::string hash =
            db.scalar("SELECT Senha FROM Tbl_Clientes WHERE \"User\" = '" + m[1].str() + "'");
        EXPECT_TRUE(caldrin::verifySecretHash(hash, m[2].str())) << m[1];
        // Without a wrong password that fails, a check accepting everything would pass the line
        // above.
        EXPECT_FALSE(caldrin::verifySecretHash(hash, "000000x"));
        ++pairs;
        out = m.suffix();
    }
    // Guards the loop: if the printed form changed, no pair would match and none of the
    // expectations inside would have run.
    EXPECT_GT(pairs, 0) << seed.out;

    // Restriction records: over all six registries, copied from their party.
    long long total = 0;
    for (const auto &t : registries) {
        const long long n = db.count(t);
        EXPECT_GT(n, 0) << t;
        total += n;
        EXPECT_GT(db.count(t + " WHERE Descontinuar = 1"), 0) << t;
        EXPECT_GT(db.count(t + " WHERE Descontinuar = 0"), 0) << t;
        // Counts the records whose document and registration date are those of the client they
        // point to. ifnull is needed because NULL = NULL is not true in SQL, and a person without
        // a CNPJ would drop out of the count.
        EXPECT_EQ(db.count(t + " r JOIN Tbl_Clientes c USING (Codigo_Cliente) WHERE "
                               "ifnull(r.CPF, '') = ifnull(c.CPF, '') AND "
                               "ifnull(r.CGC, '') = ifnull(c.CGC, '') AND r.DtCad = c.Data_Cad "
                               "AND r.Usuario = 'ADMIN'"),
                  n)
            << t;
    }
    EXPECT_EQ(total, 6000);
    for (const char *t : {"tbl_Estatisticas", "tbl_Estatisticas02", "tbl_Estatisticas03"})
        EXPECT_GT(db.count(t), 0) << t;
    // In LIKE an underscore stands for one character of any kind, so this looks at length and
    // punctuation. The digits themselves are not checked here.
    EXPECT_EQ(db.count("tbl_Estatisticas02 WHERE Doc = 'CPF' AND Numero NOT LIKE '___.___.___-__'"),
              0);
}

// Takes up the whole range of codes and then seeds 50 more clients. A draw repeated until it met a
// free code could not end here, so seed has to finish and leave these clients without one.
TEST(AdminSeed, StopsGivingCodesBeforeTheSixDigitCodesRunOut)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    // The recursive query counts from 0 to 999999, and printf pads to six digits, so the codes run
    // from 000000 to 999999, a million rows. They have no document, which is how the queries below
    // tell them from the seeded clients.
    Sql(tmp.path() / "BD" / "Caldrin.db")
        .exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
              "INSERT INTO Tbl_Clientes (\"User\") SELECT printf('%06d', i) FROM n");
    Result seed =
        admin({"seed", "--home", tmp.path().string(), "--clients", "50", "--records", "0"});
    ASSERT_EQ(seed.status, 0) << seed.err;
    Sql db(tmp.path() / "BD" / "Caldrin.db");
    // A million filler rows plus the 50 seeded: the clients are still added, just without a code.
    EXPECT_EQ(db.count("Tbl_Clientes"), 1'000'050);
    EXPECT_EQ(db.count("Tbl_Clientes WHERE CPF IS NOT NULL OR CGC IS NOT NULL"), 50);
    EXPECT_EQ(db.count("Tbl_Clientes WHERE (CPF IS NOT NULL OR CGC IS NOT NULL) AND "
                       "\"User\" IS NOT NULL"),
              0);
}

// Damages a good database in one way at a time and expects a failing status together with the name
// of the damaged part. The last part takes a file that SQLite cannot read at all.
TEST(AdminCheck, FailsOnDamagedStructureOrFile)
{
    struct Case
    {
        // damage is SQL run on the fresh database, and mentions is what the report must name. The
        // report goes to standard output, unlike the messages of refused commands.
        const char *damage;
        const char *mentions;
    };
    // The renamed column has to be reported under its expected name, and the rebuilt table keeps
    // its column names but loses part of the declaration of Banco, so comparing names alone would
    // not find it.
    const Case cases[] = {
        {"DROP TABLE tbl_Bloqueio", "tbl_Bloqueio"},
        {"ALTER TABLE TbUsu DROP COLUMN Acesso", "TbUsu.Acesso"},
        {"ALTER TABLE Tb_MSG RENAME COLUMN LIDA TO LIDO", "Tb_MSG.LIDA"},
        {"CREATE TABLE t2 AS SELECT * FROM tblBancos; DROP TABLE tblBancos; "
         "CREATE TABLE tblBancos (Codigo INTEGER PRIMARY KEY AUTOINCREMENT, Banco TEXT)",
         "tblBancos.Banco"},
        {"DROP TRIGGER TR_tbl_Estatisticas03_Conta", "falta o gatilho TR_tbl_Estatisticas03_Conta"},
    };
    for (const auto &c : cases) {
        // A new home for each case: with the damages piled up in one file, a later case could pass
        // on the report of an earlier one.
        TempDir tmp;
        ASSERT_EQ(initHome(tmp.path()).status, 0);
        Sql(tmp.path() / "BD" / "Caldrin.db").exec(c.damage);
        Result r = admin({"check", "--home", tmp.path().string()});
        EXPECT_NE(r.status, 0) << c.damage;
        EXPECT_NE(r.out.find(c.mentions), std::string::npos) << c.damage << "\n" << r.out;
    }

    TempDir tmp;
    fs::create_directories(tmp.path() / "BD");
    std::ofstream(tmp.path() / "BD" / "Caldrin.db") << "this is not a database file, just text";
    Result r = admin({"check", "--home", tmp.path().string()});
    EXPECT_NE(r.status, 0) << r.out;
}

// First shows that seeded data passes, then adds rows with known faults and expects one line for
// each. The file's bytes are compared around the run, because the command reports and does not
// correct.
TEST(AdminCheck, DocumentsListsStoredNumbersThatAreNotValidAndChangesNothing)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    const std::string home = tmp.path().string();
    ASSERT_EQ(admin({"seed", "--home", home, "--clients", "200", "--records", "300"}).status, 0);
    // Passing here means that the lines found later come from the rows added below and not from
    // the seed.
    Result clean = admin({"check", "--documents", "--home", home});
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
    EXPECT_NE(clean.out.find("Documentos: ok"), std::string::npos) << clean.out;

    const fs::path file = tmp.path() / "BD" / "Caldrin.db";
    {
        // The block closes the connection before the bytes are taken. SQLite moves the write-ahead
        // log into the file when the last connection closes, so the comparison is not disturbed by
        // a later move.
        Sql db(file);
        // Four kinds of number: a last digit 6 where 5 is right, lower-case letters, empty edit
        // masks, and valid digits without punctuation. The third, record 9003, counts as no number
        // at all and must not be listed.
        db.exec("INSERT INTO Tbl_Clientes (Codigo_Cliente, CPF, CGC, Razao_Social) VALUES"
                " (9001, '111.444.777-36', NULL, 'A'), (9002, NULL, '12.abc.345/01de-35', 'B'),"
                " (9003, '   .   .   -  ', '  .   .   /    -  ', 'BLANK'),"
                " (9004, '52998224725', NULL, 'BARE')");
        db.exec(
            "INSERT INTO tbl_CSF (ID, CGC, Descontinuar) VALUES (7001, '00.000.000/0000-00', 0)");
        db.exec("INSERT INTO tbl_Bloqueio (ID, CPF, Descontinuar) VALUES (7002, '1234567890', 0)");
        db.exec("INSERT INTO Tbl_Funcionarios (Codigo_Func, CPF) VALUES (8001, '123.456.7  -  ')");
        db.exec("INSERT INTO Tbl_Empresa (ID, CNPJ) VALUES (5, '12.ABC.345/01DE-34')");
        // Valid numbers whose client codes name another registration, or none.
        db.exec("INSERT INTO tbl_Protesto (ID, Codigo_Cliente, CPF, Descontinuar) VALUES "
                "(7003, 9001, '123.456.789-09', 0), (7004, 99999, '123.456.789-09', 0)");
    }
    const std::string before = slurp(file);
    Result r = admin({"check", "--documents", "--home", home});
    // Exactly 1, the status for faults found in the data; refused options give 2 elsewhere in
    // these tests.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    for (const char *line :
         {"Tbl_Clientes registro 9001 CPF \"111.444.777-36\": dígitos verificadores errados",
          "Tbl_Clientes registro 9002 CGC \"12.abc.345/01de-35\": caracteres inválidos",
          "tbl_CSF registro 7001 CGC \"00.000.000/0000-00\": um só algarismo repetido",
          "tbl_Bloqueio registro 7002 CPF \"1234567890\": fora do formato",
          "Tbl_Funcionarios registro 8001 CPF \"123.456.7  -  \": incompleto",
          "Tbl_Empresa registro 5 CNPJ \"12.ABC.345/01DE-34\": dígitos verificadores errados",
          // Valid, but no search for the masked number finds it.
          "Tbl_Clientes registro 9004 CPF \"52998224725\": fora da forma com pontuação",
          "tbl_Protesto registro 7003 CPF \"123.456.789-09\": Codigo_Cliente 9001 é de outro "
          "cadastro (CPF \"111.444.777-36\"); vale o número",
          "tbl_Protesto registro 7004 CPF \"123.456.789-09\": Codigo_Cliente 99999 não existe; "
          "vale o número",
          "Códigos de cliente: 2 de "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.out.find("9003"), std::string::npos) << r.out;
    // Seven are the rows 9001, 9002, 9004, 7001, 7002, 8001 and 5. The blank one is not counted,
    // and 7003 and 7004 belong to the client codes.
    EXPECT_NE(r.out.find("Documentos: 7 de "), std::string::npos) << r.out;
    EXPECT_EQ(slurp(file), before);
    // Without the option the same file passes: the numbers are no fault of its structure.
    EXPECT_EQ(admin({"check", "--home", home}).status, 0);
}

// The same two expectations hold for all the command lines: a status other than 0 and something on
// standard error. The exact texts are left to the tests of each command.
TEST(AdminCommandLine, BadInputsAreRejectedWithAMessage)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path() / "home").status, 0);
    const std::string home = (tmp.path() / "home").string();
    std::ofstream(tmp.path() / "plain-file") << "x";
    // The numbers cover letters, a sign, trailing text, an empty value and 20 digits, which do not
    // fit in 64 bits. Then come a missing option, an unknown one, one without its value, and homes
    // that are missing, not a home, or a plain file.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"seed", "--home", home, "--clients", "abc", "--records", "1"},
        {"seed", "--home", home, "--clients", "-5", "--records", "1"},
        {"seed", "--home", home, "--clients", "10x", "--records", "1"},
        {"seed", "--home", home, "--clients", "", "--records", "1"},
        {"seed", "--home", home, "--clients", "99999999999999999999", "--records", "1"},
        {"seed", "--home", home, "--clients", "10"},
        {"seed", "--home", home, "--clients", "10", "--records", "1", "--seed", "x"},
        {"seed", "--home", home, "--clients", "10", "--records", "1", "--bogus", "1"},
        {"seed", "--home", home, "--clients"},
        {"seed", "--home", (tmp.path() / "missing").string(), "--clients", "1", "--records", "1"},
        {"check", "--home", (tmp.path() / "missing").string()},
        {"check", "--home", tmp.path().string()}, // a folder, but not a CALDRIN home
        {"check", "--home", (tmp.path() / "plain-file").string()},
        {"init", "--home", (tmp.path() / "plain-file").string(), "--login", "A", "--name", "B",
         "--department", "C"},
    };
    for (const auto &args : cases) {
        std::string shown;
        for (const auto &a : args)
            shown += a + " ";
        // The password is supplied to all of them, so that the last init fails because of its home
        // and not for want of a password.
        Result r = admin(args, password);
        EXPECT_NE(r.status, 0) << shown;
        EXPECT_FALSE(r.err.empty()) << shown;
    }
    // None of the refused seeds wrote anything.
    EXPECT_EQ(Sql(fs::path(home) / "BD" / "Caldrin.db").count("Tbl_Clientes"), 0);
}

// Goes from the defaults through refused values to a change, and ends with the log of changes. The
// refusals come before the first accepted change, so an empty table shows that they stored
// nothing.
TEST(AdminLegal, ShowsAndChangesTheSettingsLoggingEachChangeAndRefusesBadValues)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path() / "home").status, 0);
    const std::string home = (tmp.path() / "home").string();
    Result r = admin({"legal", "--home", home});
    EXPECT_EQ(r.status, 0) << r.err;
    // Nothing is stored yet, as the count of 0 further down shows, so these lines are the
    // defaults: records over five years old are hidden and the period is 0 days.
    EXPECT_EQ(r.out, "Ocultar registros com mais de 5 anos: sim\nPrazo de comunicação (dias): 0\n");

    // The last case pairs a good period with a bad second value. The command must look at both
    // before storing, or the period would be saved by a command that failed.
    for (const auto &bad :
         std::vector<std::vector<std::string>>{{"--prazo", "-1"},
                                               {"--prazo", "dez"},
                                               {"--prazo", "1000"},
                                               {"--ocultar-5-anos", "talvez"},
                                               {"--prazo", "5", "--ocultar-5-anos", "x"}}) {
        std::vector<std::string> args{"legal", "--home", home};
        args.insert(args.end(), bad.begin(), bad.end());
        r = admin(args);
        // 2 is the status for a command line that cannot be taken, apart from the 1 of a command
        // that ran and found or met a failure.
        EXPECT_EQ(r.status, 2) << bad[1];
        EXPECT_FALSE(r.err.empty()) << bad[1];
    }
    // This connection stays open while the command runs in processes of its own; each query sees
    // what they have committed by then.
    Sql db(fs::path(home) / "BD" / "Caldrin.db");
    EXPECT_EQ(db.count("tbl_Parametros_Legais"), 0);

    r = admin({"legal", "--home", home, "--ocultar-5-anos", "nao", "--prazo", "10"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Ocultar registros com mais de 5 anos: não\nPrazo de comunicação (dias): 10\n");
    // The period is 10 already. The log read below holds two entries, both from the call before,
    // so storing the same value again leaves no trace.
    r = admin({"legal", "--home", home, "--prazo", "10"}); // unchanged: nothing logged
    // group_concat joins rows in the order it gets them, and the inner query sorts them by ID.
    // Each entry reads as writer, setting, old value, ">" and new value.
    EXPECT_EQ(db.scalar("SELECT group_concat(Usuario || ' ' || Parametro || ' ' || Anterior || "
                        "'>' || Novo, '|') FROM (SELECT * FROM tbl_Parametros_Legais_Log "
                        "ORDER BY ID)"),
              "caldrin-admin Ocultar registros com mais de 5 anos Sim>Não|"
              "caldrin-admin Prazo de comunicação (dias) 0>10");
    EXPECT_EQ(admin({"check", "--home", home}).status, 0);
}

// Places records one day to either side of the limit, computed from today, so that the test holds
// on whatever day it runs. The listing must name the older ones and give a count for each
// registry, zeros included.
TEST(AdminLegal, ListsByRegistryTheRecordsTheFiveYearRuleHidesToday)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path() / "home").status, 0);
    const std::string home = (tmp.path() / "home").string();
    Sql db(fs::path(home) / "BD" / "Caldrin.db");
    using caldrin::legal::addDays;
    using caldrin::legal::addYears;
    // The limit comes from the same date functions the program uses, so a leap day is treated
    // alike on both sides.
    const caldrin::DateTime fiveYearsAgo = addYears(caldrin::legal::localToday(), -5);
    // hidden is one day older than five years and shown one day younger. The day of the limit
    // itself is not tried.
    const std::string hidden = addDays(fiveYearsAgo, -1).toIso(),
                      shown = addDays(fiveYearsAgo, 1).toIso();
    // Three rows: one to be listed, one too recent, and one old enough but discontinued. The count
    // of 1 below shows that the discontinued one is not reported as hidden.
    db.rows("INSERT INTO tbl_CSF (CPF, Data_Debito, Descontinuar) VALUES ('111.111.111-11', '" +
            hidden + "', 0), ('222.222.222-22', '" + shown + "', 0), ('333.333.333-33', '" +
            hidden + "', 1)");
    // No date of its own is given here, only the registration date. The record is still found
    // hidden, and its line says since when instead of naming a debit.
    db.rows("INSERT INTO tbl_Protesto (CGC, DtCad, Descontinuar) VALUES "
            "('12.345.678/0001-90', '" +
            hidden + "', 0)");
    Result r = admin({"legal-hidden", "--home", home});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string out = r.out;
    EXPECT_NE(out.find("Cheques sem Fundo (tbl_CSF): 1\n  ID 1  111.111.111-11  débito " +
                       addDays(fiveYearsAgo, -1).toFullDate() + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Protestos (tbl_Protesto): 1\n  ID 1  12.345.678/0001-90  desde "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Cheques Irregulares (tbl_Cheques_Irregulares): 0\n"), std::string::npos);
    // One in each of the two registries that hold old records; the others add 0.
    EXPECT_NE(out.find("Total: 2\n"), std::string::npos) << out;

    ASSERT_EQ(admin({"legal", "--home", home, "--ocultar-5-anos", "nao"}).status, 0);
    r = admin({"legal-hidden", "--home", home});
    EXPECT_EQ(r.status, 0);
    // With the rule switched off the command says so and still succeeds, even though the same old
    // records are in the database.
    EXPECT_NE(r.out.find("nenhum registro é ocultado"), std::string::npos) << r.out;
}

// ---- files private to the desk, recognised before writing, read-only checks

namespace {

// The mask keeps the permission bits with set-user, set-group and sticky, and drops the file type.
// A path that cannot be read gives 0, which matches none of the modes expected below, so a missing
// file fails the comparison.
unsigned modeOf(const fs::path &p)
{
    struct stat st
    {
    };
    if (stat(p.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

} // namespace

namespace {

/// Every row of every table but Tb_MSG, and Tb_MSG without LIDA, as one text.
/// Every row of every table, except the tables named in `skip`.
std::string dumpRows(const Sql &db, const std::set<std::string> &skip = {})
{
    // The text is made to be compared with another of its kind and not to be parsed. Tables go by
    // name and rows by their first column, so two databases with the same rows give the same text.
    std::string out;
    // Names starting with sqlite are SQLite's own, such as the table of auto-numbers. Their
    // contents are no rows of the desk.
    for (const auto &t : db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                 "NOT LIKE 'sqlite%' ORDER BY name")) {
        if (skip.count(t[0]))
            continue;
        // LIDA is left out because the upgrade test removes that column and has it added again.
        // With SELECT * the two texts would differ by the column that the upgrade is meant to add.
        const std::string select = t[0] == "Tb_MSG"
                                       ? "SELECT ID, DE, PARA, ASSUNTO, MSG, DATA FROM Tb_MSG"
                                       : "SELECT * FROM \"" + t[0] + "\"";
        const auto rows = db.rows(select + " ORDER BY 1");
        out += t[0] + ":";
        for (const auto &row : rows) {
            for (const auto &cell : row)
                out += cell + ",";
            out += ";";
        }
        out += "\n";
    }
    return out;
}

} // namespace

// Sets the usual umask, runs init as a child that inherits it, and reads the modes from the file
// system. A program that left the modes to the umask would fail here.
TEST(AdminInit, MakesEveryFolderAndDatabaseFilePrivateToTheDeskGroup)
{
    TempDir tmp;
    const mode_t old = umask(022); // the usual umask, which would leave 755/644
    const fs::path home = tmp.path() / "caldrin";
    const Result r = initHome(home);
    // Put back before the assertion, which may leave the test: the umask belongs to the process,
    // and the tests after this one would otherwise run with it.
    umask(old);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const fs::path &folder :
         {home, home / "BD", home / "Medias", home / "Backup", home / "Logs"})
        EXPECT_EQ(modeOf(folder), 0770u) << folder;
    EXPECT_EQ(modeOf(home / "Medias" / "CALDRIN.wmv"), 0660u);
    // The -wal and -shm files SQLite makes while the file is open take the database's mode.
    const fs::path db = home / "BD" / "Caldrin.db";
    // Kept open on purpose until the modes are read. SQLite removes the -wal and -shm files when
    // the last connection closes, and the query after this makes it open the file in earnest.
    Sql open(db);
    EXPECT_EQ(open.count("TbUsu"), 1);
    for (const char *suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(modeOf(db.string() + suffix), 0660u) << suffix;
    // The check warns about files that other accounts can read, so with these modes the word must
    // be absent.
    EXPECT_EQ(admin({"check", "--home", home.string()}).out.find("Aviso"), std::string::npos);
}

// Two runs of the check: one with file and folders left open to other accounts, one with a single
// report left readable in a private home. Both must succeed with a warning, and the database and
// its folder must be unchanged at the end.
TEST(AdminCheck, AHealthyDatabaseReadOnlyForTheUserPassesAndAWorldReadableOneIsWarned)
{
    TempDir tmp;
    const fs::path home = tmp.path() / "caldrin";
    ASSERT_EQ(initHome(home).status, 0);
    const fs::path db = home / "BD" / "Caldrin.db";
    // As an older init left it: folders 755, the file 644, readable by every account, and
    // not writable by the account that checks (nor its folder, so no -shm can be made).
    fs::permissions(tmp.path(), fs::perms(0755));
    fs::permissions(home, fs::perms(0755));
    // Root is not held back by permission bits, so for root the owner's write bit may stay and the
    // command runs as another account. For an ordinary user the write bits have to go, or the
    // folder would not be read-only for the one who checks.
    fs::permissions(home / "BD", fs::perms(geteuid() == 0 ? 0755 : 0555));
    fs::permissions(db, fs::perms(0644 & (geteuid() == 0 ? 0777 : 0444)));
    const auto before = slurp(db);
    // The names in the database folder, compared at the end with a second call. A -wal or -shm
    // file left by a check that should only read would show up as an additional name.
    auto listing = [&] {
        std::set<std::string> names;
        for (const auto &e : fs::directory_iterator(home / "BD"))
            names.insert(e.path().filename().string());
        return names;
    };
    const auto filesBefore = listing();
    const Result r = admin({"check", "--home", home.string()}, {}, true);
    // Opened again right after the run and before the expectations, so that the rest of the test
    // can work in the folder and the temporary home can be removed.
    fs::permissions(home / "BD", fs::perms(0770));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Integridade: ok"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Estrutura: ok"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Aviso: qualquer conta deste computador pode ler o banco de dados"),
              std::string::npos)
        << r.out;
    // The warning gives path and mode, so the user can see which file is meant.
    EXPECT_NE(r.out.find(db.string() + " (0644)"), std::string::npos) << r.out;
    // The folders an older init left open are named too, and, once the folders are private,
    // a report left readable.
    EXPECT_NE(r.out.find((home / "BD").string() + " (0755)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(home.string() + " (0755)"), std::string::npos) << r.out;
    // From here on the folders and the database are private, and the report is what remains
    // readable. The warning changes from the one about the database to the one about files of the
    // home.
    fs::permissions(home, fs::perms(0770));
    fs::permissions(db, fs::perms(0660));
    fs::create_directories(home / "Relatorios");
    fs::permissions(home / "Relatorios", fs::perms(0770));
    std::ofstream(home / "Relatorios" / "Consulta.pdf") << "%PDF";
    fs::permissions(home / "Relatorios" / "Consulta.pdf", fs::perms(0644));
    const Result warned = admin({"check", "--home", home.string()});
    EXPECT_EQ(warned.status, 0) << warned.out << warned.err;
    EXPECT_NE(warned.out.find("Aviso: qualquer conta deste computador pode ler estes arquivos da "
                              "pasta do CALDRIN"),
              std::string::npos)
        << warned.out;
    EXPECT_NE(warned.out.find((home / "Relatorios" / "Consulta.pdf").string() + " (0644)"),
              std::string::npos)
        << warned.out;
    // No folder has the mode 755 any more, so a report that still named one would be looking at
    // stale modes.
    EXPECT_EQ(warned.out.find("(0755)"), std::string::npos) << warned.out;
    EXPECT_EQ(slurp(db), before);
    EXPECT_EQ(listing(), filesBefore);
}

// Places a file that is not a desk's database where one is expected and runs a writing and a
// reading command on it. Both must refuse with the same message, and the file must keep its bytes.
TEST(AdminFiles, AnEmptyOrForeignFileIsRecognisedBeforeAnythingWritesToIt)
{
    struct Case
    {
        const char *what;
        std::function<void(const fs::path &)> make;
    };
    const Case cases[] = {
        {"empty file", [](const fs::path &p) { std::ofstream(p, std::ios::binary); }},
        {"another program's SQLite file",
         [](const fs::path &p) {
             // Made with the SQLite library directly, so that the file holds one foreign table and
             // nothing of the program's own schema.
             sqlite3 *db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db,
                          "CREATE TABLE notas (id INTEGER, texto TEXT); "
                          "INSERT INTO notas VALUES (1, 'x')",
                          nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        fs::create_directories(tmp.path() / "BD");
        const fs::path db = tmp.path() / "BD" / "Caldrin.db";
        c.make(db);
        const std::string before = slurp(db);
        // seed would write and check would only read. They run one after the other on the same
        // file, so the second also meets whatever the first may have done to it.
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{"seed", "--clients", "2", "--records", "2"},
              std::vector<std::string>{"check"}}) {
            std::vector<std::string> full = args;
            full.insert(full.end(), {"--home", tmp.path().string()});
            const Result r = admin(full);
            EXPECT_EQ(r.status, 1) << args[0];
            EXPECT_NE(r.err.find("não é um banco de dados do CALDRIN"), std::string::npos) << r.err;
            // The text of a failed query would mean that the command had gone ahead and stumbled
            // over a missing table instead of recognising the file beforehand.
            EXPECT_EQ(r.err.find("SELECT"), std::string::npos) << r.err;
            EXPECT_EQ(slurp(db), before) << args[0];
            // A -wal file would show that the database had been opened for writing, even with the
            // main file's bytes unchanged.
            EXPECT_FALSE(fs::exists(db.string() + "-wal")) << args[0];
        }
    }
}

// Takes the highest seed that the message names and then values beyond it, so the stated limit and
// the enforced one cannot drift apart.
TEST(AdminSeed, TheSeedRangeItStatesIsTheRangeItTakes)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    const std::string home = tmp.path().string();
    const Result top = admin({"seed", "--home", home, "--clients", "1", "--records", "1", "--seed",
                              "4611686018427387904"});
    EXPECT_EQ(top.status, 0) << top.err;
    EXPECT_NE(top.out.find("Semente 4611686018427387904"), std::string::npos) << top.out;
    // The first is one past the limit, the second is 2 to the 63rd and no longer fits a signed
    // 64-bit number, the third fits no 64-bit number. An overflow must be refused like the others
    // and not wrap into the range.
    for (const char *beyond :
         {"4611686018427387905", "9223372036854775808", "99999999999999999999999"}) {
        const Result r =
            admin({"seed", "--home", home, "--clients", "1", "--records", "1", "--seed", beyond});
        EXPECT_EQ(r.status, 2) << beyond;
        EXPECT_NE(r.err.find("use um inteiro de 0 a 4611686018427387904"), std::string::npos)
            << r.err;
    }
}

// Two desks are needed: a code logged at the first must verify there and fail at the second, even
// with the same logged row. The second half repeats the answers with the database read-only and
// then unreadable.
TEST(AdminVerify, InitMakesTheDeskKeyAndVerifyAnswersForAFreshCodeOnly)
{
    TempDir a, b;
    ASSERT_EQ(initHome(a.path() / "home").status, 0);
    ASSERT_EQ(initHome(b.path() / "home").status, 0);
    const fs::path dbA = a.path() / "home" / "BD" / "Caldrin.db";
    const fs::path dbB = b.path() / "home" / "BD" / "Caldrin.db";
    // hex gives two characters for each byte, so the 64 expected below mean a key of 32 bytes.
    const std::string keyA = Sql(dbA).scalar("SELECT hex(Chave) FROM Tbl_ChaveBalcao");
    EXPECT_EQ(keyA.size(), 64u);
    EXPECT_NE(keyA, Sql(dbB).scalar("SELECT hex(Chave) FROM Tbl_ChaveBalcao"));
    EXPECT_EQ(Sql(dbA).count("Tbl_ChaveBalcao"), 1);

    caldrin::ReportFacts f;
    f.kind = "CONSULTA";
    f.statistic = 3;
    f.made = caldrin::DateTime{2026, 12, 20, 9, 15, 0};
    f.operatorLogin = "ADMIN";
    f.client = "LOJA ALFA LTDA";
    f.party = "JOSÉ DA SILVA";
    f.doc = "CPF";
    f.number = "123.456.789-09";
    f.consulted = caldrin::DateTime{2026, 12, 20, 9, 14, 30};
    // A digest in the form of 64 hexadecimal characters; the test does not compute one from a
    // document.
    f.digest = std::string(64, 'c');
    // The lambda limits the life of the connection: it is closed before the command opens the same
    // file from another process.
    const std::string code = [&] {
        auto db = caldrin::openSqlite(dbA.string());
        return caldrin::logReport(*db, f).code;
    }();
    const std::string home = (a.path() / "home").string();

    Result ok = admin({"verify", code, "--home", home});
    EXPECT_EQ(ok.status, 0) << ok.err;
    for (const char *line : {"Código de autenticidade confere.", "Data: 20/12/2026",
                             "Hora: 09:14:30", "Cliente: LOJA ALFA LTDA",
                             "Consultado: JOSÉ DA SILVA", "CPF: 123.456.789-09", "Operador: ADMIN"})
        EXPECT_NE(ok.out.find(line), std::string::npos) << line << "\n" << ok.out;

    // Typed in lower case and in its groups as separate words.
    std::vector<std::string> args{"verify", "--home", home};
    std::string lower;
    for (char c : code)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    // A code is groups of four with a dash between them, so each group starts five characters
    // after the last. The starts 0, 5, 10, 15 and 20 give five words, and the dashes are skipped.
    for (std::size_t i = 0; i < lower.size(); i += 5)
        args.push_back(lower.substr(i, 4));
    EXPECT_EQ(admin(args).status, 0);

    std::string changed = code;
    // The replacement is a letter that a code may contain, so the changed code still has the right
    // form and has to be refused for what it says.
    changed[0] = changed[0] == 'A' ? 'B' : 'A';
    Result bad = admin({"verify", changed, "--home", home});
    EXPECT_EQ(bad.status, 1);
    // The answer "does not match" is a result, not a failure of the command: it goes to standard
    // output with status 1.
    EXPECT_EQ(bad.out, "Código de autenticidade não confere.\n");

    // The same logged row in the other desk's database: its key does not sign it.
    Sql(dbB).exec("ATTACH '" + dbA.string() +
                  "' AS a; INSERT INTO Tbl_Relatorios SELECT * FROM a.Tbl_Relatorios; DETACH a;");
    EXPECT_EQ(admin({"verify", code, "--home", (b.path() / "home").string()}).status, 1);

    // Without a code there is nothing to verify, which is an error of the command line and gives
    // 2.
    EXPECT_EQ(admin({"verify", "--home", home}).status, 2);

    // verify and legal-hidden only read: a database this account may not write will do (as
    // "nobody", the file and its folder read-only). The three answers keep their statuses.
    const fs::path bd = dbA.parent_path();
    // Moves what is still in the write-ahead log into the main file and empties the log. The
    // read-only runs below cannot create the files that SQLite needs beside the database to read a
    // log.
    Sql(dbA).exec("PRAGMA wal_checkpoint(TRUNCATE)");
    fs::permissions(a.path(), fs::perms(0755));
    fs::permissions(a.path() / "home", fs::perms(0755));
    fs::permissions(bd, fs::perms(0555));
    fs::permissions(dbA, fs::perms(0444));
    const Result readOnly = admin({"verify", code, "--home", home}, {}, true);
    const Result readOnlyBad = admin({"verify", changed, "--home", home}, {}, true);
    const Result hidden = admin({"legal-hidden", "--home", home}, {}, true);
    // The modes are put back before the expectations and before the file is replaced further down,
    // which needs a writable folder.
    fs::permissions(bd, fs::perms(0770));
    fs::permissions(dbA, fs::perms(0660));
    EXPECT_EQ(readOnly.status, 0) << readOnly.err;
    EXPECT_NE(readOnly.out.find("Código de autenticidade confere."), std::string::npos)
        << readOnly.out;
    EXPECT_EQ(readOnlyBad.status, 1) << readOnlyBad.err;
    EXPECT_EQ(hidden.status, 0) << hidden.err;
    EXPECT_NE(hidden.out.find("Registros ocultados hoje"), std::string::npos) << hidden.out;
    // A database that cannot be read at all: 2, not "não confere".
    fs::remove(dbA);
    std::ofstream(dbA) << "not a database";
    // The statuses keep two answers apart: 1 says that the code is wrong, 2 that no answer could
    // be given. Text in place of the database must not make a good document look forged.
    const Result unreadable = admin({"verify", code, "--home", home});
    EXPECT_EQ(unreadable.status, 2) << unreadable.out;
    EXPECT_EQ(unreadable.out.find("não confere"), std::string::npos) << unreadable.out;
    EXPECT_NE(unreadable.err, "");
}

// Builds a database from the old schema, fills it, and compares a text of all its rows from before
// the upgrade with one from after it. Tables made by the upgrade are left out of the second text
// and checked one by one, and a second upgrade must find nothing to do.
TEST(AdminUpgrade, BringsADatabaseOfThePreviousSchemaToTheCurrentOneKeepingEveryRow)
{
    TempDir tmp;
    const fs::path file = tmp.path() / "BD" / "Caldrin.db";
    fs::create_directories(file.parent_path());
    {
        // The database as the program made it before the schema had a version, and one
        // column short (made before it was added), holding a little of everything.
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
        Sql db(file);
        // The old schema is kept as SQL in the source tree, so this database does not depend on
        // what init creates today.
        db.exec(slurp(fs::path(std::getenv("CALDRIN_SOURCE_DIR")) / "tests/tools/schema_v0.sql"));
        // The log gets two entries by one operator on one day, one by another the next day, and
        // one with no operator. LIDA is dropped last, after a message was stored with it, to give
        // the table that is one column short.
        db.exec("INSERT INTO TbUsu (Login, Nome, Senha) VALUES ('ADMIN', 'MARIA', 'x');"
                "INSERT INTO Tbl_Clientes (Razao_Social, CPF, \"User\") VALUES "
                "('JOSÉ', '123.456.789-09', '123456');"
                "INSERT INTO tbl_CSF (CPF, Conta, Qtd, Descontinuar) VALUES "
                "('123.456.789-09', '1-1', 2, 1), ('123.456.789-09', '2-2', 1, 0);"
                "INSERT INTO tbl_Estatisticas03 (Data, Codigo, H_In, Usuario) VALUES "
                "('2026-12-20 00:00:00', '123456', '1899-12-30 10:00:00', 'ADMIN'), "
                "('2026-12-20 00:00:00', '123456', '1899-12-30 10:05:00', 'ADMIN'), "
                "('2026-12-21 00:00:00', '123456', '1899-12-30 11:00:00', 'JOAO'), "
                "('2026-12-21 00:00:00', '123456', '1899-12-30 11:00:00', NULL);"
                "INSERT INTO Tb_MSG (DE, PARA, ASSUNTO, MSG, LIDA) VALUES "
                "('ADMIN', 'JOAO', 'OI', 'texto', 1);"
                "ALTER TABLE Tb_MSG DROP COLUMN LIDA;");
        EXPECT_EQ(db.scalar("PRAGMA user_version"), "0");
    }
    // Taken before the check and the upgrade run, and reused at the end: both later texts are
    // compared with this one.
    const std::string before = dumpRows(Sql(file));
    // The old schema does not have these tables. They are skipped in the later texts because the
    // first one could not contain them.
    const std::set<std::string> upgradeMade = {"Tbl_Relatorios",        "Tbl_ChaveBalcao",
                                               "tbl_Parametros_Legais", "tbl_Parametros_Legais_Log",
                                               "tbl_Comunicados",       "tbl_Consultas_Servidor",
                                               "Tbl_Auditoria",         "Tbl_Auditoria_Topo",
                                               "Tbl_ChaveBackup",       "tbl_Estatisticas03_Dia"};

    Result check = admin({"check", "--home", tmp.path().string()});
    EXPECT_EQ(check.status, 1);
    const std::string version = std::to_string(caldrin::schemaVersion());
    // check reports the old version together with the command that helps, and changes nothing; the
    // upgrade below still starts from version 0.
    EXPECT_NE(check.out.find("versão 0, mais antiga que a versão " + version), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("rode \"caldrin-admin upgrade\""), std::string::npos) << check.out;

    Result up = admin({"upgrade", "--home", tmp.path().string()});
    ASSERT_EQ(up.status, 0) << up.out << up.err;
    EXPECT_NE(up.out.find("Versão do esquema: 0 -> " + version), std::string::npos) << up.out;
    EXPECT_NE(up.out.find("índice IX_tbl_CSF_CPF"), std::string::npos) << up.out;
    EXPECT_NE(up.out.find("coluna Tb_MSG.LIDA"), std::string::npos) << up.out;
    EXPECT_NE(up.out.find("gatilho TR_tbl_Estatisticas03_Conta"), std::string::npos) << up.out;
    {
        Sql db(file);
        // The log counted per operator and day in the upgrade's transaction.
        expectCountedAsLogged(db);
        // Four log entries give two counted rows: one operator's two entries fall on one day and
        // count together, the other has one, and the entry without an operator is not counted.
        EXPECT_EQ(db.rows(kCountedPerDay).size(), 2u);
        // The tables the upgrade made: the document log, empty, and the desk key its step made;
        // the legal settings, their log and the letters, empty.
        EXPECT_EQ(dumpRows(db, upgradeMade), before);
        EXPECT_EQ(db.count("Tbl_Relatorios"), 0);
        for (const char *t :
             {"tbl_Parametros_Legais", "tbl_Parametros_Legais_Log", "tbl_Comunicados",
              "Tbl_Auditoria", "Tbl_Auditoria_Topo", "Tbl_ChaveBackup"})
            EXPECT_EQ(db.count(t), 0) << t;
        // One key of 32 bytes: the query gives the number of rows and the key's length in one
        // text.
        EXPECT_EQ(db.scalar("SELECT count(*) || ' ' || length(Chave) FROM Tbl_ChaveBalcao"),
                  "1 32");
        EXPECT_EQ(db.scalar("PRAGMA user_version"), version);
        // The message was stored as read, but its column was dropped before the upgrade, so the
        // added column can hold nothing but its default.
        EXPECT_EQ(db.scalar("SELECT LIDA FROM Tb_MSG"), "0"); // the column's default
        // The lookups now go through the indexes.
        std::string plan;
        // SQLite's query plan has its description in the last column. Finding the index there
        // shows that the lookup uses it, which its presence in the schema alone would not.
        for (const auto &row : db.rows("EXPLAIN QUERY PLAN SELECT * FROM tbl_CSF WHERE CPF = '1' "
                                       "AND Descontinuar = 0"))
            plan += row.back() + ";";
        EXPECT_NE(plan.find("IX_tbl_CSF_CPF"), std::string::npos) << plan;
    }
    check = admin({"check", "--home", tmp.path().string()});
    EXPECT_EQ(check.status, 0) << check.out;

    // Twice: nothing more to do, nothing changed.
    up = admin({"upgrade", "--home", tmp.path().string()});
    // The second run must succeed as well, so that calling upgrade without knowing the version
    // does no harm. The single desk key shows that its step was not repeated, which would have
    // made codes already printed fail.
    ASSERT_EQ(up.status, 0) << up.out << up.err;
    EXPECT_NE(up.out.find("(já era a atual)"), std::string::npos) << up.out;
    EXPECT_NE(up.out.find("nada a acrescentar"), std::string::npos) << up.out;
    EXPECT_EQ(dumpRows(Sql(file), upgradeMade), before);
    EXPECT_EQ(Sql(file).count("Tbl_ChaveBalcao"), 1) << "the desk key is made once";
}

// Five numbers, each with its own fate: two can be rewritten with punctuation, two must stay and
// be named, and one has the right form already.
TEST(AdminUpgrade, NumbersStoredInAnotherFormAreMaskedAndTheRestNamed)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    const std::string home = tmp.path().string();
    const fs::path file = tmp.path() / "BD" / "Caldrin.db";
    // Client 1 has the same CPF as client 2 once it is masked, so it must stay as it is. Client 3
    // and the protest hold complete numbers in another form, and client 4 has four digits, which
    // make no CPF.
    Sql(file).exec(
        "INSERT INTO Tbl_Clientes (Codigo_Cliente, CPF, CGC, Razao_Social) VALUES"
        " (1, '52998224725', NULL, 'A'), (2, '529.982.247-25', NULL, 'B'),"
        " (3, NULL, '11222333000181', 'C'), (4, '1234', NULL, 'D');"
        "INSERT INTO tbl_Protesto (ID, CPF, Descontinuar) VALUES (1, '123 456 789 09', 0);");
    Result up = admin({"upgrade", "--home", home});
    ASSERT_EQ(up.status, 0) << up.out << up.err;
    EXPECT_NE(up.out.find("CPF e CNPJ: 2 regravados na forma com pontuação"), std::string::npos)
        << up.out;
    for (const char *line :
         {"CPF e CNPJ: 2 deixados como estavam",
          "Tbl_Clientes registro 1 CPF \"52998224725\": outro cliente já tem o CPF "
          "529.982.247-25",
          "Tbl_Clientes registro 4 CPF \"1234\": não contém um CPF inteiro"})
        EXPECT_NE(up.out.find(line), std::string::npos) << line << "\n" << up.out;
    Sql db(file);
    EXPECT_EQ(db.scalar("SELECT CGC FROM Tbl_Clientes WHERE Codigo_Cliente = 3"),
              "11.222.333/0001-81");
    EXPECT_EQ(db.scalar("SELECT CPF FROM tbl_Protesto"), "123.456.789-09");
    // Left in its old form: rewriting it would have given two clients one number, which the unique
    // index does not take.
    EXPECT_EQ(db.scalar("SELECT CPF FROM Tbl_Clientes WHERE Codigo_Cliente = 1"), "52998224725");
    // What is left, check --documents still lists.
    Result check = admin({"check", "--documents", "--home", home});
    // The check agrees with the upgrade: the number left behind is listed, and the one that was
    // rewritten no longer is.
    EXPECT_NE(check.out.find("registro 1 CPF \"52998224725\""), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("registro 3 CGC"), std::string::npos) << check.out;
}

// Marks a good database as one version ahead of the program and drops an index. The missing index
// serves as a probe, since an upgrade that did anything would have made it again.
TEST(AdminUpgrade, ADatabaseNewerThanTheProgramIsRefusedAndLeftAlone)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    const fs::path file = tmp.path() / "BD" / "Caldrin.db";
    const std::string newer = std::to_string(caldrin::schemaVersion() + 1);
    Sql(file).exec("PRAGMA user_version = " + newer + "; DROP INDEX IX_Tbl_Clientes_CPF");
    Result up = admin({"upgrade", "--home", tmp.path().string()});
    EXPECT_EQ(up.status, 1);
    EXPECT_NE(up.err.find("versão " + newer + ", mais nova que a versão " +
                          std::to_string(caldrin::schemaVersion())),
              std::string::npos)
        << up.err;
    Sql db(file);
    EXPECT_EQ(db.scalar("PRAGMA user_version"), newer);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'IX_Tbl_Clientes_CPF'"),
              "0");
    // The check still reads such a database and reports both the version and the missing index,
    // where the upgrade stops at the version.
    Result check = admin({"check", "--home", tmp.path().string()});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find("mais nova"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("falta o índice IX_Tbl_Clientes_CPF"), std::string::npos) << check.out;
}

namespace {

// The registries' rows a consultation of `cpf` shows: the same filter the screen sets.
std::string consulted(caldrin::TModuloDados &dm, const std::string &cpf)
{
    // The texts are compared between two data modules, one on the file and one on the server.
    // Table and field order are fixed by the code, so a difference comes from the rows or from how
    // an engine's values are shown.
    std::string out;
    for (caldrin::Table *t : {&dm.TbCadChequesIrregulares, &dm.TbCadCSF, &dm.TbCadFalCon,
                              &dm.TbCadProtesto, &dm.TbCadRestCom, &dm.TbCadTelBloqueio}) {
        t->setFilter("CPF='" + cpf + "'and Descontinuar='False'");
        t->setFiltered(true);
        t->open();
        for (int i = 0; i < t->recordCount(); ++i) {
            out += t->name() + ":";
            for (const auto &f : t->fields())
                out += t->rowText(i, f.name()) + ";";
            out += "\n";
        }
        // The table is closed but its filter stays set, so a caller that goes on to use it in
        // another way has to switch the filter off first.
        t->close();
    }
    return out;
}

} // namespace

// Starts with a refusal that must leave no folder, then makes a home whose data lives on the
// server, and ends by damaging that database and trying to initialise it again.
TEST_F(AdminServer, InitOnAnEmptyServerDatabaseWritesTheSettingAndCheckPasses)
{
    ServerDatabase server;
    TempDir tmp;
    const fs::path home = tmp.path() / "caldrin";
    // A password in the connection string would end up in the setting: refused, nothing made.
    Result withPassword =
        admin({"init", "--home", home.string(), "--login", "ADMIN", "--name", "N", "--department",
               "TI", "--server", server.conninfo() + " password=x"},
              password);
    EXPECT_EQ(withPassword.status, 1);
    EXPECT_NE(withPassword.err.find("não pode conter a senha"), std::string::npos)
        << withPassword.err;
    // The check for a password comes before anything is created, so the home's folder itself must
    // be missing.
    EXPECT_FALSE(fs::exists(home));

    Result r = admin({"init", "--home", home.string(), "--login", "ADMIN", "--name", "Maria Souza",
                      "--department", "TI", "--server", server.conninfo()},
                     password);
    ASSERT_EQ(r.status, 0) << r.err;
    // A home on a server has no SQLite file. What it has is the setting with the connection, and
    // it leads the later commands to the server.
    EXPECT_FALSE(fs::exists(home / "BD" / "Caldrin.db"));
    EXPECT_NE(slurp(home / "BD" / "conexao.conf").find(server.conninfo()), std::string::npos);
    const auto users = server.rows("SELECT \"Login\", \"Acesso\", \"Senha\" FROM \"TbUsu\"");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0][0], "ADMIN");
    EXPECT_EQ(users[0][1], "AVANÇADO");
    EXPECT_TRUE(caldrin::verifySecretHash(users[0][2], "SEGREDO1"));

    Result check = admin({"check", "--home", home.string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("Integridade: ok"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("Estrutura: ok"), std::string::npos) << check.out;

    // A damaged structure fails the check; a second init is refused.
    caldrin::PostgresEngine::connect(server.conninfo())
        ->execute("ALTER TABLE \"tbl_CSF\" DROP COLUMN \"Qtd\"; DROP TRIGGER "
                  "\"TR_tbl_Estatisticas03_Muda\" ON \"tbl_Estatisticas03\"");
    // The column and the trigger were dropped in one go. Both must be named, so the check does not
    // stop at the first difference.
    Result damaged = admin({"check", "--home", home.string()});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.out.find("falta a coluna tbl_CSF.Qtd"), std::string::npos) << damaged.out;
    EXPECT_NE(damaged.out.find("falta o gatilho TR_tbl_Estatisticas03_Muda"), std::string::npos)
        << damaged.out;
    // Without the setting the home no longer says that it is in use, so the refusal that follows
    // has to come from the tables found on the server.
    fs::remove(home / "BD" / "conexao.conf");
    Result again = admin({"init", "--home", home.string(), "--login", "OUTRO", "--name", "N",
                          "--department", "TI", "--server", server.conninfo()},
                         password);
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("já tem as tabelas"), std::string::npos) << again.err;
}

// Copies a seeded file to an empty server and compares the two from several sides: row counts, the
// numbers of the records, the per-day counts, the indexes, and the rows that a consultation shows.
TEST_F(AdminServer, CopyMovesASeededHomeRowForRowAndTheConsultationShowsTheSameRows)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    Result seed = admin({"seed", "--home", tmp.path().string(), "--clients", "300", "--records",
                         "900", "--seed", "7"});
    ASSERT_EQ(seed.status, 0) << seed.err;
    const fs::path file = tmp.path() / "BD" / "Caldrin.db";
    // Taken before the copy, and compared before this test opens the file itself, so a difference
    // could only come from the command.
    const std::string before = slurp(file);
    ServerDatabase server;

    Result copy = admin({"copy", "--home", tmp.path().string(), "--to", server.conninfo()});
    ASSERT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(slurp(file), before); // the file is left as it was
    Sql sql(file);
    for (const char *table :
         {"TbUsu", "Tbl_Clientes", "tbl_CSF", "tbl_Bloqueio", "tblBancos", "tbl_Estatisticas02"}) {
        // The count in the file is used twice: in the line that the command prints and against the
        // server's own table, so a wrong report and a lost row are told apart.
        const std::string n = sql.rows(std::string("SELECT count(*) FROM \"") + table + "\"")[0][0];
        EXPECT_NE(copy.out.find(std::string("  ") + table + ": " + n + " registros"),
                  std::string::npos)
            << table << "\n"
            << copy.out;
        EXPECT_EQ(server.rows(std::string("SELECT count(*) FROM \"") + table + "\"")[0][0], n);
    }
    // Auto-numbers kept: the same rows under the same numbers.
    const auto fileRows = sql.rows("SELECT ID || '/' || COALESCE(CPF, '') || '/' || Descontinuar "
                                   "FROM tbl_CSF ORDER BY ID");
    const auto serverRows = server.rows("SELECT \"ID\" || '/' || COALESCE(\"CPF\", '') || '/' || "
                                        "CASE WHEN \"Descontinuar\" THEN 1 ELSE 0 END FROM "
                                        "\"tbl_CSF\" ORDER BY \"ID\"");
    EXPECT_EQ(serverRows, fileRows);

    // The per-day counts came over with the log, and the triggers, made after the rows, did
    // not count it a second time.
    expectCountedAsLogged(server);
    // A trigger at work during the copy would have added to the counts already copied, or made
    // rows of its own.
    EXPECT_EQ(server.rows(kCountedPerDay).size(), sql.rows(kCountedPerDay).size());

    Result check = admin({"check", "--home", tmp.path().string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // The indexes are made after the rows, all of them.
    const std::string indexes = sql.rows("SELECT count(*) FROM sqlite_master WHERE type = "
                                         "'index' AND name LIKE 'IX\\_%' ESCAPE '\\'")[0][0];
    // Guards the comparison: two zeros would be equal as well.
    EXPECT_NE(indexes, "0");
    EXPECT_EQ(server.rows("SELECT count(*) FROM pg_indexes WHERE schemaname = 'public' AND "
                          "indexname LIKE 'IX\\_%'")[0][0],
              indexes);

    // The home now opens the server; a consultation there shows what the file shows.
    const std::string cpf =
        sql.rows("SELECT CPF FROM tbl_CSF WHERE Descontinuar = 0 AND CPF <> '' LIMIT 1")[0][0];
    // The same folder now leads to the server, because the copy wrote the connection setting. The
    // file is opened by its path, which passes the setting by.
    caldrin::TModuloDados onServer(caldrin::openHome(tmp.path().string()));
    caldrin::TModuloDados onFile(caldrin::openSqlite(file.string()));
    const std::string shown = consulted(onFile, cpf);
    EXPECT_NE(shown, "");
    EXPECT_EQ(consulted(onServer, cpf), shown);
    // New records continue after the copied numbers.
    caldrin::Table &csf = onServer.TbCadCSF;
    // consulted() left its filter set on this table. It is switched off so that the new record,
    // which has another CPF, is not excluded.
    csf.setFiltered(false);
    csf.open();
    csf.append();
    csf.setText("CPF", "000.000.000-00");
    csf.post();
    // The file still holds the highest copied number. If the server's sequence had not been moved
    // past it, the new record would have been given a number from the start.
    EXPECT_EQ(csf.text("ID"),
              std::to_string(std::stoll(sql.rows("SELECT max(ID) FROM tbl_CSF")[0][0]) + 1));

    // A second copy is refused: the home already uses a server.
    Result again = admin({"copy", "--home", tmp.path().string(), "--to", server.conninfo()});
    EXPECT_EQ(again.status, 1);
}

// One foreign table is enough to make the database count as not empty. Afterwards it must still be
// the sole table, and the home must not have been switched to the server.
TEST_F(AdminServer, CopyIntoADatabaseThatIsNotEmptyChangesNothing)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    ServerDatabase server;
    caldrin::PostgresEngine::connect(server.conninfo())->execute("CREATE TABLE outra (x integer)");
    Result copy = admin({"copy", "--home", tmp.path().string(), "--to", server.conninfo()});
    EXPECT_EQ(copy.status, 1);
    EXPECT_NE(copy.err.find("não está vazio"), std::string::npos) << copy.err;
    EXPECT_FALSE(fs::exists(tmp.path() / "BD" / "conexao.conf"));
    EXPECT_EQ(server.rows("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")[0][0], "1");
}

// Takes a current server database apart until it resembles an older one, upgrades it, and checks
// that rows are kept, counts are made up for, and the triggers work from then on.
TEST_F(AdminServer, UpgradeBringsAnOlderServerDatabaseToTheProgramsSchema)
{
    ServerDatabase server;
    TempDir tmp;
    ASSERT_EQ(initServerHome(tmp.path(), server).status, 0);
    // A database of before: a column, an index, the version, the per-day counter and its
    // triggers missing, and a log never counted.
    caldrin::PostgresEngine::connect(server.conninfo())
        ->execute("ALTER TABLE \"tbl_CSF\" DROP COLUMN \"Qtd\"; DROP INDEX \"IX_tbl_CSF_CPF\"; "
                  "DROP TABLE \"caldrin_versao\"; INSERT INTO \"tblBancos\" (\"Banco\") VALUES "
                  "('FICA'); DROP TABLE \"tbl_Estatisticas03_Dia\"; DROP FUNCTION "
                  "\"TR_tbl_Estatisticas03_Conta\"() CASCADE; DROP FUNCTION "
                  "\"TR_tbl_Estatisticas03_Desconta\"() CASCADE; DROP FUNCTION "
                  "\"TR_tbl_Estatisticas03_Muda\"() CASCADE; INSERT INTO "
                  "\"tbl_Estatisticas03\" (\"Usuario\", \"Data\") VALUES ('ADMIN', "
                  "'2026-12-20'), ('ADMIN', '2026-12-20'), ('JOAO', '2026-12-20')");
    // Declared outside the try so that it stays empty when nothing is thrown, and the expectation
    // below then fails.
    std::string refused;
    try {
        caldrin::openHome(tmp.path().string());
    } catch (const caldrin::DataError &e) {
        refused = e.what();
    }
    EXPECT_NE(refused.find("caldrin-admin upgrade"), std::string::npos) << refused;

    Result up = admin({"upgrade", "--home", tmp.path().string()});
    ASSERT_EQ(up.status, 0) << up.err;
    // The version was in the table that was dropped, and a database without that table counts as
    // version 0.
    EXPECT_NE(up.out.find("0 -> " + std::to_string(caldrin::schemaVersion())), std::string::npos)
        << up.out;
    EXPECT_NE(up.out.find("coluna tbl_CSF.Qtd"), std::string::npos) << up.out;
    EXPECT_NE(up.out.find("índice IX_tbl_CSF_CPF"), std::string::npos) << up.out;
    EXPECT_NE(up.out.find("gatilho TR_tbl_Estatisticas03_Muda"), std::string::npos) << up.out;
    EXPECT_EQ(server.rows("SELECT \"Banco\" FROM \"tblBancos\"")[0][0], "FICA");
    expectCountedAsLogged(server);
    // The triggers count from then on.
    server.exec("INSERT INTO \"tbl_Estatisticas03\" (\"Usuario\", \"Data\") VALUES ('JOAO', "
                "'2026-12-20')");
    // One entry for this operator was in the log before the upgrade and one was added after it. A
    // sum of 2 means that the first was counted by the upgrade and the second by the trigger,
    // neither of them twice.
    EXPECT_EQ(server.rows("SELECT sum(\"Qtd\") FROM \"tbl_Estatisticas03_Dia\" WHERE \"Usuario\" = "
                          "'JOAO'")[0][0],
              "2");
    Result check = admin({"check", "--home", tmp.path().string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    Result again = admin({"upgrade", "--home", tmp.path().string()});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("nada a acrescentar"), std::string::npos) << again.out;
    // Opening this home threw before the upgrade. Now it must not, and an exception here would
    // fail the test.
    caldrin::TModuloDados dm(caldrin::openHome(tmp.path().string()));
}

// Two rounds with different seeds on one server. The second must continue after the numbers and
// codes already there, so totals are compared with the round's multiple.
TEST_F(AdminServer, SeedFillsAServerAndASecondSeedAddsAfterTheFirst)
{
    ServerDatabase server;
    TempDir tmp;
    ASSERT_EQ(initServerHome(tmp.path(), server).status, 0);
    // Adds up the records over the six registries, asking the server afresh at each call.
    auto registries = [&] {
        long long n = 0;
        for (const char *t : {"tbl_CSF", "tbl_Cheques_Irregulares", "tbl_Falencia", "tbl_Protesto",
                              "tbl_Restricoes", "tbl_Bloqueio"})
            n += std::stoll(server.rows(std::string("SELECT count(*) FROM \"") + t + "\"")[0][0]);
        return n;
    };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        Result seed = admin({"seed", "--home", tmp.path().string(), "--clients", "200", "--records",
                             "600", "--seed", std::to_string(round)});
        ASSERT_EQ(seed.status, 0) << seed.err;
        EXPECT_EQ(server.rows("SELECT count(*) FROM \"Tbl_Clientes\"")[0][0],
                  std::to_string(200 * round));
        // 600 after the first round and 1200 after the second: the second seed neither replaces
        // the first one's records nor collides with them.
        EXPECT_EQ(registries(), 600 * round);
        // Every record belongs to a party the server holds.
        EXPECT_EQ(server.rows("SELECT count(*) FROM \"tbl_CSF\" r WHERE NOT EXISTS (SELECT 1 FROM "
                              "\"Tbl_Clientes\" c WHERE c.\"Codigo_Cliente\" = "
                              "r.\"Codigo_Cliente\")")[0][0],
                  "0");
        // The server's triggers counted the log pushed; the seed's own counts stayed behind.
        expectCountedAsLogged(server);
        // Each seeded record has its letter row, owed, as the record screens store it.
        EXPECT_EQ(server.rows("SELECT count(*) FROM \"tbl_Comunicados\" WHERE "
                              "\"Data_Comunicado\" IS NULL")[0][0],
                  std::to_string(600 * round));
        Result check = admin({"check", "--documents", "--home", tmp.path().string()});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_NE(check.out.find("Códigos de cliente: ok"), std::string::npos) << check.out;
    }
    // Seeding adds no operators, so the one made by init is still alone after both rounds.
    EXPECT_EQ(server.rows("SELECT count(*) FROM \"TbUsu\"")[0][0], "1");
    // A record whose client code names another registration is listed, on the server too.
    const auto other = server.rows("SELECT \"Codigo_Cliente\", \"CPF\" FROM \"Tbl_Clientes\" "
                                   "WHERE \"CPF\" IS NOT NULL ORDER BY 1 LIMIT 2");
    ASSERT_EQ(other.size(), 2u);
    // The number 90001 lies well above the 1200 seeded records, so it does not meet one of theirs.
    caldrin::PostgresEngine::connect(server.conninfo())
        ->execute("INSERT INTO \"tbl_CSF\" (\"ID\", \"Codigo_Cliente\", \"CPF\", "
                  "\"Descontinuar\") VALUES (90001, " +
                  other[0][0] + ", '" + other[1][1] + "', FALSE)");
    Result mismatch = admin({"check", "--documents", "--home", tmp.path().string()});
    EXPECT_EQ(mismatch.status, 1) << mismatch.out << mismatch.err;
    EXPECT_NE(mismatch.out.find("tbl_CSF registro 90001 CPF \"" + other[1][1] +
                                "\": Codigo_Cliente " + other[0][0] +
                                " é de outro cadastro (CPF \"" + other[0][1] +
                                "\"); vale o número"),
              std::string::npos)
        << mismatch.out;
}

// Logs a notice instead of a consultation, directly on the server, and expects verify to repeat
// what the document stated, including the free pairs of label and value.
TEST_F(AdminServer, VerifyAnswersFromTheServerWithWhatTheDocumentStated)
{
    ServerDatabase server;
    TempDir tmp;
    ASSERT_EQ(initServerHome(tmp.path(), server).status, 0);
    caldrin::ReportFacts f;
    f.kind = caldrin::kindNotice;
    f.made = caldrin::DateTime{2026, 12, 20, 9, 15, 0};
    f.operatorLogin = "ADMIN";
    f.party = "JOSÉ DA SILVA";
    f.doc = "CPF";
    f.number = "123.456.789-09";
    f.digest = std::string(64, 'c');
    // These pairs are printed as they were logged, in addition to the fixed lines for the
    // recipient and the kind of document.
    f.stated = {{"Registro", "Protestos nº 12"}, {"Valor", "R$ 1.234,56"}};
    const std::string code = caldrin::logReport(*caldrin::openServer(server.conninfo()), f).code;
    Result ok = admin({"verify", code, "--home", tmp.path().string()});
    EXPECT_EQ(ok.status, 0) << ok.err;
    for (const char *line :
         {"Código de autenticidade confere.",
          "Documento: Comunicado de Inclusão em Cadastro de Proteção ao Crédito nº 1",
          "Destinatário: JOSÉ DA SILVA", "Registro: Protestos nº 12", "Valor: R$ 1.234,56"})
        EXPECT_NE(ok.out.find(line), std::string::npos) << line << "\n" << ok.out;
    // f.client was left empty, and an empty fact gets no line, not even its label.
    EXPECT_EQ(ok.out.find("Cliente:"), std::string::npos) << ok.out;
}

namespace {

/// A record stored and changed through the table objects by MARIA, then the trail as
/// caldrin-admin audit prints it.
void changeARecord(caldrin::Database &db)
{
    // The writer is set for the process, and the table object takes operator, station and time
    // from it for each entry. A fixed clock makes the printed lines predictable.
    caldrin::setWriter({"MARIA", "ESTACAO-3", [] {
                            return caldrin::DateTime{2026, 12, 20, 9, 30};
                        }});
    caldrin::Table t(db, "TbCadCSF", "tbl_CSF");
    t.open();
    t.append();
    t.setText("CPF", "123.456.789-09");
    t.setText("Conta", "1111-1");
    t.post();
    // The second post changes the same record, so the trail gets two entries: one for the
    // insertion and one for the change.
    t.edit();
    t.setText("Conta", "2222-2");
    t.post();
    t.close();
    // Reset at the end, or changes made by later tests in this process would carry this operator
    // and this clock.
    caldrin::setWriter({});
}

// Shared by the file and the server tests. exec runs SQL on the desk's database past the program,
// which is how the entry is altered near the end.
void expectAuditListsAndVerifies(const std::string &home,
                                 const std::function<void(const std::string &)> &exec)
{
    Result all = admin({"audit", "--home", home});
    ASSERT_EQ(all.status, 0) << all.err;
    // The last text runs from the line for the change straight to its two values. The CPF, which
    // did not change, would break it if it were printed as well.
    for (const char *line :
         {"20/12/2026 09:30:00  MARIA @ ESTACAO-3  tbl_CSF 1  INCLUSÃO", "    CPF=123.456.789-09",
          "tbl_CSF 1  ALTERAÇÃO\n  antes:\n    Conta=1111-1\n  depois:\n    Conta=2222-2\n"})
        EXPECT_NE(all.out.find(line), std::string::npos) << line << "\n" << all.out;
    // A filter's options and the number of entries that must be left. The pairs come as one that
    // fits both entries and one that fits neither, so a filter that was ignored would show.
    struct Filter
    {
        std::vector<std::string> args;
        const char *count;
    };
    for (const Filter &f :
         {Filter{{"--record", "tbl_CSF:1"}, "2 entrada(s)"},
          Filter{{"--record", "tbl_CSF:2"}, "0 entrada(s)"},
          Filter{{"--operator", "MARIA"}, "2 entrada(s)"},
          Filter{{"--operator", "JOAO"}, "0 entrada(s)"},
          Filter{{"--from", "20/12/2026", "--to", "20/12/2026"}, "2 entrada(s)"},
          Filter{{"--from", "21/12/2026", "--to", "31/12/2026"}, "0 entrada(s)"}}) {
        std::vector<std::string> args{"audit", "--home", home};
        args.insert(args.end(), f.args.begin(), f.args.end());
        Result r = admin(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(f.count), std::string::npos) << f.args[1] << "\n" << r.out;
    }
    // A table that the trail does not know and a day that does not exist are errors of the command
    // line, not searches that find nothing.
    EXPECT_EQ(admin({"audit", "--home", home, "--record", "tbl_Outra:1"}).status, 2);
    EXPECT_EQ(admin({"audit", "--home", home, "--from", "31/02/2026"}).status, 2);

    Result ok = admin({"audit", "--verify", "--home", home});
    EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
    // Position 0 ties the text to the start of the output, so nothing may be printed before the
    // verdict.
    EXPECT_EQ(ok.out.rfind("Trilha de auditoria: ok (", 0), 0u) << ok.out;
    EXPECT_NE(ok.out.find(", SHA-256 "), std::string::npos) << ok.out;
    // Rewrites the new value of the change, as someone with direct access to the database could.
    // The rows still look well formed, so verify has to notice it from the chain of hashes.
    exec("UPDATE \"Tbl_Auditoria\" SET \"Depois\" = 'Conta=1111-1' WHERE \"Operacao\" = "
         "'ALTERAÇÃO'");
    Result bad = admin({"audit", "--verify", "--home", home});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out.rfind("Trilha de auditoria: FALHOU na entrada nº ", 0), 0u) << bad.out;
    EXPECT_NE(bad.out.find(": o seu conteúdo foi alterado depois de gravado\n"), std::string::npos)
        << bad.out;
}

} // namespace

TEST(AdminAudit, ListsTheTrailByRecordOperatorAndPeriodAndNamesAnAlteredEntry)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    const fs::path file = tmp.path() / "BD" / "Caldrin.db";
    {
        // The block closes this connection before the commands read the trail from processes of
        // their own.
        auto db = caldrin::openSqlite(file.string());
        changeARecord(*db);
    }
    expectAuditListsAndVerifies(tmp.path().string(),
                                [&](const std::string &sql) { Sql(file).exec(sql); });
}

// The same record and the same expectations as for the file, with the trail on a server. Each SQL
// statement gets a connection that ends with the call.
TEST_F(AdminServer, AuditListsAndVerifiesTheServersTrail)
{
    ServerDatabase server;
    TempDir tmp;
    ASSERT_EQ(initServerHome(tmp.path(), server).status, 0);
    auto exec = [&](const std::string &sql) {
        caldrin::PostgresEngine::connect(server.conninfo())->execute(sql);
    };
    changeARecord(*caldrin::openServer(server.conninfo()));
    expectAuditListsAndVerifies(tmp.path().string(), exec);
}

namespace {

const std::string kPassphrase = "cavalo correto bateria grampo";

/// A file holding `text` as its first line.
fs::path passphraseFile(const fs::path &dir, const std::string &name, const std::string &text)
{
    const fs::path p = dir / name;
    std::ofstream(p) << text << "\n";
    return p;
}

/// No CPF, name or password hash of the desk is in `copy`'s bytes.
void expectNothingReadable(const fs::path &copy, const std::vector<std::string> &secrets)
{
    const std::string bytes = slurp(copy);
    // A copy that is empty or was not written holds no secrets either. The size shows that there
    // was something to search.
    ASSERT_GT(bytes.size(), 1000u);
    for (const std::string &s : secrets) {
        // An empty text is found in any string, so a query that returned nothing would fail the
        // next line without saying why.
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(bytes.find(s), std::string::npos) << s;
    }
}

} // namespace

// Follows a desk from copies in the clear to encrypted ones and back through restore. The three
// secrets, taken from the database first, are looked for in the copies, and a marker row shows
// which state the database is in.
TEST(AdminBackupKey, CopiesAreEncryptedToTheDesksKeyAndOnlyThePassphraseOpensThem)
{
    TempDir tmp;
    const fs::path home = tmp.path() / "balcao";
    ASSERT_EQ(initHome(home).status, 0);
    ASSERT_EQ(admin({"seed", "--home", home.string(), "--clients", "50", "--records", "80"}).status,
              0);
    const fs::path file = home / "BD" / "Caldrin.db";
    std::vector<std::string> secrets;
    {
        Sql db(file);
        // A client's CPF and name and an operator's password hash, read from the seeded rows so
        // that they are sure to be in the database being copied.
        secrets = {db.scalar("SELECT CPF FROM Tbl_Clientes WHERE CPF <> '' LIMIT 1"),
                   db.scalar("SELECT Razao_Social FROM Tbl_Clientes LIMIT 1"),
                   db.scalar("SELECT Senha FROM TbUsu LIMIT 1")};
    }

    // Before a key: a copy in the clear, with a warning; --sem-criptografia, without it.
    Result open =
        admin({"backup", "--home", home.string(), "--to", (tmp.path() / "a.db").string()});
    ASSERT_EQ(open.status, 0) << open.err;
    EXPECT_NE(open.err.find("Aviso: a cópia não está criptografada"), std::string::npos)
        << open.err;
    // Shows that the search works: in a copy that is not encrypted, the CPF is found by its bytes.
    EXPECT_NE(slurp(tmp.path() / "a.db").find(secrets[0]), std::string::npos);

    const fs::path right = passphraseFile(tmp.path(), "frase", kPassphrase);
    // Differs from the right one in the case of the last letter, so a comparison that ignored case
    // would let it through.
    const fs::path wrong = passphraseFile(tmp.path(), "errada", "cavalo correto bateria grampO");
    Result shortOne = admin({"backup-key", "--home", home.string(), "--passphrase-file",
                             passphraseFile(tmp.path(), "curta", "curta").string()});
    EXPECT_EQ(shortOne.status, 1);
    Result key =
        admin({"backup-key", "--home", home.string(), "--passphrase-file", right.string()});
    ASSERT_EQ(key.status, 0) << key.err;
    // Only the public key and its salt are kept: the passphrase is nowhere in the database.
    EXPECT_EQ(slurp(file).find(kPassphrase), std::string::npos);
    EXPECT_EQ(Sql(file).scalar("SELECT length(Chave_Publica) || ' ' || length(Sal) FROM "
                               "Tbl_ChaveBackup"),
              "32 16");

    Result sealed = admin({"backup", "--home", home.string()});
    // Without --to the copy goes into the home's Backup folder. The two others were sent
    // elsewhere, so one file is expected there.
    ASSERT_EQ(sealed.status, 0) << sealed.err;
    EXPECT_NE(sealed.out.find("(verificada, criptografada)"), std::string::npos) << sealed.out;
    EXPECT_EQ(sealed.err, "");
    std::vector<fs::path> copies;
    for (const auto &e : fs::directory_iterator(home / "Backup"))
        copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(caldrin::isEncryptedBackup(copies[0].string()));
    expectNothingReadable(copies[0], secrets);
    Result plain = admin({"backup", "--home", home.string(), "--sem-criptografia", "--to",
                          (tmp.path() / "b.db").string()});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // With a key set, asking for a copy in the clear is a choice made on the command line, and the
    // warning seen before is not repeated.
    EXPECT_EQ(plain.err, "");
    EXPECT_FALSE(caldrin::isEncryptedBackup((tmp.path() / "b.db").string()));

    // A wrong passphrase, or none without a terminal: refused, nothing changed.
    Sql(file).exec("INSERT INTO tblBancos (Banco) VALUES ('DEPOIS DA COPIA')");
    const std::string before = slurp(file);
    Result refused = admin({"restore", copies[0].string(), "--home", home.string(),
                            "--passphrase-file", wrong.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("A frase-senha não abre esta cópia; nada foi alterado."),
              std::string::npos)
        << refused.err;
    // Neither a file nor a terminal to ask on: the command must fail instead of waiting for input.
    EXPECT_NE(admin({"restore", copies[0].string(), "--home", home.string()}).status, 0);
    EXPECT_EQ(slurp(file), before);
    // The opened copy is plain text on disk while a restore works on it, so nothing of it may be
    // left, whether the restore fails here or succeeds below.
    EXPECT_FALSE(fs::exists(home / "BD" / ".copia-aberta"));

    Result restored = admin({"restore", copies[0].string(), "--home", home.string(),
                             "--passphrase-file", right.string()});
    ASSERT_EQ(restored.status, 0) << restored.err;
    // The marker is gone, so the database is the one from the time of the copy.
    EXPECT_EQ(Sql(file).scalar("SELECT count(*) FROM tblBancos WHERE Banco = 'DEPOIS DA COPIA'"),
              "0");
    EXPECT_EQ(Sql(file).scalar("SELECT count(*) FROM Tbl_Clientes"), "50");
    EXPECT_FALSE(fs::exists(home / "BD" / ".copia-aberta"));
    // A copy made before the key restores as it always did.
    Result old = admin({"restore", (tmp.path() / "a.db").string(), "--home", home.string()});
    EXPECT_EQ(old.status, 0) << old.err;

    // A copy cut short or altered never restores.
    const std::string bytes = slurp(copies[0]);
    // Nine bytes are missing at the end. What is left may decrypt well up to that point, so the
    // end has to be checked too.
    std::ofstream(tmp.path() / "cortada.db", std::ios::binary) << bytes.substr(0, bytes.size() - 9);
    std::string flipped = bytes;
    // One bit changed in the middle, with the length unchanged. Encryption alone would give back
    // altered data here; it takes authentication to refuse it.
    flipped[bytes.size() / 2] = char(flipped[bytes.size() / 2] ^ 1);
    std::ofstream(tmp.path() / "alterada.db", std::ios::binary) << flipped;
    for (const char *bad : {"cortada.db", "alterada.db"}) {
        Result r = admin({"restore", (tmp.path() / bad).string(), "--home", home.string(),
                          "--passphrase-file", right.string()});
        EXPECT_EQ(r.status, 1) << bad;
        // The passphrase is right in both cases, so the refusal is about the copy, and the message
        // must still say that nothing was altered.
        EXPECT_NE(r.err.find("nada foi alterado"), std::string::npos) << bad << ": " << r.err;
    }
}

// The server's counterpart: the dump of one database is encrypted, refused with a wrong
// passphrase, and loaded into a second, empty one with the right one.
TEST_F(AdminServer, TheServersDumpIsEncryptedAndRestoresWithThePassphrase)
{
    ServerDatabase source, target;
    TempDir tmp;
    const fs::path home = tmp.path() / "balcao", other = tmp.path() / "outro";
    ASSERT_EQ(admin({"init", "--home", home.string(), "--login", "ADMIN", "--name", "Maria Souza",
                     "--department", "TI", "--server", source.conninfo()},
                    password)
                  .status,
              0);
    caldrin::PostgresEngine::connect(source.conninfo())
        ->execute("INSERT INTO \"Tbl_Clientes\" (\"CPF\", \"Razao_Social\") VALUES "
                  "('123.456.789-09', 'FULANO DA SILVA SAURO')");
    const fs::path right = passphraseFile(tmp.path(), "frase", kPassphrase);
    ASSERT_EQ(
        admin({"backup-key", "--home", home.string(), "--passphrase-file", right.string()}).status,
        0);
    Result backup = admin({"backup", "--home", home.string()});
    ASSERT_EQ(backup.status, 0) << backup.err;
    std::vector<fs::path> dumps;
    for (const auto &e : fs::directory_iterator(home / "Backup"))
        dumps.push_back(e.path());
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_TRUE(caldrin::isEncryptedBackup(dumps[0].string()));
    expectNothingReadable(dumps[0], {"123.456.789-09", "FULANO DA SILVA SAURO",
                                     source.rows("SELECT \"Senha\" FROM \"TbUsu\"")[0][0]});

    // The second home is made by hand and holds nothing but the setting that points to the empty
    // database, as on a new machine.
    fs::create_directories(other / "BD");
    std::ofstream(other / "BD" / "conexao.conf") << target.conninfo() << "\n";
    Result refused =
        admin({"restore", dumps[0].string(), "--home", other.string(), "--passphrase-file",
               passphraseFile(tmp.path(), "errada", "outra frase qualquer").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("A frase-senha não abre esta cópia"), std::string::npos)
        << refused.err;
    // No operator table on the target after the refusal: the passphrase is tested before anything
    // is loaded.
    EXPECT_TRUE(target.rows("SELECT 1 FROM pg_tables WHERE tablename = 'TbUsu'").empty());
    Result restore = admin({"restore", dumps[0].string(), "--home", other.string(),
                            "--passphrase-file", right.string()});
    ASSERT_EQ(restore.status, 0) << restore.err;
    const std::string clients = "SELECT \"CPF\", \"Razao_Social\" FROM \"Tbl_Clientes\"";
    EXPECT_EQ(target.rows(clients), source.rows(clients));
}

// No backup key is set here, so the copy is a plain dump. It is recognised by name, first bytes
// and mode, loaded into an empty database, and refused once that database is no longer empty.
TEST_F(AdminServer, BackupDumpsTheServerAndRestoreFillsOnlyAnEmptyDatabase)
{
    ServerDatabase source, target;
    TempDir tmp;
    const fs::path home = tmp.path() / "balcao", other = tmp.path() / "outro";
    ASSERT_EQ(admin({"init", "--home", home.string(), "--login", "ADMIN", "--name", "Maria Souza",
                     "--department", "TI", "--server", source.conninfo()},
                    password)
                  .status,
              0);
    caldrin::PostgresEngine::connect(source.conninfo())
        ->execute("INSERT INTO \"tblBancos\" (\"Banco\") VALUES ('BANCO DO SERVIDOR'); "
                  "INSERT INTO \"tbl_Estatisticas03\" (\"Usuario\", \"Data\") VALUES ('ADMIN', "
                  "'2026-12-20'), ('ADMIN', '2026-12-20')");
    Result backup = admin({"backup", "--home", home.string(), "--keep", "1"});
    ASSERT_EQ(backup.status, 0) << backup.err;
    std::vector<fs::path> dumps;
    for (const auto &e : fs::directory_iterator(home / "Backup"))
        dumps.push_back(e.path());
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(dumps[0].filename().string(), std::regex(R"(Caldrin-\d{8}-\d{6}\.dump)")))
        << dumps[0];
    // These five characters open an archive in pg_dump's custom format, so the file is what
    // PostgreSQL's own tools read.
    EXPECT_EQ(slurp(dumps[0]).substr(0, 5), "PGDMP");
    // Every CPF, the password hashes and the desk key are in it.
    EXPECT_EQ(fs::status(dumps[0]).permissions(), fs::perms(0660));

    fs::create_directories(other / "BD");
    std::ofstream(other / "BD" / "conexao.conf") << target.conninfo() << "\n";
    Result restore = admin({"restore", dumps[0].string(), "--home", other.string()});
    ASSERT_EQ(restore.status, 0) << restore.err;
    const std::string banks = "SELECT \"Codigo\", \"Banco\" FROM \"tblBancos\" ORDER BY 1";
    EXPECT_EQ(target.rows(banks), source.rows(banks));
    // The counts restored with the log, not counted again as it was loaded.
    expectCountedAsLogged(target);
    // Two log entries for one operator and day give one row with the count 2. Triggers at work
    // while the log was loaded would have raised it.
    EXPECT_EQ(target.rows(kCountedPerDay), source.rows(kCountedPerDay));
    EXPECT_EQ(admin({"check", "--home", other.string()}).status, 0);

    // Only into an empty database, and only a dump.
    Result again = admin({"restore", dumps[0].string(), "--home", other.string()});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("já tem as tabelas do CALDRIN"), std::string::npos) << again.err;
    std::ofstream(tmp.path() / "texto.dump") << "não é uma cópia";
    Result notADump =
        admin({"restore", (tmp.path() / "texto.dump").string(), "--home", other.string()});
    EXPECT_EQ(notADump.status, 1);
    EXPECT_NE(notADump.err.find("pg_dump"), std::string::npos) << notADump.err;
}

namespace {

// A desk's clients as they stood before the unique indexes (schema version 3): two clients with
// one CPF, empty numbers and codes on several. `exec` runs SQL on the desk's database,
// `version3` marks it as of that version.
void repeatedNumbersBeforeTheUniqueIndexes(const std::function<void(const std::string &)> &exec,
                                           const std::string &version3)
{
    // The indexes have to go first, or the database would refuse the repeated CPF inserted below.
    exec("DROP INDEX \"UX_Tbl_Clientes_CPF\"; DROP INDEX \"UX_Tbl_Clientes_CGC\"; "
         "DROP INDEX \"UX_Tbl_Clientes_User\"");
    exec(version3);
    // The empty strings repeat as well, in CPF, CNPJ and code. They stand for no number, so the
    // upgrade must not report them as repetitions, and the indexes over CNPJ and code can be made
    // at once.
    exec("INSERT INTO \"Tbl_Clientes\" (\"Razao_Social\", \"CPF\", \"CGC\", \"User\") VALUES "
         "('JOSÉ', '123.456.789-09', '', '111111'), ('JOSÉ 2', '123.456.789-09', '', '222222'), "
         "('ACME', '', '12.345.678/0001-95', ''), ('BETA', '', '11.222.333/0001-81', '')");
}

// Upgrade leaves the CPF's unique index out and names the repeated number, makes the others,
// and makes the CPF's once the repetition is resolved.
void expectDeferredThenMade(const fs::path &home,
                            const std::function<void(const std::string &)> &exec)
{
    Result up = admin({"upgrade", "--home", home.string()});
    // The upgrade succeeds although one index is pending: the rest of the work is done, and the
    // report says what is left to correct.
    ASSERT_EQ(up.status, 0) << up.out << up.err;
    EXPECT_NE(up.out.find("Pendente: índice UX_Tbl_Clientes_CPF não criado: Tbl_Clientes.CPF "
                          "repete os valores 123.456.789-09; corrija os registros repetidos e "
                          "rode caldrin-admin upgrade de novo"),
              std::string::npos)
        << up.out;
    EXPECT_NE(up.out.find("índice UX_Tbl_Clientes_CGC"), std::string::npos) << up.out;
    EXPECT_NE(up.out.find("índice UX_Tbl_Clientes_User"), std::string::npos) << up.out;
    // Gives the second client another number, which removes the one repetition, so the next
    // upgrade can make the index that was left out.
    exec("UPDATE \"Tbl_Clientes\" SET \"CPF\" = '529.982.247-25' WHERE \"Razao_Social\" = "
         "'JOSÉ 2'");
    up = admin({"upgrade", "--home", home.string()});
    ASSERT_EQ(up.status, 0) << up.out << up.err;
    EXPECT_NE(up.out.find("índice UX_Tbl_Clientes_CPF"), std::string::npos) << up.out;
    EXPECT_EQ(up.out.find("Pendente"), std::string::npos) << up.out;
    // From now on the database itself refuses a second client with that number.
    caldrin::TModuloDados dm(caldrin::openHome(home.string()));
    caldrin::Table &t = dm.TbCadCliente;
    t.open();
    t.append();
    t.setText("Razao_Social", "OUTRO");
    t.setText("CPF", "123.456.789-09");
    try {
        // The post has to throw. If it returns, the next line reports the failure, since a try
        // block that ends normally would otherwise pass unnoticed.
        t.post();
        ADD_FAILURE() << "a second client with the same CPF was stored";
    } catch (const caldrin::DataError &e) {
        // The kind matters and not just the exception: it lets a caller tell a repeated number
        // from other database errors.
        EXPECT_EQ(e.kind(), caldrin::FailureKind::Duplicate) << e.what();
    }
}

} // namespace

// On the file, the version is SQLite's user_version. exec opens and closes a connection at each
// call, so none is open while the upgrade runs.
TEST(AdminUpgrade, AUniqueIndexOverRepeatedNumbersWaitsUntilTheyAreResolvedAndNamesThem)
{
    TempDir tmp;
    const fs::path home = tmp.path() / "caldrin";
    ASSERT_EQ(initHome(home).status, 0);
    auto exec = [&](const std::string &sql) { Sql(home / "BD" / "Caldrin.db").exec(sql); };
    repeatedNumbersBeforeTheUniqueIndexes(exec, "PRAGMA user_version = 3");
    expectDeferredThenMade(home, exec);
}

// On the server, the version is a row of a table, and that is the one difference in what the two
// shared functions are given.
TEST_F(AdminServer, AUniqueIndexOverRepeatedNumbersWaitsUntilTheyAreResolvedAndNamesThem)
{
    ServerDatabase server;
    TempDir tmp;
    ASSERT_EQ(initServerHome(tmp.path(), server).status, 0);
    auto exec = [&](const std::string &sql) {
        caldrin::PostgresEngine::connect(server.conninfo())->execute(sql);
    };
    repeatedNumbersBeforeTheUniqueIndexes(exec, "UPDATE \"caldrin_versao\" SET \"versao\" = 3");
    expectDeferredThenMade(tmp.path(), exec);
}

// Every command that writes takes the home's lock: the ones that replace or reshape the
// database alone, the ones that add rows beside the program; each refuses, having written
// nothing, while a holder it cannot share the home with is there.
TEST(AdminLock, EveryCommandThatWritesTakesTheHomeLockAndRefusesWhileAnotherHoldsIt)
{
    using caldrin::HomeLock;
    // Runs five commands against a lock held by this process, first an exclusive one and then a
    // shared one. The commands are processes of their own, so they meet the lock as a second
    // station would.
    TempDir tmp;
    const fs::path home = tmp.path() / "balcao";
    ASSERT_EQ(initHome(home).status, 0);
    const fs::path file = home / "BD" / "Caldrin.db";
    struct Command
    {
        std::vector<std::string> args;
        bool alone; // needs the home alone
    };
    // The copy's target does not exist. Being refused with the lock's message shows that the lock
    // is taken before the connection is tried.
    const Command commands[] = {
        {{"seed", "--clients", "5", "--records", "5"}, false},
        {{"legal", "--prazo", "25"}, false},
        {{"backup"}, false},
        {{"upgrade"}, true},
        {{"copy", "--to", "host=/nao/existe dbname=x"}, true},
    };
    // Clients, logged changes of the settings and the schema version in one text: what seed, legal
    // and upgrade would change.
    auto state = [&] {
        Sql db(file);
        return db.scalar("SELECT count(*) FROM Tbl_Clientes") + "/" +
               db.scalar("SELECT count(*) FROM tbl_Parametros_Legais_Log") + "/" +
               db.scalar("PRAGMA user_version");
    };
    const std::string before = state();
    for (const HomeLock::Mode held : {HomeLock::Mode::Exclusive, HomeLock::Mode::Shared}) {
        // A restore in progress, or a workstation running the program.
        HomeLock holder;
        // The exclusive pass comes first, while nothing has been written yet, so the state from
        // before the loop is still the one to compare with.
        ASSERT_EQ(holder.tryLock(file.string(), held), HomeLock::Result::Taken);
        for (const Command &c : commands) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--home", home.string()});
            // An exclusive holder keeps everyone out. Beside a shared one, the commands that need
            // the home alone are refused, and the others go through.
            const bool refused = held == HomeLock::Mode::Exclusive || c.alone;
            SCOPED_TRACE(c.args[0] + (held == HomeLock::Mode::Exclusive ? " during a restore"
                                                                        : " beside the program"));
            const Result r = admin(args);
            if (!refused) {
                EXPECT_EQ(r.status, 0) << r.err;
                continue;
            }
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            // The advice depends on the command: one that needs the home alone asks for the
            // program to be closed at all stations, the others say when to try again.
            EXPECT_NE(
                r.err.find(c.alone ? "Feche o programa em todas as estações" : "de novo quando"),
                std::string::npos)
                << r.err;
            // In the shared pass seed and legal have already added rows by the time upgrade and
            // copy are refused, so the state is compared in the exclusive pass alone.
            if (held == HomeLock::Mode::Exclusive) {
                EXPECT_EQ(state(), before);
            }
        }
    }
    EXPECT_NE(state(), before); // seed and legal went through beside the program
}

// The version is compared before the first insert. Both counts are 0, so the refused command left
// neither clients nor records behind.
TEST(AdminSeed, ADatabaseOfAnotherSchemaVersionIsRefusedBeforeAnythingIsWritten)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    const fs::path file = tmp.path() / "BD" / "Caldrin.db";
    Sql(file).exec("PRAGMA user_version = 99");
    const Result r =
        admin({"seed", "--clients", "5", "--records", "5", "--home", tmp.path().string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("está na versão 99, mais nova que a versão " +
                         std::to_string(caldrin::schemaVersion())),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Sql(file).count("Tbl_Clientes"), 0);
    EXPECT_EQ(Sql(file).count("tbl_CSF"), 0);
}

// Damages an index in a way that SQLite's integrity check finds, then expects the upgrade to run
// that check first, repeat its message and leave the bytes alone.
TEST(AdminUpgrade, ADamagedDatabaseIsRefusedWithTheChecksMessageAndLeftAsItWas)
{
    TempDir tmp;
    ASSERT_EQ(initHome(tmp.path()).status, 0);
    const fs::path file = tmp.path() / "BD" / "Caldrin.db";
    // An index whose entries no longer match its table, and a version behind, so that the
    // upgrade would have work to do.
    Sql(file).exec("INSERT INTO tbl_Protesto (CPF, Natureza) VALUES ('123.456.789-09', 'A'); "
                   "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE INDEX "
                   "\"IX_tbl_Protesto_CPF\" ON \"tbl_Protesto\" (\"Natureza\")' WHERE name = "
                   "'IX_tbl_Protesto_CPF'; PRAGMA writable_schema = OFF; PRAGMA user_version = 1; "
                   "PRAGMA wal_checkpoint(TRUNCATE)");
    const std::string before = slurp(file);
    const Result check = admin({"check", "--home", tmp.path().string()});
    // An assertion, because the rest has a meaning only if the damage is seen as such: with a
    // sound database the upgrade would rightly succeed.
    ASSERT_EQ(check.status, 1);
    const Result up = admin({"upgrade", "--home", tmp.path().string()});
    EXPECT_EQ(up.status, 1) << up.out;
    EXPECT_NE(up.err.find("Integridade: FALHOU"), std::string::npos) << up.err;
    EXPECT_NE(up.err.find("IX_tbl_Protesto_CPF"), std::string::npos) << up.err;
    EXPECT_NE(up.err.find("nada foi alterado"), std::string::npos) << up.err;
    EXPECT_EQ(slurp(file), before);
    // Still version 1: a refused upgrade must not mark the database as brought up to date.
    EXPECT_EQ(Sql(file).scalar("PRAGMA user_version"), "1");
}
