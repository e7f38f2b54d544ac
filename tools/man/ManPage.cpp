// Writes a manual page from caldrin-admin's help source: caldrin-manpage NAME VERSION OUT.
#include "tools/Help.h"

#include <fstream>
#include <iostream>
#include <string>

// Renders the chosen help page as a manual page into the file named by the third argument,
// returning 2 for bad arguments and 1 when writing fails.
int main(int argc, char **argv)
{
    using namespace caldrin::admin;
    if (argc != 4) {
        std::cerr << "uso: caldrin-manpage caldrin|caldrin-admin VERSÃO SAÍDA\n";
        return 2;
    }
    const std::string name = argv[1];
    const HelpPage *page = name == "caldrin" ? &programHelp()
                           : name == "caldrin-admin" ? &adminHelp()
                                                     : nullptr;
    if (!page) {
        std::cerr << "caldrin-manpage: página desconhecida: " << name << '\n';
        return 2;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << manPage(*page, argv[2]);
    // Closing flushes the buffered text, so a write error that appears only then still reaches the
    // stream test below.
    out.close();
    if (!out) {
        std::cerr << "caldrin-manpage: não foi possível gravar " << argv[3] << '\n';
        return 1;
    }
    return 0;
}
