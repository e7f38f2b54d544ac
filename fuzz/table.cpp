// The table object over an engine in memory: any sequence of record operations either works or
// ends in DataError, and the current record always lies within the visible rows.
#include "FakeEngine.h"
#include "Input.h"

#include <cstdlib>

using namespace caldrin;

// Runs up to 64 steps on one Table, each taking a column byte, an operation byte and whatever
// arguments that operation reads. A DataError ends the step, not the run, so later steps work on
// the state a failure left behind. After each step, failed or not, an open table has its record
// position checked and its texts read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in(data, size);
    auto engine = std::make_unique<fuzz::FakeEngine>();
    // Taken before the pointer is moved into the Database, so that a step can still set
    // failNextWrite.
    fuzz::FakeEngine &fake = *engine;
    Database db(std::move(engine));
    Table t(db, "TbFuzz", "TbFuzz");
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        const char *column = fuzz::kColumns[in.byte() % 10];
        try {
            switch (in.byte() % 17) {
            case 0:
                t.open();
                break;
            case 1:
                t.close();
                break;
            case 2:
                t.append();
                break;
            case 3:
                t.edit();
                break;
            case 4:
                t.post();
                break;
            case 5:
                t.cancel();
                break;
            case 6:
                t.remove();
                break;
            case 7:
                t.refresh();
                break;
            case 8:
                t.locate(column, in.text(), in.byte() & 1);
                break;
            case 9:
                t.setFilter(in.text());
                break;
            case 10:
                t.setFiltered(in.byte() & 1);
                break;
            case 11:
                // Gives -8 to 247, so targets before the first row and past the last are tried
                // too.
                t.moveTo(in.byte() - 8);
                break;
            case 12:
                (in.byte() & 1) ? t.next() : t.prior();
                break;
            case 13:
                t.setText(column, in.text());
                break;
            case 14:
                t.setValue(column, Value::integer(in.integer()));
                break;
            case 15:
                fake.failNextWrite = true;
                break;
            default:
                t.settle();
                break;
            }
        } catch (const DataError &) {
        }
        if (t.active()) {
            const int n = t.recordCount();
            const int cur = t.recNo();
            // While inserting, the new record (not counted) may sit after the last row.
            const int last = t.state() == TableState::Insert ? n : n - 1;
            // With 3 rows, 0 to 2 is allowed, and -1 to 3 while inserting; with no rows and no
            // insert, just -1 passes.
            if (cur < -1 || cur > last || (n > 0 && cur < 0 && t.state() != TableState::Insert))
                std::abort();
            // These reads stand outside the try, where a DataError would escape, so the unknown
            // column "Nada" is swapped for "Nome".
            for (int i = 0; i < n; ++i)
                (void)t.rowText(i, "Valor");
            (void)t.text(column[0] == 'N' && column[1] == 'a' ? "Nome" : column);
        }
    }
    return 0;
}
