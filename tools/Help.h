// The one description of the program and of caldrin-admin: caldrin-admin's usage text and the
// two manual pages are both generated from it, so that they never disagree.
#pragma once

#include <string>
#include <vector>

namespace caldrin::admin {

struct HelpOption
{
    std::string flag; // "--home PASTA"
    std::string text;
};

struct HelpCommand
{
    std::string name;     // "init"
    std::string synopsis; // the options after the name, as the usage line shows them
    std::string summary;  // the usage text's one or two lines
    std::string details;  // the manual's paragraph; blank lines separate paragraphs
    std::vector<HelpOption> options;
};

struct HelpEntry
{
    std::string term;
    std::string text;
};

/// A manual page: what `man` shows for the program or for caldrin-admin.
struct HelpPage
{
    std::string name;    // "caldrin-admin"
    std::string purpose; // the NAME line after the dash
    std::vector<std::string> synopsis;
    std::string description;
    std::vector<HelpCommand> commands; // empty for the program
    std::vector<HelpEntry> environment;
    std::vector<HelpEntry> files;
    std::vector<HelpEntry> exitStatus;
    std::string seeAlso;
};

const HelpPage &adminHelp();
const HelpPage &programHelp();

/// caldrin-admin's usage text (help, --help and after a bad command line).
std::string usageText();
/// The page in man(7) format; `version` goes into the page's header.
std::string manPage(const HelpPage &page, const std::string &version);

} // namespace caldrin::admin
