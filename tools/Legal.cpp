// caldrin-admin legal: shows and changes the desk's legal settings (for scripting a desk's
// set-up); caldrin-admin legal-hidden: lists, by registry, the records that the five-year rule
// keeps out of consultations today.
#include "data/Filter.h"
#include "tools/Admin.h"

#include "data/Database.h"
#include "data/Table.h"
#include "rules/LegalRules.h"

#include <iostream>

namespace caldrin::admin {
namespace {

const char *const kTool = "caldrin-admin"; // the operator written in the change log

// Accepts the exact lower-case spellings, with and without the accent, and refuses the rest, "Sim"
// and an empty value included, instead of reading them as no.
bool yesNoOption(const Options &opts, const std::string &name)
{
    const std::string v = opts.get(name);
    if (v == "sim" || v == "s")
        return true;
    if (v == "nao" || v == "não" || v == "n")
        return false;
    throw UsageError("Valor inválido em --" + name + ": \"" + v + "\" (use sim ou nao)");
}

void printSettings(const legal::Settings &s)
{
    std::cout << "Ocultar registros com mais de 5 anos: " << (s.hideAfterFiveYears ? "sim" : "não")
              << "\nPrazo de comunicação (dias): " << s.noticeDays << "\n";
}

} // namespace

int runLegal(const std::vector<std::string> &args)
{
    Options opts(args, {"home", "ocultar-5-anos", "prazo"});
    // Checked before the database is touched, so a bad value changes nothing.
    const bool changeHide = opts.has("ocultar-5-anos");
    // The && means the value is parsed only when the option was given; otherwise hide stays false
    // and is not used.
    const bool hide = changeHide && yesNoOption(opts, "ocultar-5-anos");
    const bool changeDays = opts.has("prazo");
    const int days = changeDays ? int(opts.number("prazo", legal::maxNoticeDays)) : 0;
    auto db = openDesk(opts);
    // A plain listing changes nothing and holds no lock. A change holds the home's lock in shared
    // mode until the function returns, past the save.
    const auto lock = changeHide || changeDays
                          ? lockHome(homeFrom(opts), HomeLock::Mode::Shared, "legal")
                          : nullptr;
    // The stored settings are the starting point, so giving one option alone saves the other back
    // with its present value.
    legal::Settings s = legal::readSettings(*db);
    if (changeHide || changeDays) {
        if (changeHide)
            s.hideAfterFiveYears = hide;
        if (changeDays)
            s.noticeDays = days;
        legal::saveSettings(*db, s, kTool, DateTime::localNow());
        // Read again so that the lines printed are what the database now holds, not what was asked
        // for.
        s = legal::readSettings(*db);
    }
    printSettings(s);
    return 0;
}

int runLegalHidden(const std::vector<std::string> &args)
{
    Options opts(args, {"home"});
    // Only read: a read-only file will do.
    auto db = openDesk(opts, DeskAccess::Read);
    const legal::Settings settings = legal::readSettings(*db);
    const DateTime today = legal::localToday();
    std::cout << "Registros ocultados hoje (" << today.toFullDate()
              << ") pela regra dos cinco anos:\n";
    // With the rule off the command ends here and opens no registry table; the message tells the
    // operator why the list is empty.
    if (!settings.hideAfterFiveYears) {
        std::cout << "A regra está desligada (Ocultar registros com mais de 5 anos: não); "
                     "nenhum registro é ocultado por ela.\n";
        return 0;
    }
    const legal::NoticeBook &book = legal::NoticeBook::of(*db);
    long total = 0;
    for (const RegistryEntry &r : registries()) {
        Table t(*db, "TbLegal", r.table);
        // Discontinued records are left out by the filter before a row is judged.
        t.setFilter(Filter::of({Filter::equals("Descontinuar", "False")}));
        t.setFiltered(true);
        t.open();
        std::vector<std::string> lines;
        for (int i = 0; i < t.recordCount(); ++i) {
            const legal::RecordFacts facts = legal::factsOf(t, i, &book);
            const std::int64_t id = t.rowValue(i, "ID").asInteger();
            // decide() can give other reasons; only records past their term are listed, since this
            // command is about the five-year rule alone.
            if (legal::decide(facts, settings, today).reason != legal::Reason::OutOfTerm)
                continue;
            // The CPF identifies the line; an empty one falls back to the CGC.
            const std::string cpf = t.rowText(i, "CPF");
            // The start may be unknown, and then "?" is printed in place of a date.
            const auto start = legal::termStart(facts);
            lines.push_back("  ID " + std::to_string(id) + "  " +
                            (cpf.empty() ? t.rowText(i, "CGC") : cpf) + "  " +
                            (facts.debt ? "débito " : "desde ") +
                            (start ? start->toFullDate() : std::string("?")));
        }
        t.close();
        std::cout << r.caption << " (" << r.table << "): " << lines.size() << "\n";
        for (const auto &l : lines)
            std::cout << l << "\n";
        total += static_cast<long>(lines.size());
    }
    std::cout << "Total: " << total << "\n";
    return 0;
}

} // namespace caldrin::admin
