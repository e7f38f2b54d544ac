// caldrin-admin audit: lists the audit trail's entries by record, operator and period, or, with
// --verify, checks the whole chain and names the first entry that does not hold.
#include "tools/Admin.h"

#include "data/Database.h"
#include "rules/AuditTrail.h"

#include <iostream>

namespace caldrin::admin {

namespace {

/// dd/mm/aaaa; UsageError otherwise.
DateTime dateOption(const Options &opts, const std::string &name)
{
    const auto d = DateTime::fromBrazilian(opts.get(name), 2000);
    // The length test comes on top of the parser: all ten characters are required, so a short form
    // such as 1/2/24 (six) is refused whatever the parser makes of it.
    if (!d || opts.get(name).size() != 10)
        throw UsageError("--" + name + " precisa de uma data dd/mm/aaaa");
    return *d;
}

std::string stamp(const DateTime &d)
{
    return d.toFullDate() + " " + d.toTimeOfDay();
}

// Prints one block of an entry's values, each line indented under the label. Empty text prints
// nothing, not even the label.
void printValues(const char *label, const std::string &lines)
{
    if (lines.empty())
        return;
    std::cout << "  " << label << ":\n";
    std::size_t at = 0;
    while (at < lines.size()) {
        const std::size_t end = lines.find('\n', at);
        // For the last line `end` is npos and substr stops at the end of the text. "a=1\nb=2"
        // gives "a=1" with end 3, then goes on from 4 and gives "b=2".
        std::cout << "    " << lines.substr(at, end - at) << "\n";
        // Needed before the step below: npos + 1 wraps to 0, and the text would print again from
        // its start without end.
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
}

} // namespace

int runAudit(const std::vector<std::string> &args)
{
    std::vector<std::string> rest = args;
    // Taken out before Options sees the list, since every option there takes a value and this
    // switch has none.
    const bool verify = std::erase(rest, std::string("--verify")) > 0;
    Options opts(rest, {"home", "record", "operator", "from", "to"});
    const auto db = openDesk(opts);
    // The whole chain is checked here, so the record, operator and period options do not narrow
    // it. A broken chain gives exit status 1.
    if (verify) {
        const audit::ChainCheck c = audit::verifyChain(*db);
        if (c.ok) {
            std::cout << "Trilha de auditoria: ok (" << c.count << " entradas";
            if (c.lastId > 0)
                std::cout << "; última nº " << c.lastId << ", SHA-256 " << c.lastHash;
            std::cout << ")\n";
            return 0;
        }
        std::cout << "Trilha de auditoria: FALHOU";
        if (c.firstBad > 0)
            std::cout << " na entrada nº " << c.firstBad;
        std::cout << ": " << c.problem << "\n";
        return 1;
    }
    audit::Query q;
    if (opts.has("record")) {
        // TABELA:NÚMERO, or a number alone over every table.
        const std::string r = opts.get("record");
        // "tbl_CSF:12" splits into table tbl_CSF and number 12. A plain "12" has no colon, so the
        // table stays empty and the number is looked up in every table.
        const auto colon = r.rfind(':');
        const std::string number = colon == std::string::npos ? r : r.substr(colon + 1);
        if (colon != std::string::npos)
            q.table = r.substr(0, colon);
        // Digits only and at most 18 of them: the largest, 18 nines, fits a long long, so stoll
        // below can neither fail nor overflow.
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
            number.size() > 18 || (!q.table.empty() && !audit::audited(q.table)))
            throw UsageError("--record precisa de TABELA:NÚMERO de uma tabela auditada (por "
                             "exemplo tbl_CSF:12)");
        q.record = std::stoll(number);
    }
    q.login = opts.get("operator");
    if (opts.has("from"))
        q.from = dateOption(opts, "from");
    if (opts.has("to"))
        q.to = dateOption(opts, "to");
    const auto found = audit::entries(*db, q);
    for (const audit::Entry &e : found) {
        std::cout << "nº " << e.id << "  " << stamp(e.when) << "  " << e.login << " @ "
                  << e.workstation << "  " << e.table << " " << e.record << "  " << e.operation
                  << "\n";
        printValues("antes", e.before);
        printValues("depois", e.after);
    }
    std::cout << found.size() << " entrada(s)\n";
    return 0;
}

} // namespace caldrin::admin
