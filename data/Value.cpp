// Calendar helpers, value accessors and the UTF-8 width helpers of the data layer.
#include "data/Value.h"

#include "data/DataError.h"
#include "data/TextRules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace caldrin {

namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(int y, int m, int d)
{
    // Years are counted from March, which puts the leap day at the very end; January and February
    // therefore belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so the 399 makes negative years round down to their own
    // 400-year era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The term with 153 gives the days before each month counted from March: 0 for March, 31 for
    // April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, through the same March-based years and 400-year eras.
void civilFromDays(std::int64_t z, int &y, int &m, int &d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days that have gone by, so that dividing by 365 lands on the right year
    // of the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the year before, so they get their year back.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Day 0 of serial dates, 25569 days before 1970-01-01; serial and fromSerial both measure from it.
const std::int64_t kSerialEpoch = daysFromCivil(1899, 12, 30);

// A small cursor over the text being parsed.
struct Scan
{
    // A view only: the text scanned must outlive the cursor, which is why the parsers keep their
    // trimmed copy in a local.
    std::string_view s;
    std::size_t i = 0;
    bool end() const { return i >= s.size(); }
    bool peek(char c) const { return !end() && s[i] == c; }
    bool eat(char c)
    {
        if (!peek(c))
            return false;
        ++i;
        return true;
    }
    // Reads between min and max digits; -1 when fewer than min.
    int digits(int min, int max, int *count = nullptr)
    {
        // Stops at max even if more digits follow, leaving them to the next step. No caller asks
        // for more than 4, so v cannot overflow.
        int n = 0, v = 0;
        while (n < max && !end() && s[i] >= '0' && s[i] <= '9') {
            v = v * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        if (count)
            *count = n;
        return n >= min ? v : -1;
    }
    void blanks()
    {
        while (!end() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
    }
};

// Rejects 24:00 and a leap second of 60.
bool validTime(int h, int mi, int s, int ms)
{
    return h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 60 && ms >= 0 && ms < 1000;
}

// HH:mm[:ss[.zzz]]
bool readTime(Scan &sc, DateTime &dt)
{
    const int h = sc.digits(1, 2);
    if (h < 0 || !sc.eat(':'))
        return false;
    const int mi = sc.digits(2, 2);
    if (mi < 0)
        return false;
    int s = 0, ms = 0;
    if (sc.eat(':')) {
        s = sc.digits(2, 2);
        if (s < 0)
            return false;
        if (sc.eat('.')) {
            int n = 0;
            ms = sc.digits(1, 3, &n);
            if (ms < 0)
                return false;
            // The digits are a fraction, so they are scaled by how many were read: ".5" is 500 ms
            // and ".05" is 50 ms.
            for (; n < 3; ++n)
                ms *= 10;
            while (!sc.end() && sc.s[sc.i] >= '0' && sc.s[sc.i] <= '9')
                ++sc.i; // finer fractions are dropped
        }
    }
    if (!validTime(h, mi, s, ms))
        return false;
    // dt is written only once the whole time is known to be valid, and its date part is left
    // alone.
    dt.hour = h;
    dt.minute = mi;
    dt.second = s;
    dt.msec = ms;
    return true;
}

std::string formatCurrency(std::int64_t v)
{
    const bool neg = v < 0;
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart.
    const std::uint64_t a = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    char frac[8];
    std::snprintf(frac, sizeof frac, "%04llu", static_cast<unsigned long long>(a % 10000));
    std::string f(frac);
    // Trailing zeros go, but two decimals stay: 125000 gives "12,50" and 123456 gives "12,3456".
    while (f.size() > 2 && f.back() == '0')
        f.pop_back();
    std::string out = neg ? "-" : "";
    out += std::to_string(a / 10000);
    out += ',';
    out += f;
    return out;
}

} // namespace

bool DateTime::validDate(int year, int month, int day)
{
    // Checked first, as the month indexes the table of days below.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

DateTime DateTime::localNow()
{
    const std::time_t now = std::time(nullptr);
    // Filled by the reentrant calls below instead of the C library's shared buffer; the two
    // platforms take their arguments in opposite order.
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    // tm counts years from 1900 and months from 0.
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

const char *kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::AutoNumber:
        return "auto-numeração";
    case FieldKind::Text:
        return "texto";
    case FieldKind::DateTime:
        return "data-hora";
    case FieldKind::Currency:
        return "moeda";
    case FieldKind::SmallInt:
        return "inteiro curto";
    case FieldKind::Integer:
        return "inteiro";
    case FieldKind::Boolean:
        return "sim/não";
    case FieldKind::Memo:
        return "memorando";
    case FieldKind::Bytes:
        return "bytes";
    }
    return "?";
}

std::string DateTime::toIso() const
{
    // The time is written even at midnight, the milliseconds only when not zero; fromIso accepts
    // either form.
    char buf[40];
    if (msec)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, hour,
                      minute, second, msec);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                      minute, second);
    return buf;
}

std::optional<DateTime> DateTime::fromIso(std::string_view text)
{
    const std::string t(trimmed(text));
    Scan sc{t};
    DateTime dt;
    // A lone time is a time-only value.
    if (t.size() >= 3 && (t[1] == ':' || t[2] == ':')) {
        if (!readTime(sc, dt) || !sc.end())
            return std::nullopt;
        return dt;
    }
    const int y = sc.digits(4, 4);
    if (y < 0 || !sc.eat('-'))
        return std::nullopt;
    const int m = sc.digits(1, 2);
    if (m < 0 || !sc.eat('-'))
        return std::nullopt;
    const int d = sc.digits(1, 2);
    if (d < 0 || !validDate(y, m, d))
        return std::nullopt;
    dt.year = y;
    dt.month = m;
    dt.day = d;
    // The time is optional, but once a separator is there a valid time must follow.
    if (sc.eat(' ') || sc.eat('T')) {
        if (!readTime(sc, dt))
            return std::nullopt;
    }
    if (!sc.end())
        return std::nullopt;
    return dt;
}

std::string DateTime::toBrazilian() const
{
    if (isTimeOnly())
        return toTimeOfDay();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", day, month, year % 100);
    return hasTime() ? buf + (' ' + toTimeOfDay()) : std::string(buf);
}

std::string DateTime::toFullDate() const
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, month, year);
    return buf;
}

