// Raw cell <-> value conversions (see CellCodec.h).
#include "data/CellCodec.h"

namespace caldrin {

// The cell's stored type is switched on first and the column's kind only refines it, so a cell
// that does not fit its column still yields a value instead of an error.
Value cellToValue(const Cell &cell, FieldKind kind)
{
    switch (cell.type) {
    case Cell::Null:
        return Value();
    case Cell::Integer:
        switch (kind) {
        case FieldKind::Currency:
            // The integer is already in ten-thousandths: 123400 stands for 12.34.
            return Value::currency(cell.i);
        case FieldKind::Boolean:
            return Value::boolean(cell.i != 0);
        case FieldKind::Text:
        case FieldKind::Memo: {
            // A number found in a text column becomes its digits, 42 giving "42". The temporary
            // cell points into `digits`, which is fine because cellToRawValue copies the
            // characters before returning.
            const std::string digits = std::to_string(cell.i);
            return cellToRawValue(Cell{Cell::Text, 0, digits.data(), digits.size()});
        }
        default:
            return Value::integer(cell.i);
        }
    case Cell::Text:
        if (kind == FieldKind::DateTime) {
            // Text that does not parse as a date falls through and is returned as plain text, so
            // the stored content stays visible.
            if (auto d = DateTime::fromIso(std::string_view(cell.data, cell.size)))
                return Value::dateTime(*d);
        }
        if (kind == FieldKind::Bytes)
            return cellToRawValue(Cell{Cell::Blob, 0, cell.data, cell.size});
        return cellToRawValue(cell);
    case Cell::Blob:
        if (kind == FieldKind::Text || kind == FieldKind::Memo)
            return cellToRawValue(Cell{Cell::Text, 0, cell.data, cell.size});
        return cellToRawValue(cell);
    }
    return Value();
}

Value cellToRawValue(const Cell &cell)
{
    switch (cell.type) {
    case Cell::Null:
        return Value();
    case Cell::Integer:
        return Value::integer(cell.i);
    case Cell::Text:
        // The explicit size keeps any zero bytes inside the text.
        return Value::text(std::string(cell.data, cell.size));
    case Cell::Blob: {
        const auto *p = reinterpret_cast<const unsigned char *>(cell.data);
        return Value::bytes(Value::Bytes(p, p + cell.size));
    }
    }
    return Value();
}

// Text and dates are held in `scratch`, while a bytes cell points into the value itself. Both must
// therefore stay alive and unchanged while the cell is used, and cells in use together each need
// their own scratch.
Cell valueToCell(const Value &v, std::string &scratch)
{
    Cell c;
    if (v.isNull()) {
        c.type = Cell::Null;
    } else if (v.isText()) {
        scratch = v.asText();
        c.type = Cell::Text;
        c.data = scratch.data();
        c.size = scratch.size();
    } else if (v.isInteger()) {
        c.type = Cell::Integer;
        c.i = v.asInteger();
    } else if (v.isCurrency()) {
        c.type = Cell::Integer;
        c.i = v.asCurrency().tenThousandths;
    } else if (v.isBoolean()) {
        c.type = Cell::Integer;
        c.i = v.asBoolean() ? 1 : 0;
    } else if (v.isDateTime()) {
        scratch = v.asDateTime().toIso();
        c.type = Cell::Text;
        c.data = scratch.data();
        c.size = scratch.size();
    } else if (v.isBytes()) {
        const auto &b = v.asBytes();
        c.type = Cell::Blob;
        c.data = reinterpret_cast<const char *>(b.data());
        c.size = b.size();
    }
    return c;
}

} // namespace caldrin
