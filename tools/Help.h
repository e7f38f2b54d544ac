// The one description of the program, of caldrin-admin and of caldrin-server: their usage texts
// and their manual pages are all generated from it, so that they never disagree.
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
    std::vector<HelpOption> options;   // the program's own; empty for caldrin-admin
    std::vector<HelpEntry> environment;
    std::vector<HelpEntry> files;
    std::vector<HelpEntry> settings; // the keys of caldrin-server's servidor.conf
    std::vector<HelpEntry> exitStatus;
    std::string seeAlso;
};

const HelpPage &adminHelp();
const HelpPage &programHelp();
const HelpPage &serverHelp();

/// caldrin-admin's usage text (help, --help and after a bad command line).
std::string usageText();
/// The subcommand of that name; nullptr when there is none.
const HelpCommand *findCommand(const std::string &name);
/// `caldrin-admin SUB --help`: the usage line, the manual's paragraphs and the options.
std::string commandHelpText(const HelpCommand &command);
/// The rules a first operator's password must follow, as init states them.
const char *passwordRules();
/// `caldrin --help`.
std::string programUsageText();
/// `caldrin-server --help`.
std::string serverUsageText();
/// The reference of every subcommand in Markdown, for the administrator's guide.
std::string markdownReference(const HelpPage &page);
/// The page in man(7) format; `version` goes into the page's header.
std::string manPage(const HelpPage &page, const std::string &version);

} // namespace caldrin::admin
