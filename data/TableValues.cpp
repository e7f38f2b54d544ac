// Typed values into column values: what a write into a column stores (cut to the width, read
// as a date, a number, an amount or yes/no by the column's kind), and the stored form of the
// record being posted.
#include "data/CellCodec.h"
#include "data/Secret.h"
#include "data/TableImpl.h"
#include "data/TextRules.h"

#include <algorithm>
#include <cstdint>

namespace caldrin {

namespace {

// An untouched masked date edit ("  /  /  ") is an empty date, not a bad one.
bool blankDateText(const std::string &s)
{
    // An empty string passes too, since all_of holds for an empty range.
    return std::all_of(s.begin(), s.end(), [](char c) {
        return c == ' ' || c == '/' || c == ':' || c == '_' || c == '\t';
    });
}

} // namespace

int tableCurrentYear()
{
    return DateTime::localNow().year;
}

// Gives back a value of the column's own kind, or null where the kind allows it. The cases count
// on fail not returning: AutoNumber has no return of its own, and the date case dereferences d
// right after the call.
Value Table::Impl::coerce(const Field &f, const Value &v) const
{
    const std::string &col = f.name();
    switch (f.kind()) {
    case FieldKind::AutoNumber:
        fail("Field '" + col + "' cannot be modified");
    case FieldKind::Text:
    case FieldKind::Memo: {
        if (v.isNull())
            return v;
        std::string s = v.asText();
        // The width counts code points, not bytes, so an accented letter takes one place. A width
        // of 0 leaves the text uncut.
        if (f.width() > 0 && utf8Length(s) > static_cast<std::size_t>(f.width()))
            s = utf8Left(s, static_cast<std::size_t>(f.width()));
        return Value::text(std::move(s));
    }
    case FieldKind::DateTime: {
        if (v.isNull() || v.isDateTime())
            return v;
        if (!v.isText())
            fail("'" + v.asText() + "' não é uma data válida");
        const std::string s = v.asText();
        if (blankDateText(s))
            return Value();
        // The order settles which reading is tried first: "05/03/24" is taken as day, month and
        // year here, while "2024-03-05" has no slash, fails as a time and goes on to fromIso.
        auto d = DateTime::fromBrazilian(s, tableCurrentYear());
        if (!d)
            d = DateTime::fromIso(s);
        if (!d)
            fail("'" + s + "' não é uma data válida");
        return Value::dateTime(*d);
    }
    case FieldKind::SmallInt:
    case FieldKind::Integer: {
        std::int64_t n;
        if (v.isNull())
            return v;
        if (v.isText()) {
            const std::string s = v.asText();
            if (trimmed(s).empty())
                return Value();
            // Digits beyond 64 bits come back clamped rather than as none, so they reach the range
            // check below and are reported as out of limits, not as a bad number.
            const auto p = readInteger(s);
            if (!p)
                fail("'" + v.asText() + "' não é um número inteiro válido");
            n = *p;
        } else {
            // An amount loses its decimals here (12,75 gives 12) and a yes/no gives 1 or 0.
            n = v.asInteger();
        }
        const std::int64_t lo = f.kind() == FieldKind::SmallInt ? -32768 : INT32_MIN;
        const std::int64_t hi = f.kind() == FieldKind::SmallInt ? 32767 : INT32_MAX;
        // A typed number is quoted from its text, because n may hold the clamped limit instead of
        // what was typed.
        if (n < lo || n > hi)
            fail("O valor " + (v.isText() ? std::string(trimmed(v.asText())) : std::to_string(n)) +
                 " está fora dos limites do campo '" + col + "'");
        return Value::integer(n);
    }
    case FieldKind::Currency: {
        if (v.isNull() || v.isCurrency())
            return v;
        if (v.isInteger()) {
            const auto scaled = currencyOfInteger(v.asInteger());
            if (!scaled)
                fail("O valor " + std::to_string(v.asInteger()) +
                     " está fora dos limites do campo '" + col + "'");
            return Value::currency(*scaled);
        }
        const std::string s = v.asText();
        if (trimmed(s).empty())
            return Value();
        // Further decimals are not refused: "1,23456" is stored as 1,2346.
        const DecimalReading p = readDecimal(s);
        // Tested before the missing value, because an amount that is too large has no
        // tenThousandths either and would be reported as not a number.
        if (p.tooLarge)
            fail("O valor " + std::string(trimmed(s)) + " está fora dos limites do campo '" + col +
                 "'");
        if (!p.tenThousandths)
            fail("'" + s + "' não é um valor monetário válido");
        return Value::currency(*p.tenThousandths);
    }
    case FieldKind::Boolean: {
        // Yes/no columns are never null: an empty value is false.
        if (v.isNull())
            return Value::boolean(false);
        if (v.isBoolean())
            return v;
        if (v.isInteger())
            return Value::boolean(v.asInteger() != 0);
        // Folding the case also lets the "True" and "False" that asText writes be read back.
        const std::string s = lowerCase(std::string(trimmed(v.asText())));
        if (s == "true" || s == "1")
            return Value::boolean(true);
        if (s == "false" || s == "0" || s.empty())
            return Value::boolean(false);
        fail("'" + v.asText() + "' não é um valor lógico válido");
    }
    case FieldKind::Bytes: {
        if (v.isNull() || v.isBytes())
            return v;
        const std::string s = v.asText();
        return Value::bytes(Value::Bytes(s.begin(), s.end()));
    }
    }
    return v;
}

// The stored form of what the pending record holds in column i.
Value Table::Impl::storeForm(std::size_t i, const std::vector<Value> *before)
{
    const Field &f = fields[i];
    if (f.secret()) {
        // Without this flag the pending text is not a newly typed secret, and hashing it would
        // replace the real one. The value stored before is carried over, or null when there is
        // none.
        if (!secretPlain[i])
            return before ? (*before)[i] : Value();
        const std::string plain = pending[i].asText();
        // An empty secret is stored as null, not as the hash of an empty text; verifySecret then
        // refuses every attempt against it.
        return plain.empty() ? Value() : Value::text(hashSecret(plain));
    }
    std::string scratch;
    return cellToRawValue(valueToCell(pending[i], scratch));
}

// ---- writing a column ----

void Table::setValue(const std::string &column, const Value &v)
{
    if (!d->pendingState())
        d->fail(kNotEditing);
    const int col = d->requireField(column);
    const auto i = static_cast<std::size_t>(col);
    const Field &f = d->fields[i];
    if (f.secret()) {
        const std::string typed = v.asText();
        // Writing back what was read keeps the stored hash.
        const bool hasStored =
            d->state == TableState::Edit && !d->storedValue(d->rowIndex(d->cur), col).isNull();
        if (typed == Field::secretStandIn && hasStored) {
            d->pending[i] = Value::text(Field::secretStandIn);
            d->secretPlain[i] = 0;
        } else {
            d->pending[i] = Value::text(utf8Left(typed, static_cast<std::size_t>(f.width())));
            d->secretPlain[i] = 1;
        }
    } else {
        d->pending[i] = d->coerce(f, v);
        // One stored form per number, or a consultation by the masked number misses the party.
        if (f.document() && d->pending[i].isText()) {
            const std::string form = documents::normalised(*f.document(), d->pending[i].asText());
            if (!form.empty())
                d->pending[i] = Value::text(form);
        }
    }
    d->written[i] = 1;
    d->modified = true;
    d->notify(TableEvent::FieldChanged, f.name());
}

void Table::setText(const std::string &column, const std::string &text)
{
    setValue(column, Value::text(text));
}

bool Table::verifySecret(const std::string &column, const std::string &typed) const
{
    const int col = d->requireField(column);
    if (!d->fields[static_cast<std::size_t>(col)].secret())
        return value(column).asText() == typed;
    d->ensureSome();
    if (d->state == TableState::Closed || d->state == TableState::Insert || d->cur < 0)
        return false;
    // Compares with the stored row, not with pending: while a record is edited, the secret that
    // counts is still the one last stored.
    const Cell c = d->store.cell(d->rows[d->rowIndex(d->cur)], static_cast<std::size_t>(col));
    if (c.type != Cell::Text || c.size == 0)
        return false;
    return verifySecretHash(std::string(c.data, c.size), typed);
}

} // namespace caldrin
