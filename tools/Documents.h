// Brazilian taxpayer numbers for the demo data: the check digits and punctuation come from the
// program's document rules (data/DocumentRules.h), so seeded numbers pass every screen's check.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace caldrin::admin {

/// "123.456.789-09" from the nine base digits (0..999,999,999).
std::string formatCpf(std::uint32_t base);
/// "12.345.678/0001-95" from the eight base digits and the four branch digits.
std::string formatCnpj(std::uint32_t base, int branch = 1);
/// "12.ABC.345/01DE-35" from the twelve base characters (digits or capitals); "" when the base
/// is not twelve such characters.
std::string formatCnpj(std::string_view base);

} // namespace caldrin::admin
