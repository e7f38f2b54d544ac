// Check digits by modulus 11: each position's value times its weight, summed; a remainder
// below 2 gives 0, else 11 minus the remainder. A CNPJ position's value is its character code
// minus 48, so the digits keep their values and "A" counts 17.
#include "data/DocumentRules.h"

#include <algorithm>

namespace caldrin::documents {

namespace {

/// The masked form, "#" for each of the number's positions.
std::string_view maskedPattern(Kind kind)
{
    return kind == Kind::Cpf ? std::string_view("###.###.###-##")
                             : std::string_view("##.###.###/####-##");
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isCapitalOrDigit(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'Z');
}

/// The characters at the number's positions (blanks kept), or false for a text in neither
/// the masked nor the bare form.
bool positions(Kind kind, std::string_view text, std::string &out)
{
    const std::string_view pattern = maskedPattern(kind);
    const auto length = static_cast<std::size_t>(bareLength(kind));
    out.clear();
    if (text.size() == pattern.size()) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (pattern[i] == '#')
                out += text[i];
            else if (text[i] != pattern[i])
                return false;
        }
        return true;
    }
    if (text.size() == length && text.find_first_of("./-") == std::string_view::npos) {
        out.assign(text);
        return true;
    }
    return false;
}

int checkDigit(std::string_view chars, int firstWeight, int wrapAfter)
{
    // Weights run down from firstWeight to 2 and, for a CNPJ, start again at 9.
    int sum = 0, weight = firstWeight;
    for (char c : chars) {
        sum += (c - '0') * weight;
        weight = weight == 2 ? wrapAfter : weight - 1;
    }
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

} // namespace

int bareLength(Kind kind)
{
    return kind == Kind::Cpf ? 11 : 14;
}

std::string checkDigits(Kind kind, std::string_view base)
{
    const int n = bareLength(kind) - 2;
    if (static_cast<int>(base.size()) != n)
        return {};
    for (char c : base)
        if (kind == Kind::Cpf ? !isDigit(c) : !isCapitalOrDigit(c))
            return {};
    // CPF: 10..2 then 11..2; CNPJ: 5..2,9..2 then 6..2,9..2.
    const int first = kind == Kind::Cpf ? 10 : 5;
    const int wrap = kind == Kind::Cpf ? 0 : 9;
    std::string chars(base);
    chars += char('0' + checkDigit(chars, first, wrap));
    chars += char('0' + checkDigit(chars, first + 1, wrap));
    return chars.substr(chars.size() - 2);
}

Status status(Kind kind, std::string_view text)
{
    if (text.find_first_not_of(" ./-") == std::string_view::npos)
        return Status::Blank;
    std::string chars;
    if (!positions(kind, text, chars))
        return Status::Invalid;
    if (chars.find(' ') != std::string::npos)
        return Status::Incomplete;
    if (std::all_of(chars.begin(), chars.end(), [&](char c) { return c == chars.front(); }))
        return Status::Invalid;
    const std::string_view all(chars);
    const std::string_view base = all.substr(0, all.size() - 2);
    const std::string digits = checkDigits(kind, base);
    return !digits.empty() && all.substr(base.size()) == digits ? Status::Valid : Status::Invalid;
}

std::string bare(Kind kind, std::string_view text)
{
    std::string chars;
    if (!positions(kind, text, chars) || chars.find(' ') != std::string::npos)
        return {};
    return chars;
}

std::string masked(Kind kind, std::string_view text)
{
    const std::string chars = bare(kind, text);
    if (chars.empty())
        return {};
    std::string out;
    std::size_t next = 0;
    for (char p : maskedPattern(kind))
        out += p == '#' ? chars[next++] : p;
    return out;
}

std::string normalised(Kind kind, std::string_view text)
{
    std::string chars;
    for (char c : text) {
        if (c == ' ' || c == '.' || c == '-' || c == '/')
            continue;
        if (kind == Kind::Cnpj && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        chars += c;
    }
    if (static_cast<int>(chars.size()) != bareLength(kind))
        return {};
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const bool numeric = kind == Kind::Cpf || i + 2 >= chars.size();
        if (numeric ? !isDigit(chars[i]) : !isCapitalOrDigit(chars[i]))
            return {};
    }
    return masked(kind, chars);
}

const char *name(Kind kind)
{
    return kind == Kind::Cpf ? "CPF" : "CNPJ";
}

std::string invalidMessage(Kind kind)
{
    return std::string(name(kind)) + " inválido! Confira os números digitados.";
}

std::string storedInvalidMessage(Kind kind)
{
    return std::string("A T E N Ç Ã O...\rO ") + name(kind) +
           " cadastrado para este cliente não é válido.\rCorrija o número antes de salvar.";
}

} // namespace caldrin::documents
