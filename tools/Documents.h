// Brazilian taxpayer numbers: check digits and the punctuation the program's masks store.
#pragma once

#include <cstdint>
#include <string>

namespace caldrin::admin {

/// "123.456.789-09" from the nine base digits (0..999,999,999).
std::string formatCpf(std::uint32_t base);
/// "12.345.678/0001-95" from the eight base digits and the four branch digits.
std::string formatCnpj(std::uint32_t base, int branch = 1);

} // namespace caldrin::admin