std::string DateTime::toTimeOfDay() const
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

std::optional<DateTime> DateTime::fromBrazilian(std::string_view text, int currentYear)
{
    const std::string t(trimmed(text));
    Scan sc{t};
    DateTime dt;
    // Without a slash the text can only be a time, and dt keeps its default date.
    if (t.find('/') == std::string::npos) {
        if (!readTime(sc, dt) || !sc.end())
            return std::nullopt;
        return dt;
    }
    const int d = sc.digits(1, 2);
    if (d < 0 || !sc.eat('/'))
        return std::nullopt;
    const int m = sc.digits(1, 2);
    if (m < 0 || !sc.eat('/'))
        return std::nullopt;
    // n tells how many digits the year had: two go through the window below, three are refused,
    // four are taken as they are.
    int n = 0;
    int y = sc.digits(2, 4, &n);
    if (y < 0 || n == 3)
        return std::nullopt;
    if (n == 2) {
        // The hundred years that begin 80 years before the current year.
        const int base = currentYear - 80;
        // With 2024 as the current year, base is 1944: "50" becomes 1950, while "24" first becomes
        // 1924, falls below base and moves to 2024.
        y += base - base % 100;
        if (y < base)
            y += 100;
    }
    // Waits for the full year, since 29/02 depends on it.
    if (!validDate(y, m, d))
        return std::nullopt;
    dt.year = y;
    dt.month = m;
    dt.day = d;
    sc.blanks();
    if (!sc.end()) {
        if (!readTime(sc, dt))
            return std::nullopt;
        sc.blanks();
        if (!sc.end())
            return std::nullopt;
    }
    return dt;
}

double DateTime::serial() const
{
    // Whole days come first and the time is added as a fraction of a day. 1899-12-29 06:00 is day
    // -1 with 0.25, giving -1.25.
    const double days = static_cast<double>(daysFromCivil(year, month, day) - kSerialEpoch);
    const double frac = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
    // The platform's serial dates before the epoch keep the time as a positive fraction.
    return days >= 0 ? days + frac : days - frac;
}

