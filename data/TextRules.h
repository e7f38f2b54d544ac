// The text rules the data layer shares: which characters are blanks, names compared without
// regard to letter case, and how a typed number is read. The table object and the filter both
// read numbers here, so a filter finds exactly what the same text stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace caldrin {

/// Space, tab, line feed, carriage return, vertical tab and form feed.
bool isBlank(char c);

/// `s` without its leading and trailing blanks.
std::string_view trimmed(std::string_view s);

/// Equal but for the case of ASCII letters.
bool equalsNoCase(std::string_view a, std::string_view b);

/// ASCII letters in lower case; other bytes as they are.
std::string lowerCase(std::string s);

/// How many of the digits 0-9 `s` holds: how much of a masked number has been typed.
int digitCount(std::string_view s);

/// Appends one code point as UTF-8.
void appendUtf8(std::string &out, char32_t cp);

/// A whole number, blanks and a leading '+' allowed; beyond 64 bits it is clamped to the
/// nearest 64-bit limit (beyond every column's range). None for anything else.
std::optional<std::int64_t> readInteger(std::string_view text);

/// A decimal number read as a Brazilian operator types it, in ten-thousandths:
/// "1.234,56", "1234,5678", "1.234" (one thousand two hundred and thirty-four: dots that only
/// group thousands are separators), "1234.56", "-3", "R$ 10".
struct DecimalReading
{
    std::optional<std::int64_t> tenThousandths; // none when the text is not a number
    bool tooLarge = false; // well formed, but beyond 64 bits of ten-thousandths
    bool rounded = false;  // more than 4 decimals, rounded half away from zero
};
DecimalReading readDecimal(std::string_view text);

} // namespace caldrin
