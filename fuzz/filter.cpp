// The filter parser and evaluator: any expression is read or refused with DataError, and a
// prepared filter evaluates any row value without undefined behaviour.
#include "Input.h"

#include "data/Filter.h"
#include "data/Table.h"

using namespace caldrin;

// Takes a filter expression from the input, gives each of its clauses a column kind, prepares it,
// then matches up to four rows of made-up values against it. A DataError from parsing, preparing
// or matching is an accepted refusal and ends the run normally; another exception would escape to
// the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::string expression = in.text();
    try {
        Filter f = Filter::parse(expression, "TbFuzz");
        std::vector<FieldKind> kinds;
        for (std::size_t i = 0; i < f.clauses().size(); ++i)
            kinds.push_back(static_cast<FieldKind>(in.byte() % 9));
        // The year runs from 1900 to 2410 in steps of two.
        f.prepare(kinds, 1900 + in.byte() * 2);
        for (int row = 0; row < 4 && !in.empty(); ++row) {
            std::vector<Value> values;
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                // Once the input runs out byte() gives 0, so the rest of the row is filled with
                // Value().
                switch (in.byte() % 6) {
                case 0:
                    values.push_back(Value());
                    break;
                case 1:
                    values.push_back(Value::integer(in.integer()));
                    break;
                case 2:
                    values.push_back(Value::currency(in.integer()));
                    break;
                case 3:
                    values.push_back(Value::boolean(in.byte() & 1));
                    break;
                case 4:
                    values.push_back(Value::text(in.text()));
                    break;
                default:
                    // The remainder keeps the serial between -2999.999 and 2999.999: 1234567
                    // becomes 1234.567.
                    values.push_back(Value::dateTime(DateTime::fromSerial(
                        static_cast<double>(in.integer() % 3'000'000) / 1000.0)));
                    break;
                }
            }
            (void)f.matches([&](std::size_t i) { return values[i]; });
        }
    } catch (const DataError &) {
    }
    return 0;
}