DateTime DateTime::fromSerial(double serial)
{
    double whole = std::trunc(serial);
    // The time is the distance from the whole part whatever the sign, matching serial: -1.25 gives
    // day -1 and 06:00.
    double frac = std::fabs(serial - whole);
    // Rounding to the millisecond absorbs the error of the binary fraction, but may reach a full
    // day: 1.9999999999 gives 86400000 ms, which the test below turns into midnight of day 2.
    auto ms = static_cast<std::int64_t>(std::llround(frac * 86400000.0));
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += serial >= 0 ? 1 : -1;
    }
    DateTime dt;
    civilFromDays(static_cast<std::int64_t>(whole) + kSerialEpoch, dt.year, dt.month, dt.day);
    dt.hour = static_cast<int>(ms / 3600000);
    dt.minute = static_cast<int>(ms / 60000 % 60);
    dt.second = static_cast<int>(ms / 1000 % 60);
    dt.msec = static_cast<int>(ms % 1000);
    return dt;
}

// Null and the empty text both come out empty, so callers that must tell them apart test isNull
// first. Amounts use the decimal comma, in a form readDecimal reads back.
std::string Value::asText() const
{
    struct V
    {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string &s) const { return s; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(const Currency &c) const { return formatCurrency(c.tenThousandths); }
        std::string operator()(const DateTime &d) const { return d.toBrazilian(); }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(const Bytes &b) const { return std::string(b.begin(), b.end()); }
    };
    return std::visit(V{}, m_v);
}

std::int64_t Value::asInteger() const
{
    if (auto p = std::get_if<std::int64_t>(&m_v))
        return *p;
    if (auto p = std::get_if<bool>(&m_v))
        return *p ? 1 : 0;
    // Cuts toward zero: -1,75 gives -1.
    if (auto p = std::get_if<Currency>(&m_v))
        return p->tenThousandths / 10000;
    // Lenient, unlike readInteger: "12abc" gives 12 and "abc" gives 0. coerce therefore reads
    // typed numbers with readInteger.
    if (auto p = std::get_if<std::string>(&m_v))
        return std::strtoll(p->c_str(), nullptr, 10);
    return 0;
}

bool Value::asBoolean() const
{
    if (auto p = std::get_if<bool>(&m_v))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&m_v))
        return *p != 0;
    // Just these spellings count, with no trimming; other texts are false rather than an error.
    if (auto p = std::get_if<std::string>(&m_v))
        return *p == "True" || *p == "true" || *p == "TRUE" || *p == "1";
    return false;
}

DateTime Value::asDateTime() const
{
    if (auto p = std::get_if<DateTime>(&m_v))
        return *p;
    if (auto p = std::get_if<std::string>(&m_v)) {
        // Text is read in ISO form only; a Brazilian date such as "05/03/2024" ends in the default
        // DateTime, as null does.
        if (auto d = DateTime::fromIso(*p))
            return *d;
    }
    return DateTime{};
}

Value::Currency Value::asCurrency() const
{
    if (auto p = std::get_if<Currency>(&m_v))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&m_v)) {
        // A whole number too large to scale throws instead of wrapping. Text is not parsed here
        // and gives a default Currency.
        if (const auto scaled = currencyOfInteger(*p))
            return Currency{*scaled};
        throw DataError("O valor " + std::to_string(*p) + " está fora dos limites de um valor "
                        "monetário");
    }
    return Currency{};
}

const Value::Bytes &Value::asBytes() const
{
    // Static, so the reference returned for other kinds stays valid; a reference to real bytes
    // lasts only as long as this value holds them.
    static const Bytes empty;
    if (auto p = std::get_if<Bytes>(&m_v))
        return *p;
    return empty;
}

std::optional<std::int64_t> currencyOfInteger(std::int64_t whole)
{
    // The bound is the same on both sides, so a scaled result can always be negated, as
    // readDecimal does.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10000;
    if (whole > limit || whole < -limit)
        return std::nullopt;
    return whole * 10000;
}

std::size_t utf8Length(std::string_view s)
{
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: "ção" has 5 bytes and
    // length 3.
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string utf8Left(std::string_view s, std::size_t n)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Cuts just before character n + 1 begins, so no character is split: the first 2 of
            // "ção" are "çã", 4 bytes.
            if (seen == n)
                return std::string(s.substr(0, i));
            ++seen;
        }
    }
    return std::string(s);
}

} // namespace caldrin
