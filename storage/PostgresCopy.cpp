// The bulk append of rows with their auto-numbers (COPY ... FROM STDIN), for the copy of a desk's
// database from its file to a server and for seeding benchmarks.
#include "storage/PostgresSession.h"

#include "data/SqlNames.h"

namespace caldrin {

using namespace pg;

namespace {

// One value in COPY's text format.
void copyText(const Value &v, FieldKind kind, std::string &out)
{
    // Null is a bare \N. A text that happens to read \N cannot be taken for it, since its
    // backslash is doubled below.
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    std::string text;
    if (v.isBytes()) {
        static const char hex[] = "0123456789abcdef";
        // The line receives two backslashes, which COPY reads as one, so the byte 0x1F arrives as
        // \x1f. Returning early keeps the escaping loop from doubling them again.
        out += "\\\\x";
        for (unsigned char b : v.asBytes()) {
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        return;
    }
    if (v.isInteger()) {
        const std::int64_t i = v.asInteger();
        // An integer bound for a currency column is already in ten-thousandths, as in the currency
        // branch: 12500 stands for 1.25.
        text = kind == FieldKind::Currency  ? currencyText(i)
               : kind == FieldKind::Boolean ? (i ? "t" : "f")
                                            : std::to_string(i);
    } else if (v.isCurrency()) {
        text = currencyText(v.asCurrency().tenThousandths);
    } else if (v.isBoolean()) {
        text = v.asBoolean() ? "t" : "f";
    } else if (v.isDateTime()) {
        text = v.asDateTime().toIso();
    } else {
        text = v.asText();
    }
    // Tab and newline separate columns and rows in this format, so they must be escaped inside a
    // value.
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

} // namespace

// Calls `produce` once with a function that appends one row, and returns how many rows were
// pushed. The rows carry their own keys, so the sequence is moved afterwards.
std::int64_t PostgresEngine::copyIn(const std::string &table, const std::vector<ColumnDef> &cols,
                                    const std::function<void(const RowPush &push)> &produce)
{
    d->ensureConnected();
    d->check(PQexec(d->conn.get(),
                    ("COPY " + quoteId(table) + " (" + columnList(cols) + ") FROM STDIN").c_str()));
    std::int64_t count = 0;
    std::string buf;
    auto flush = [&] {
        if (PQputCopyData(d->conn.get(), buf.data(), static_cast<int>(buf.size())) != 1)
            d->fail("cópia interrompida: " + d->connectionError());
        buf.clear();
    };
    try {
        // A row shorter than `cols` is filled up with nulls; values beyond `cols` are ignored.
        produce([&](const std::vector<Value> &row) {
            for (std::size_t i = 0; i < cols.size(); ++i) {
                if (i)
                    buf += '\t';
                copyText(i < row.size() ? row[i] : Value(), cols[i].kind, buf);
            }
            buf += '\n';
            ++count;
            if (buf.size() > (1 << 20))
                flush();
        });
        flush();
    } catch (...) {
        // Ending with a message makes the server fail the COPY, so none of its rows stay; the
        // result is read off before the error goes on.
        PQputCopyEnd(d->conn.get(), "cópia cancelada");
        PQclear(PQgetResult(d->conn.get()));
        throw;
    }
    if (PQputCopyEnd(d->conn.get(), nullptr) != 1)
        d->fail("cópia interrompida: " + d->connectionError());
    // The server's verdict on the rows comes only here, after the end of the data.
    d->check(PQgetResult(d->conn.get()), "COPY " + table);
    // libpq takes no new command until PQgetResult has returned null.
    while (PGresult *rest = PQgetResult(d->conn.get()))
        PQclear(rest);
    // With a highest key of 41 the next number is 42. An empty table gives setval(1, false), so
    // its next number is 1.
    if (const ColumnDef *key = keyOf(cols)) {
        const auto &seq = d->sequenceOf(table, key->name);
        Params p(1);
        p.addText(seq);
        d->run("SELECT setval($1::regclass, greatest((SELECT coalesce(max(" + quoteId(key->name) +
                   "), 0) FROM " + quoteId(table) + "), 1), (SELECT count(*) > 0 FROM " +
                   quoteId(table) + "))",
               p);
    }
    return count;
}

} // namespace caldrin
