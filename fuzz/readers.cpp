// The Brazilian date and money readers: dates and times as typed and as stored, and amounts
// written as text into a currency column (read back, they give the same amount).
#include "FakeEngine.h"
#include "Input.h"

#include <cstdlib>

using namespace caldrin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in(data, size);
    const int year = 1900 + in.byte() * 2;
    const std::string typed = in.text();
    if (const auto d = DateTime::fromBrazilian(typed, year)) {
        if (!d->isTimeOnly() && !DateTime::validDate(d->year, d->month, d->day))
            std::abort();
        if (DateTime::fromIso(d->toIso()) != d)
            std::abort();
        (void)d->toBrazilian();
        (void)DateTime::fromSerial(d->serial());
    }
    if (const auto d = DateTime::fromIso(typed))
        (void)d->toBrazilian();

    static Database db(std::make_unique<fuzz::FakeEngine>());
    static Table t(db, "TbFuzz", "TbFuzz");
    try {
        if (!t.active())
            t.open();
        t.append();
        t.setText("Valor", typed);
        const Value v = t.value("Valor");
        if (!v.isNull()) {
            // The column's own text reads back to the same amount.
            t.setText("Valor", t.text("Valor"));
            if (t.value("Valor") != v)
                std::abort();
        }
    } catch (const DataError &) {
    }
    try {
        t.setValue("Valor", Value::integer(in.integer()));
    } catch (const DataError &) {
    }
    try {
        (void)Value::integer(in.integer()).asCurrency();
    } catch (const DataError &) {
    }
    t.cancel();
    return 0;
}
