// Edit masks: which key goes where, and the shown and stored texts of every mask in use.
#include "data/EditMask.h"

#include <gtest/gtest.h>

using namespace caldrin;

namespace {

// Types keys as the masked edit does: each accepted key fills the next input position.
std::u32string type(const EditMask &m, std::u32string_view keys)
{
    std::u32string pos(m.length(), U'\0');
    int p = m.nextInput(0);
    for (const char32_t k : keys) {
        if (p < m.length() && m.accepts(p, k)) {
            pos[p] = m.input(p, k);
            p = m.nextInput(p + 1);
        }
    }
    return pos;
}

struct MaskCase
{
    const char *mask;
    int length;
    const char *untouched;  // stored text of an untouched edit
    const char *blankShown; // display text of an untouched edit
    const char32_t *keys;   // a full entry
    const char *typed;      // its stored (and shown) text
};

const MaskCase kMasks[] = {
    {"!###\\.###\\.###\\-##;1;_", 14, "   .   .   -  ", "___.___.___-__", U"12345678909",
     "123.456.789-09"},
    {"!000\\.000\\.000\\-00;1;_", 14, "   .   .   -  ", "___.___.___-__", U"12345678909",
     "123.456.789-09"},
    {"!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_", 18, "  .   .   /    -  ", "__.___.___/____-__",
     U"12345678000195", "12.345.678/0001-95"},
    // The alphanumeric CNPJ: letters typed small go in as capitals.
    {"!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_", 18, "  .   .   /    -  ", "__.___.___/____-__",
     U"12abc34501de35", "12.ABC.345/01DE-35"},
    {"!99/99/00;1;_", 8, "  /  /  ", "__/__/__", U"150106", "15/01/06"},
    {"!##\\/##\\/##;1;_", 8, "  /  /  ", "__/__/__", U"311226", "31/12/26"},
    {"!#####\\-###;1;_", 9, "     -   ", "_____-___", U"12345678", "12345-678"},
    {"!00000\\-000;1;_", 9, "     -   ", "_____-___", U"01310100", "01310-100"},
    {"!#\\.###\\.###\\-#;1;_", 11, " .   .   - ", "_.___.___-_", U"12345678", "1.234.567-8"},
    {"!\\(\\0**##\\) -####\\-####;1;_", 18, "(0**  ) -    -    ", "(0**__) -____-____",
     U"1122223333", "(0**11) -2222-3333"},
    {"!\\(\\0**##\\)\\ ####\\-####;1;_", 17, "(0**  )     -    ", "(0**__) ____-____",
     U"1122223333", "(0**11) 2222-3333"},
};

} // namespace

TEST(EditMask, EveryMaskInUse)
{
    for (const MaskCase &c : kMasks) {
        SCOPED_TRACE(c.mask);
        const EditMask m(c.mask);
        EXPECT_EQ(m.length(), c.length);
        EXPECT_TRUE(m.saveLiterals());
        EXPECT_EQ(m.blankChar(), U'_');

        const std::u32string none(m.length(), U'\0');
        EXPECT_EQ(m.emptyText(), c.untouched);
        EXPECT_EQ(m.storedText(none), c.untouched);
        EXPECT_EQ(m.displayText(none), c.blankShown);

        const std::u32string full = type(m, c.keys);
        EXPECT_EQ(m.storedText(full), c.typed);
        EXPECT_EQ(m.displayText(full), c.typed);
        EXPECT_TRUE(m.complete(full));

        // Round trips: stored full, stored untouched, stored half-typed, and the bare digits.
        EXPECT_EQ(m.fromStored(c.typed), full);
        EXPECT_EQ(m.storedText(m.fromStored(c.typed)), c.typed);
        EXPECT_EQ(m.fromStored(c.untouched), none);
        EXPECT_EQ(m.fromStored(""), none);
        const std::u32string half = type(m, std::u32string_view(c.keys).substr(0, 3));
        EXPECT_EQ(m.fromStored(m.storedText(half)), half);
        std::string digits;
        for (const char32_t *k = c.keys; *k; ++k)
            digits += static_cast<char>(*k);
        EXPECT_EQ(m.storedText(m.fromStored(digits)), c.typed);
    }
}

