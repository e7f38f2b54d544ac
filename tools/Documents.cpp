// Demo numbers: a base padded to its length, the rules' check digits, the masked form.
#include "tools/Documents.h"

#include "data/DocumentRules.h"

namespace caldrin::admin {
namespace {

// Builds demo CPF and CNPJ texts by zero-padding the numeric parts, asking the document rules for
// the check digits and masking the joined result, so no arithmetic of the rules is repeated here.
std::string padded(std::uint64_t v, int n)
{
    std::string s(static_cast<std::size_t>(n), '0');
    // Fills from the right: padded(42, 9) gives 000000042. Digits beyond n are dropped from the
    // left, so callers keep within range.
    for (int i = n - 1; i >= 0 && v > 0; --i, v /= 10)
        s[static_cast<std::size_t>(i)] = char('0' + v % 10);
    return s;
}

std::string complete(documents::Kind kind, const std::string &base)
{
    // No check digits means the base was refused, and callers get an empty string.
    const std::string digits = documents::checkDigits(kind, base);
    return digits.empty() ? std::string() : documents::masked(kind, base + digits);
}

} // namespace

std::string formatCpf(std::uint32_t base)
{
    return complete(documents::Kind::Cpf, padded(base, 9));
}

std::string formatCnpj(std::uint32_t base, int branch)
{
    return complete(documents::Kind::Cnpj,
                    padded(base, 8) + padded(static_cast<std::uint64_t>(branch), 4));
}

std::string formatCnpj(std::string_view base)
{
    return complete(documents::Kind::Cnpj, std::string(base));
}

} // namespace caldrin::admin
