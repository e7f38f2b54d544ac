// A column value as the table objects hold it, and the calendar helpers the data layer
// uses for date-time columns. No Qt here.
#pragma once

#include "data/FieldKind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace caldrin {

/// The kind's name in the data layer's messages and reports: "inteiro curto", "data-hora"...
const char *kindName(FieldKind kind);

/// A calendar date and time of day, without time zone. The "zero" date 30/12/1899 carries a
/// time-only value, as the time columns (Hora, H_In, H_Fim, Duracao) hold.
struct DateTime
{
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;

    auto operator<=>(const DateTime &) const = default;
    bool hasTime() const { return hour || minute || second || msec; }
    bool isTimeOnly() const { return year == 1899 && month == 12 && day == 30; }

    /// Stored form: "YYYY-MM-DD HH:MM:SS.mmm" (milliseconds only when not zero).
    std::string toIso() const;
    static std::optional<DateTime> fromIso(std::string_view text);

    /// Brazilian short forms: "dd/mm/yy" for a date, "HH:mm:ss" for a time-only value,
    /// "dd/mm/yy HH:mm:ss" for both.
    std::string toBrazilian() const;
    /// The day with its four-digit year, "dd/mm/yyyy"; the time of day is left out.
    std::string toFullDate() const;
    /// The time of day to the second, "HH:mm:ss"; the date is left out.
    std::string toTimeOfDay() const;
    /// Reads dd/mm/yy or dd/mm/yyyy with an optional HH:mm[:ss], or a lone HH:mm[:ss]. A two-digit
    /// year falls in the hundred years that begin 80 years before `currentYear`.
    static std::optional<DateTime> fromBrazilian(std::string_view text, int currentYear);

    static bool validDate(int year, int month, int day);
    /// The machine's local date and time to the second.
    static DateTime localNow();
    /// Days since 30/12/1899 plus the fraction of the day (the platform's serial date).
    double serial() const;
    static DateTime fromSerial(double serial);
};

/// Null, text (also memo), integer (auto-number, small integer, integer), currency (an integer
/// of ten-thousandths), date-time, yes/no or bytes.
class Value
{
public:
    struct Currency
    {
        std::int64_t tenThousandths = 0;
        auto operator<=>(const Currency &) const = default;
    };
    using Bytes = std::vector<unsigned char>;

    Value() = default;
    static Value text(std::string s) { return Value(Storage(std::move(s))); }
    static Value integer(std::int64_t i) { return Value(Storage(i)); }
    static Value currency(std::int64_t tenThousandths) { return Value(Storage(Currency{tenThousandths})); }
    static Value dateTime(DateTime d) { return Value(Storage(d)); }
    static Value boolean(bool b) { return Value(Storage(b)); }
    static Value bytes(Bytes b) { return Value(Storage(std::move(b))); }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isText() const { return std::holds_alternative<std::string>(m_v); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(m_v); }
    bool isCurrency() const { return std::holds_alternative<Currency>(m_v); }
    bool isDateTime() const { return std::holds_alternative<DateTime>(m_v); }
    bool isBoolean() const { return std::holds_alternative<bool>(m_v); }
    bool isBytes() const { return std::holds_alternative<Bytes>(m_v); }

    /// Accessors for the held type; a null or other type gives the type's empty value.
    std::string asText() const;      // integers and dates are formatted, null is ""
    std::int64_t asInteger() const;  // 0 when null
    bool asBoolean() const;          // false when null
    DateTime asDateTime() const;
    Currency asCurrency() const; // DataError for an integer too large for a currency
    const Bytes &asBytes() const;

    bool operator==(const Value &) const = default;

private:
    using Storage = std::variant<std::monostate, std::string, std::int64_t, Currency, DateTime, bool, Bytes>;
    explicit Value(Storage s) : m_v(std::move(s)) {}
    Storage m_v;
};

/// A whole number of reais as ten-thousandths; none when that leaves 64 bits.
std::optional<std::int64_t> currencyOfInteger(std::int64_t whole);

/// Number of Unicode code points in a UTF-8 text.
std::size_t utf8Length(std::string_view s);
/// The first `n` code points of a UTF-8 text.
std::string utf8Left(std::string_view s, std::size_t n);

} // namespace caldrin