TEST(EditMask, KeysGoOnlyIntoTheirPositions)
{
    struct Key
    {
        const char *mask;
        int pos;
        char32_t ch;
        bool accepted;
    };
    const Key keys[] = {
        {"!###\\.###\\.###\\-##;1;_", 0, U'5', true},
        {"!###\\.###\\.###\\-##;1;_", 0, U'+', true}, // '#' takes a sign
        {"!###\\.###\\.###\\-##;1;_", 0, U'-', true},
        {"!###\\.###\\.###\\-##;1;_", 0, U'a', false},
        {"!###\\.###\\.###\\-##;1;_", 0, U' ', false},
        {"!###\\.###\\.###\\-##;1;_", 3, U'.', false}, // literal position
        {"!###\\.###\\.###\\-##;1;_", 3, U'4', false},
        {"!###\\.###\\.###\\-##;1;_", 14, U'1', false}, // past the end
        {"!###\\.###\\.###\\-##;1;_", -1, U'1', false},
        {"!000\\.000\\.000\\-00;1;_", 0, U'+', false}, // '0' is a digit only
        {"!000\\.000\\.000\\-00;1;_", 13, U'9', true},
        {"!99/99/00;1;_", 1, U'7', true},
        {"!99/99/00;1;_", 1, U'-', false},
        {"!99/99/00;1;_", 2, U'/', false},
        {"!99/99/00;1;_", 6, U'0', true},
        {"!\\(\\0**##\\) -####\\-####;1;_", 1, U'0', false}, // the escaped 0 is a literal
        {"!\\(\\0**##\\) -####\\-####;1;_", 2, U'*', false}, // '*' is a literal
        {"!\\(\\0**##\\) -####\\-####;1;_", 4, U'1', true},
        {"!\\(\\0**##\\) -####\\-####;1;_", 8, U'-', false},
        {"!#####\\-###;1;_", 5, U'-', false},
        {"!#####\\-###;1;_", 6, U'١', false}, // a digit of another script
        {"!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_", 0, U'Z', true},
        {"!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_", 0, U'q', true},
        {"!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_", 0, U'7', true},
        {"!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_", 0, U'Ç', false}, // not a letter these hold
        {"!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_", 0, U'é', false},
        {"!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_", 0, U'-', false},
        {"!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_", 0, U' ', false},
        {"!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_", 14, U'D', true},
        {"!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_", 16, U'A', false}, // check digits: digits
        {"!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_", 17, U'5', true},
        {"!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_", 2, U'A', false}, // literal
        {"AA-0;1;_", 1, U'b', true},
    };
    for (const Key &k : keys) {
        EXPECT_EQ(EditMask(k.mask).accepts(k.pos, k.ch), k.accepted)
            << k.mask << " pos " << k.pos << " char " << static_cast<unsigned>(k.ch);
    }
}

TEST(EditMask, CursorSkipsLiterals)
{
    const EditMask cpf("!###\\.###\\.###\\-##;1;_");
    EXPECT_EQ(cpf.nextInput(0), 0);
    EXPECT_EQ(cpf.nextInput(3), 4);
    EXPECT_EQ(cpf.nextInput(11), 12);
    EXPECT_EQ(cpf.nextInput(14), 14);
    EXPECT_EQ(cpf.previousInput(4), 2);
    EXPECT_EQ(cpf.previousInput(12), 10);
    EXPECT_EQ(cpf.previousInput(0), -1);
    EXPECT_EQ(cpf.previousInput(14), 13);
    EXPECT_TRUE(cpf.isLiteral(3));
    EXPECT_FALSE(cpf.isLiteral(0));

    const EditMask phone("!\\(\\0**##\\) -####\\-####;1;_");
    EXPECT_EQ(phone.nextInput(0), 4);
    EXPECT_EQ(phone.nextInput(6), 9);
    EXPECT_EQ(phone.previousInput(4), -1);
    EXPECT_EQ(phone.previousInput(9), 5);
}

