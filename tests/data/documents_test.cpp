// CPF and CNPJ rules: known numbers, every single-character slip, and the shapes refused.
#include "data/DocumentRules.h"

#include <gtest/gtest.h>

using namespace caldrin;
using documents::Kind;
using documents::Status;

namespace {

struct Known
{
    Kind kind;
    const char *masked, *bare;
};

const Known kKnown[] = {
    {Kind::Cpf, "111.444.777-35", "11144477735"},
    {Kind::Cpf, "123.456.789-09", "12345678909"},
    {Kind::Cnpj, "12.345.678/0001-95", "12345678000195"},
    {Kind::Cnpj, "11.222.333/0001-81", "11222333000181"},
    {Kind::Cnpj, "12.ABC.345/01DE-35", "12ABC34501DE35"},
    {Kind::Cnpj, "AA.345.678/000A-29", "AA345678000A29"},
};

bool isPunctuation(char c)
{
    return c == '.' || c == '/' || c == '-';
}

} // namespace

TEST(DocumentRules, KnownNumbersAreValidMaskedAndBare)
{
    for (const Known &k : kKnown) {
        SCOPED_TRACE(k.masked);
        EXPECT_EQ(documents::status(k.kind, k.masked), Status::Valid);
        EXPECT_EQ(documents::status(k.kind, k.bare), Status::Valid);
        EXPECT_EQ(documents::bare(k.kind, k.masked), k.bare);
        EXPECT_EQ(documents::bare(k.kind, k.bare), k.bare);
        EXPECT_EQ(documents::masked(k.kind, k.bare), k.masked);
        EXPECT_EQ(documents::masked(k.kind, k.masked), k.masked);
        const std::string bare = k.bare;
        EXPECT_EQ(documents::checkDigits(k.kind, bare.substr(0, bare.size() - 2)),
                  bare.substr(bare.size() - 2));
        // A number of one kind is never one of the other.
        const Kind other = k.kind == Kind::Cpf ? Kind::Cnpj : Kind::Cpf;
        EXPECT_EQ(documents::status(other, k.masked), Status::Invalid);
    }
}

TEST(DocumentRules, EverySingleCharacterSlipIsCaught)
{
    // Modulus 11 cannot see a character replaced by one whose value differs by a multiple of
    // 11 ("1" and "G", "6" and "A" in a CNPJ): such a number is valid, which also shows that a
    // letter counts as its code minus 48. Nor can it tell a remainder of 0 from one of 1.
    const std::string remainderTwin = "223.456.789-09";
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int slips = 0;
    for (const Known &k : kKnown) {
        const std::string number = k.masked;
        for (std::size_t i = 0; i < number.size(); ++i) {
            if (isPunctuation(number[i]))
                continue;
            const bool letterPosition = k.kind == Kind::Cnpj && i < number.size() - 3;
            const std::string others = "0123456789" + (letterPosition ? letters : "");
            for (char c : others) {
                if (c == number[i])
                    continue;
                std::string slip = number;
                slip[i] = c;
                const bool unseen = (c - number[i]) % 11 == 0 || slip == remainderTwin;
                const Status want = unseen ? Status::Valid : Status::Invalid;
                EXPECT_EQ(documents::status(k.kind, slip), want) << slip;
                EXPECT_EQ(documents::status(k.kind, documents::bare(k.kind, slip)), want) << slip;
                ++slips;
            }
        }
    }
    EXPECT_GT(slips, 1000);
}

TEST(DocumentRules, ShapesThatAreNoNumber)
{
    struct Case
    {
        Kind kind;
        const char *text;
        Status status;
    };
    const Case cases[] = {
        // Blank: an untouched edit, nothing stored.
        {Kind::Cpf, "", Status::Blank},
        {Kind::Cpf, "   .   .   -  ", Status::Blank},
        {Kind::Cnpj, "  .   .   /    -  ", Status::Blank},
        // Typed in part.
        {Kind::Cpf, "123.456.7  -  ", Status::Incomplete},
        {Kind::Cnpj, "12.ABC.345/01DE-3 ", Status::Incomplete},
        {Kind::Cnpj, " 2.345.678/0001-95", Status::Incomplete},
        // One repeated digit: the check digits compute, the number does not exist.
        {Kind::Cpf, "111.111.111-11", Status::Invalid},
        {Kind::Cpf, "00000000000", Status::Invalid},
        {Kind::Cnpj, "00.000.000/0000-00", Status::Invalid},
        {Kind::Cnpj, "11111111111111", Status::Invalid},
        // Letters only as capitals, only in a CNPJ, never in its check digits.
        {Kind::Cnpj, "12.abc.345/01de-35", Status::Invalid},
        {Kind::Cnpj, "12.ABC.345/01DE-3A", Status::Invalid},
        {Kind::Cpf, "123.45A.789-09", Status::Invalid},
        {Kind::Cnpj, "12.ÇBC.345/01DE-35", Status::Invalid},
        // Punctuation out of place, or a length of neither form.
        {Kind::Cpf, "123-456.789.09", Status::Invalid},
        {Kind::Cpf, "123.456.789-0", Status::Invalid},
        {Kind::Cpf, "1234567890", Status::Invalid},
        {Kind::Cnpj, "12.345.678/000195", Status::Invalid},
    };
    for (const Case &c : cases)
        EXPECT_EQ(documents::status(c.kind, c.text), c.status) << c.text;

    // Neither form: no bare or masked form either.
    EXPECT_EQ(documents::bare(Kind::Cpf, "123.456.7  -  "), "");
    EXPECT_EQ(documents::masked(Kind::Cnpj, "12.345.678/000195"), "");
    EXPECT_EQ(documents::checkDigits(Kind::Cnpj, "12abc34501de"), "");
    EXPECT_EQ(documents::checkDigits(Kind::Cpf, "12345678"), "");
}
