// Small text helpers of caldrin-admin (UTF-8, no locale).
#pragma once

#include <string>

namespace caldrin::admin {

/// Upper case for ASCII and the Latin-1 letters (à..þ), as the program's entry edits type them.
inline std::string upperCase(std::string s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'a' && c <= 'z') {
            s[i] = char(c - 32);
        } else if (c == 0xC3 && i + 1 < s.size()) {
            unsigned char n = static_cast<unsigned char>(s[i + 1]);
            if (n >= 0xA0 && n <= 0xBE && n != 0xB7)
                s[i + 1] = char(n - 0x20);
            ++i;
        }
    }
    return s;
}

inline std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

} // namespace caldrin::admin
