// The edit-mask engine: parses the notation once into one slot per character position and
// turns position contents into the shown and the stored text. Works in code points.
#include "data/EditMask.h"

#include "data/TextRules.h"

namespace caldrin {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::u32string decodeUtf8(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        if (i + extra >= s.size()) {
            out += kReplacement; // truncated sequence
            break;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!valid) {
            out += kReplacement;
            ++i;
            continue;
        }
        out += cp;
        i += extra + 1;
    }
    return out;
}

bool isDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

} // namespace

EditMask::EditMask(std::string_view mask)
{
    const std::u32string m = decodeUtf8(mask);
    std::size_t i = 0;
    if (i < m.size() && m[i] == U'!') {
        m_leftBlanks = true;
        ++i;
    }
    // The picture runs to the first ';' that is not escaped by '\'.
    for (; i < m.size() && m[i] != U';'; ++i) {
        const char32_t c = m[i];
        Slot slot = Slot::Literal;
        char32_t literal = 0;
        switch (c) {
        case U'9':
            slot = Slot::Digit;
            break;
        case U'0':
            slot = Slot::RequiredDigit;
            break;
        case U'#':
            slot = Slot::DigitOrSign;
            break;
        case U'a':
            slot = Slot::Alnum;
            break;
        case U'A':
            slot = Slot::RequiredAlnum;
            break;
        case U'/':
            literal = U'/';
            break; // the Brazilian date separator
        case U'\\':
            if (i + 1 < m.size())
                ++i;
            literal = m[i]; // a trailing lone '\' stands for itself
            break;
        default:
            literal = c;
            break;
        }
        m_slots.push_back(slot);
        m_literals += literal;
    }
    // Then the save-literals flag ("0" means no; anything else, or nothing, yes) and the blank.
    if (i < m.size())
        ++i;
    if (i < m.size() && m[i] != U';') {
        m_saveLiterals = m[i] != U'0';
        while (i < m.size() && m[i] != U';')
            ++i;
    }
    if (i < m.size())
        ++i;
    if (i < m.size())
        m_blank = m[i];
}

bool EditMask::isLiteral(int pos) const
{
    return pos >= 0 && pos < length() && m_slots[pos] == Slot::Literal;
}

bool EditMask::isRequired(int pos) const
{
    return pos >= 0 && pos < length() &&
           (m_slots[pos] == Slot::RequiredDigit || m_slots[pos] == Slot::RequiredAlnum);
}

char32_t EditMask::input(int pos, char32_t ch) const
{
    if (pos < 0 || pos >= length())
        return U'\0';
    switch (m_slots[pos]) {
    case Slot::Literal:
        return U'\0';
    case Slot::Digit:
    case Slot::RequiredDigit:
        return isDigit(ch) ? ch : U'\0';
    case Slot::DigitOrSign:
        return isDigit(ch) || ch == U'+' || ch == U'-' ? ch : U'\0';
    case Slot::Alnum:
    case Slot::RequiredAlnum:
        // Only the unaccented letters: the numbers these positions hold use no others.
        if (ch >= U'a' && ch <= U'z')
            return static_cast<char32_t>(ch - U'a' + U'A');
        return isDigit(ch) || (ch >= U'A' && ch <= U'Z') ? ch : U'\0';
    }
    return U'\0';
}

int EditMask::nextInput(int pos) const
{
    for (int p = pos < 0 ? 0 : pos; p < length(); ++p) {
        if (!isLiteral(p))
            return p;
    }
    return length();
}

int EditMask::previousInput(int pos) const
{
    for (int p = (pos > length() ? length() : pos) - 1; p >= 0; --p) {
        if (!isLiteral(p))
            return p;
    }
    return -1;
}

std::u32string EditMask::fromStored(std::string_view stored) const
{
    const std::u32string s = decodeUtf8(stored);
    std::u32string pos(m_slots.size(), U'\0');

    // A text stored with the literals in place (the usual case) maps position by position.
    bool aligned = s.size() == m_slots.size();
    for (std::size_t p = 0; aligned && p < s.size(); ++p) {
        if (m_slots[p] == Slot::Literal && s[p] != m_literals[p])
            aligned = false;
    }
    if (aligned) {
        for (std::size_t p = 0; p < s.size(); ++p) {
            if (m_slots[p] != Slot::Literal)
                pos[p] = input(static_cast<int>(p), s[p]);
        }
        return pos;
    }

    // Otherwise the characters go into the input positions in order; a character equal to a
    // literal just ahead steps over that literal, a blank leaves a position unfilled, and a
    // character no position could take is dropped.
    int p = 0;
    for (const char32_t c : s) {
        int q = p;
        while (q < length() && isLiteral(q) && m_literals[q] != c)
            ++q;
        if (q < length() && isLiteral(q)) {
            p = q + 1;
            continue;
        }
        q = nextInput(p);
        if (q >= length())
            break;
        if (c == U' ') {
            p = q + 1;
        } else if (accepts(q, c)) {
            pos[q] = input(q, c);
            p = q + 1;
        }
    }
    return pos;
}

std::string EditMask::displayText(const std::u32string &positions) const
{
    std::string out;
    for (int p = 0; p < length(); ++p) {
        const char32_t c = p < static_cast<int>(positions.size()) ? positions[p] : U'\0';
        if (isLiteral(p))
            appendUtf8(out, m_literals[p]);
        else
            appendUtf8(out, c ? c : m_blank);
    }
    return out;
}

std::string EditMask::storedText(const std::u32string &positions) const
{
    // The '!' flag only tells from which end blanks are trimmed; that matters only when the
    // literals are not stored. With literals stored, every position keeps its place and an
    // unfilled one is a blank, so an untouched edit reads as its literals and blanks.
    std::string out;
    if (m_saveLiterals) {
        for (int p = 0; p < length(); ++p) {
            const char32_t c = p < static_cast<int>(positions.size()) ? positions[p] : U'\0';
            appendUtf8(out, isLiteral(p) ? m_literals[p] : (c ? c : U' '));
        }
        return out;
    }
    for (int p = 0; p < length(); ++p) {
        if (isLiteral(p))
            continue;
        const char32_t c = p < static_cast<int>(positions.size()) ? positions[p] : U'\0';
        appendUtf8(out, c ? c : U' ');
    }
    if (m_leftBlanks)
        out.erase(0, out.find_first_not_of(' ') == std::string::npos ? out.size()
                                                                     : out.find_first_not_of(' '));
    else
        out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

bool EditMask::complete(const std::u32string &positions) const
{
    for (int p = 0; p < length(); ++p) {
        if (isRequired(p) && (p >= static_cast<int>(positions.size()) || !positions[p]))
            return false;
    }
    return true;
}

} // namespace caldrin
