// The data layer's shared text rules (see TextRules.h).
#include "data/TextRules.h"

#include "data/Value.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace caldrin {

namespace {

// Dots that only group thousands ("1.234", "12.345.678"): a first group of 1 to 3 digits not
// beginning with 0, then groups of exactly 3.
bool thousandsGrouped(std::string_view t)
{
    const auto dot = t.find('.');
    // From the first dot on, each group is a dot and three digits, so that stretch must be a
    // multiple of 4 long: "1.234" has 4 and passes, "12.34" has 3 and fails. The leading 0 keeps
    // "0.500" a decimal.
    if (dot == std::string_view::npos || dot == 0 || dot > 3 || t[0] == '0' ||
        (t.size() - dot) % 4 != 0)
        return false;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool separator = i >= dot && (i - dot) % 4 == 0;
        if (separator ? t[i] != '.' : !digit(t[i]))
            return false;
    }
    return true;
}

} // namespace

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The result points into the caller's characters, which must outlive it.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast matters: tolower is undefined for the negative values that bytes of accented
        // letters have where char is signed.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

int digitCount(std::string_view s)
{
    return static_cast<int>(
        std::count_if(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

std::string lowerCase(std::string s)
{
    for (auto &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::optional<std::int64_t> readInteger(std::string_view text)
{
    std::string_view t = trimmed(text);
    // from_chars accepts a minus sign but no plus.
    if (!t.empty() && t[0] == '+')
        t.remove_prefix(1);
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Checked before the range error, since from_chars consumes all the digits even when they
    // overflow: twenty nines are clamped below, but twenty nines and an "x" are no number.
    if (t.empty() || p != t.data() + t.size())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        return t[0] == '-' ? std::numeric_limits<std::int64_t>::min()
                           : std::numeric_limits<std::int64_t>::max();
    if (ec != std::errc())
        return std::nullopt;
    return v;
}

DecimalReading readDecimal(std::string_view text)
{
    // Returned untouched for unreadable text: no value and tooLarge false, which is how callers
    // tell it from an overflow.
    DecimalReading out;
    std::string_view t = trimmed(text);
    if (t.substr(0, 2) == "R$")
        t = trimmed(t.substr(2));
    bool neg = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        neg = t[0] == '-';
        t = trimmed(t.substr(1));
    }
    // Without a decimal comma, dots in thousands groups are separators, not a decimal point.
    const bool comma = t.find(',') != std::string_view::npos || thousandsGrouped(t);
    // Digits are gathered without separators: "1.234,56" gives "1234" and "56".
    std::string whole, frac;
    bool inFrac = false;
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            (inFrac ? frac : whole) += c;
        } else if ((comma && c == ',') || (!comma && c == '.')) {
            if (inFrac)
                return out;
            inFrac = true;
        } else if (comma && c == '.') {
            if (inFrac)
                return out; // thousands separators only before the decimals
        } else {
            return out;
        }
    }
    // One side may be missing, so ",5" and "5," are numbers, but a lone comma is not.
    if (whole.empty() && frac.empty())
        return out;
    // whole holds nothing but digits, so a failure of from_chars can only mean overflow.
    std::int64_t reais = 0;
    if (!whole.empty() &&
        std::from_chars(whole.data(), whole.data() + whole.size(), reais).ec != std::errc()) {
        out.tooLarge = true;
        return out;
    }
    out.rounded = frac.size() > 4;
    // Padding guarantees a fifth digit to round by. "1,23456" gives 2345 + 1 = 2346; "0,99995"
    // gives 10000, which carries into the whole part when added below.
    while (frac.size() < 5)
        frac += '0';
    const std::int64_t fraction = std::stoll(frac.substr(0, 4)) + (frac[4] >= '5' ? 1 : 0);
    const auto scaled = currencyOfInteger(reais);
    // Compares by subtraction, because adding first could itself overflow.
    if (!scaled || *scaled > std::numeric_limits<std::int64_t>::max() - fraction) {
        out.tooLarge = true;
        return out;
    }
    const std::int64_t v = *scaled + fraction;
    // The sign is applied after rounding, so "-1,23455" becomes -12346, as far from zero as its
    // positive twin.
    out.tenThousandths = neg ? -v : v;
    return out;
}

void appendUtf8(std::string &out, char32_t cp)
{
    // Each following byte carries 6 bits under the mark 10, and the first byte tells the length:
    // U+00E7 becomes C3 A7.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace caldrin
