// caldrin-admin verify CODE: checks a printed document's authenticity code against the log and
// the desk key, and tells what the document says, or that the code does not verify.
#include "tools/Admin.h"

#include "data/Authenticity.h"
#include "data/Database.h"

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
    const auto db = openDesk(opts);
    const caldrin::Verification v = caldrin::verifyCode(*db, code);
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
