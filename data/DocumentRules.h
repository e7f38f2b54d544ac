// The rules of the two Brazilian taxpayer numbers the desk works with: the CPF of a person and
// the CNPJ of a company, numeric or alphanumeric (twelve letters or digits, then two numeric
// check digits). Check digits, the masked ("123.456.789-09", "12.ABC.345/01DE-35") and the bare
// form, the edit masks every screen uses for them, and the operator's refusal texts.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace caldrin::documents {

enum class Kind { Cpf, Cnpj };

/// Edit masks (the data layer's notation). Literals are stored, so the stored text is the
/// masked form. Registration screens: every position optional, digits only (a sign position
/// would take the "-" of a number typed as printed).
inline const char *const cpfMask = "!999\\.999\\.999\\-99;1;_";
/// The locators' CPF edit: every digit required.
inline const char *const cpfRequiredMask = "!000\\.000\\.000\\-00;1;_";
/// Letters or digits in the first twelve positions (typed letters become capitals), digits in
/// the last two; every position optional.
inline const char *const cnpjMask = "!aa\\.aaa\\.aaa\\/aaaa\\-99;1;_";

/// The codes of the UF lists (state of an address), in the order the lists show them.
inline constexpr std::array<const char *, 26> ufCodes = {
    "AC", "AL", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
    "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

/// What a typed or stored text is as a number of that kind.
enum class Status {
    Blank,      // nothing but blanks and punctuation: no number at all
    Incomplete, // some positions filled, not all
    Invalid,    // every position filled, but not a number of this kind (check digits, letters)
    Valid,
};

/// Number of characters of the bare form (11 for a CPF, 14 for a CNPJ).
int bareLength(Kind kind);

/// The status of a text in the masked or the bare form. Letters count only in the first
/// twelve positions of a CNPJ and only as capitals; a number of one repeated character is
/// invalid although its check digits compute.
Status status(Kind kind, std::string_view text);

/// The two check digits of the base (9 digits for a CPF, 12 letters or digits for a CNPJ);
/// "" when the base has another length or a character its positions cannot hold.
std::string checkDigits(Kind kind, std::string_view base);

/// The characters of a masked or bare text without punctuation and blanks ("" for a text in
/// neither form).
std::string bare(Kind kind, std::string_view text);
/// The masked form of a masked or bare text ("" for a text in neither form).
std::string masked(Kind kind, std::string_view text);
/// The masked form of a text that holds one whole number of `kind` as an operator may give it:
/// with or without its punctuation, punctuation anywhere, spaces, small letters in a CNPJ
/// ("" when the text holds no such number). Check digits are not looked at.
std::string normalised(Kind kind, std::string_view text);

/// "CPF" / "CNPJ".
const char *name(Kind kind);
/// The refusal of a number that is not valid: "CPF inválido! Confira os números digitados."
std::string invalidMessage(Kind kind);
/// The warning when a chosen record holds a number that is not valid.
std::string storedInvalidMessage(Kind kind);

} // namespace caldrin::documents
