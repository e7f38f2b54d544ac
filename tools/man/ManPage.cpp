// Writes a manual page from the programs' help source: caldrin-manpage NAME VERSION OUT; or the
// administrator's guide with caldrin-admin's reference in it: caldrin-manpage guide TEMPLATE OUT.
#include "tools/Help.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

/// The template with its marker line replaced by the reference.
int writeGuide(const char *templatePath, const char *outPath)
{
    static const std::string marker = "<!-- referência do caldrin-admin -->";
    // Binary on both sides, so the template's line ends reach the guide unchanged.
    std::ifstream in(templatePath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string guide = text.str();
    const auto at = guide.find(marker);
    // A template that could not be opened and one without the marker end here alike, before the
    // output file is touched.
    if (!in || at == std::string::npos) {
        std::cerr << "caldrin-manpage: " << templatePath << " não tem a linha " << marker << '\n';
        return 1;
    }
    // Only the first marker is replaced.
    guide.replace(at, marker.size(),
                  caldrin::admin::markdownReference(caldrin::admin::adminHelp()));
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out << guide;
    // Closed before the test because buffered text may fail only when flushed; the stream's state
    // then tells whether all of it was written.
    out.close();
    return out ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace caldrin::admin;
    // Tested first: both forms take three arguments, but here the second is a template path and
    // not a version.
    if (argc == 4 && std::string(argv[1]) == "guide")
        return writeGuide(argv[2], argv[3]);
    if (argc != 4) {
        std::cerr << "uso: caldrin-manpage caldrin|caldrin-admin|caldrin-server VERSÃO SAÍDA\n";
        return 2;
    }
    const std::string name = argv[1];
    // A new page needs its name here and in the usage line above; an unknown name gives null and
    // writes nothing.
    const HelpPage *page = name == "caldrin"          ? &programHelp()
                           : name == "caldrin-admin"  ? &adminHelp()
                           : name == "caldrin-server" ? &serverHelp()
                                                      : nullptr;
    if (!page) {
        std::cerr << "caldrin-manpage: página desconhecida: " << name << '\n';
        return 2;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << manPage(*page, argv[2]);
    out.close();
    if (!out) {
        std::cerr << "caldrin-manpage: não foi possível gravar " << argv[3] << '\n';
        return 1;
    }
    return 0;
}