TEST(EditMask, PartialEntryAndRequiredPositions)
{
    const EditMask cpf("!###\\.###\\.###\\-##;1;_");
    const std::u32string part = type(cpf, U"1234");
    EXPECT_EQ(cpf.storedText(part), "123.4  .   -  ");
    EXPECT_EQ(cpf.displayText(part), "123.4__.___-__");
    EXPECT_TRUE(cpf.complete(part)); // every '#' is optional

    const EditMask required("!000\\.000\\.000\\-00;1;_");
    EXPECT_FALSE(required.complete(type(required, U"1234567890")));
    EXPECT_TRUE(required.complete(type(required, U"12345678901")));

    // Day and month optional, year required.
    const EditMask date("!99/99/00;1;_");
    std::u32string yearOnly(8, U'\0');
    yearOnly[6] = U'2';
    yearOnly[7] = U'6';
    EXPECT_TRUE(date.complete(yearOnly));
    EXPECT_EQ(date.storedText(yearOnly), "  /  /26");
    EXPECT_FALSE(date.complete(type(date, U"1501")));
    EXPECT_TRUE(date.isRequired(6));
    EXPECT_FALSE(date.isRequired(0));

    // "A" requires a letter or digit, "a" leaves it optional.
    const EditMask plate("AAA\\-aaaa;1;_");
    EXPECT_TRUE(plate.isRequired(0));
    EXPECT_FALSE(plate.isRequired(4));
    EXPECT_FALSE(plate.complete(type(plate, U"ab")));
    const std::u32string head = type(plate, U"abc");
    EXPECT_TRUE(plate.complete(head));
    EXPECT_EQ(plate.storedText(head), "ABC-    ");
    EXPECT_EQ(plate.input(0, U'b'), U'B');
    EXPECT_EQ(plate.input(0, U'!'), U'\0');
}

TEST(EditMask, StoredTextsThatDoNotFitTheMask)
{
    const EditMask cpf("!###\\.###\\.###\\-##;1;_");
    // A letter in a digit position is dropped, the rest keeps its place.
    EXPECT_EQ(cpf.storedText(cpf.fromStored("12A.456.789-09")), "12 .456.789-09");
    // Characters without the literals fill the input positions in order.
    EXPECT_EQ(cpf.storedText(cpf.fromStored("123456")), "123.456.   -  ");
    // Too many characters: the surplus is dropped.
    EXPECT_EQ(cpf.storedText(cpf.fromStored("123.456.789-0999")), "123.456.789-09");
    const EditMask cep("!#####\\-###;1;_");
    EXPECT_EQ(cep.storedText(cep.fromStored("12345-67")), "12345-67 ");
    const EditMask date("!99/99/00;1;_");
    EXPECT_EQ(date.storedText(date.fromStored("15/01/06")), "15/01/06");
    // A CNPJ stored with small letters shows (and is stored again) with capitals; a letter in
    // a check-digit position is dropped.
    const EditMask cnpj("!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_");
    EXPECT_EQ(cnpj.storedText(cnpj.fromStored("12.abc.345/01de-35")), "12.ABC.345/01DE-35");
    EXPECT_EQ(cnpj.storedText(cnpj.fromStored("12.ABC.345/01DE-3X")), "12.ABC.345/01DE-3 ");
}

TEST(EditMask, NotationDetails)
{
    EXPECT_TRUE(EditMask("").isEmpty());
    EXPECT_EQ(EditMask("").emptyText(), "");

    // Another blank character, and literals outside ASCII counted as one position each.
    const EditMask temp("00º\\Ç;1;*");
    EXPECT_EQ(temp.length(), 4);
    EXPECT_EQ(temp.blankChar(), U'*');
    EXPECT_EQ(temp.emptyText(), "  ºÇ");
    EXPECT_EQ(temp.displayText(std::u32string(4, U'\0')), "**ºÇ");
    EXPECT_EQ(temp.fromStored("37ºÇ"), (std::u32string{U'3', U'7', U'\0', U'\0'}));
    EXPECT_EQ(temp.storedText(temp.fromStored("37ºÇ")), "37ºÇ");

    // Without saved literals only the typed characters are stored, unfilled ones trimmed.
    const EditMask bare("#####\\-###;0;_");
    EXPECT_FALSE(bare.saveLiterals());
    EXPECT_EQ(bare.storedText(type(bare, U"12345678")), "12345678");
    EXPECT_EQ(bare.storedText(type(bare, U"123")), "123");
    EXPECT_EQ(bare.displayText(type(bare, U"123")), "123__-___");

    // No fields after the picture: literals saved, '_' shown.
    const EditMask plain("00/00");
    EXPECT_TRUE(plain.saveLiterals());
    EXPECT_EQ(plain.displayText(std::u32string(5, U'\0')), "__/__");
}
