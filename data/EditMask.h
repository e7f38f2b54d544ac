// The edit-mask notation: "picture;saveLiterals;blank", e.g. "!###\.###\.###\-##;1;_".
// Picture: 9 optional digit, 0 required digit, # optional digit or sign (+/-), a optional and
// A required letter or digit (ASCII; typed letters go in as capitals), \x literal x, leading !
// (unfilled optional positions at the start), / date separator, anything else literal.
// A pure engine over code points: the controls use it for key acceptance and display.
// With literals saved (";1", every mask in use) the stored text keeps every position where it was
// typed, an unfilled one as a blank; "!" then changes nothing. It only matters with ";0", where
// the stored text is the typed characters alone: blanks are trimmed at the start with "!", at the
// end without it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace caldrin {

class EditMask
{
public:
    EditMask() = default;
    explicit EditMask(std::string_view mask);

    bool isEmpty() const { return m_slots.empty(); }
    /// Number of character positions the masked text has.
    int length() const { return static_cast<int>(m_slots.size()); }
    bool isLiteral(int pos) const;
    bool isRequired(int pos) const; // "0", "A"
    /// The literal character of a literal position (U+0000 for an input position).
    char32_t literalAt(int pos) const { return isLiteral(pos) ? m_literals[pos] : U'\0'; }
    /// Whether the character may go into input position `pos`.
    bool accepts(int pos, char32_t ch) const { return input(pos, ch) != U'\0'; }
    /// The character input position `pos` holds for a typed `ch` (a letter of a letter-or-digit
    /// position as a capital), or U+0000 when the position cannot take it.
    char32_t input(int pos, char32_t ch) const;
    bool saveLiterals() const { return m_saveLiterals; }
    char32_t blankChar() const { return m_blank; }

    /// Next / previous input position at or after / before `pos` (length() / -1 when none).
    int nextInput(int pos) const;
    int previousInput(int pos) const;

    /// The positions filled from a stored text; unfilled positions are U+0000. A text with the
    /// literals in place maps position by position; any other text fills the input positions
    /// in order (a literal character steps over that literal, a blank leaves a position
    /// unfilled). Characters a position cannot take are dropped.
    std::u32string fromStored(std::string_view stored) const;
    /// Text shown while editing: unfilled positions as the blank character.
    std::string displayText(const std::u32string &positions) const;
    /// Text read and stored: literals in place (when saveLiterals), unfilled positions blank ' '.
    std::string storedText(const std::u32string &positions) const;
    /// Whether every required position is filled.
    bool complete(const std::u32string &positions) const;
    /// The stored text of an untouched edit ("   .   .   -  " for a CPF).
    std::string emptyText() const { return storedText(std::u32string(m_slots.size(), U'\0')); }

private:
    enum class Slot { Literal, Digit, RequiredDigit, DigitOrSign, Alnum, RequiredAlnum };
    std::vector<Slot> m_slots;
    std::u32string m_literals; // literal char per slot (U+0000 for inputs)
    bool m_leftBlanks = false;
    bool m_saveLiterals = true;
    char32_t m_blank = U'_';
};

} // namespace caldrin
