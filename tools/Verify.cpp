// caldrin-admin verify CODE: checks a printed document's authenticity code against the log and
// the desk key, and tells what the document says, or that the code does not verify. Exit
// status 0, 1 or 2: verifies, does not verify, the database could not be read.
#include "tools/Admin.h"

#include "data/DataError.h"
#include "data/Database.h"
#include "rules/Authenticity.h"

#include <iostream>

namespace caldrin::admin {

int runVerify(const std::vector<std::string> &args)
{
    // The code may come as one argument or in its groups, unquoted.
    std::string code;
    std::vector<std::string> options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) == 0) {
            options.push_back(args[i]);
            if (args[i].find('=') == std::string::npos && i + 1 < args.size())
                options.push_back(args[++i]);
        } else {
            code += args[i];
        }
    }
    const Options opts(options, {"home"});
    if (code.empty())
        throw UsageError("Falta o código de autenticidade.");
    // 0 the code verifies, 1 it does not, 2 the database could not be read: a script tells a
    // forged document from a desk it cannot reach. Only read, so a read-only file will do.
    caldrin::Verification v;
    try {
        const auto db = openDesk(opts, DeskAccess::Read);
        v = caldrin::verifyCode(*db, code);
    } catch (const Failure &e) {
        std::cerr << "caldrin-admin verify: " << e.what() << "\n";
        return 2;
    } catch (const caldrin::DataError &e) {
        std::cerr << "caldrin-admin verify: " << e.what() << "\n";
        return 2;
    }
    if (!v.valid) {
        std::cout << caldrin::codeMismatchText << "\n";
        return 1;
    }
    std::cout << "Código de autenticidade confere.\n";
    for (const auto &[label, value] : caldrin::describeReport(v))
        std::cout << label << ": " << value << "\n";
    return 0;
}

} // namespace caldrin::admin
