#include "data/PrefixRange.h"

#include "data/TextRules.h"

namespace caldrin {

namespace {

// The code point of one UTF-8 character, or -1 when the bytes are not one.
long decode(const std::string &s, std::size_t from)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(from);
    const std::size_t n = s.size() - from;
    std::size_t len;
    long cp;
    if (lead < 0x80)
        return n == 1 ? lead : -1;
    if ((lead & 0xE0) == 0xC0) {
        len = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4;
        cp = lead & 0x07;
    } else {
        return -1;
    }
    if (n != len)
        return -1;
    for (std::size_t i = 1; i < len; ++i) {
        if ((byte(from + i) & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (byte(from + i) & 0x3F);
    }
    return cp;
}

} // namespace

std::string prefixRangeEnd(std::string p)
{
    while (!p.empty()) {
        std::size_t start = p.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(p[start]) & 0xC0) == 0x80)
            --start;
        const long cp = decode(p, start);
        if (cp < 0) {
            // Not UTF-8 at the end: the next byte value, as for any bytes.
            auto &last = reinterpret_cast<unsigned char &>(p.back());
            if (last != 0xFF) {
                ++last;
                return p;
            }
            p.pop_back();
            continue;
        }
        long next = cp + 1;
        if (next == 0xD800)
            next = 0xE000; // surrogates are not characters
        p.resize(start);
        if (next <= 0x10FFFF) {
            appendUtf8(p, static_cast<char32_t>(next));
            return p;
        }
    }
    return p;
}

} // namespace caldrin
