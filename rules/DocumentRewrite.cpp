// The rewrite goes through table objects, so it runs the same on every engine; the table
// object's own rule for document columns gives the masked form as the text is written back.
#include "rules/DocumentRewrite.h"

#include "data/ColumnCatalog.h"
#include "data/Database.h"
#include "data/Table.h"

#include <map>
#include <set>

namespace caldrin {

namespace {

/// Whether `text` has the masked form's length with its punctuation in place (blanks allowed).
bool maskedShape(documents::Kind kind, const std::string &text)
{
    const std::string pattern =
        documents::masked(kind, std::string(documents::bareLength(kind), '0'));
    if (text.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (pattern[i] != '0' && text[i] != pattern[i])
            return false;
    }
    return true;
}

} // namespace

DocumentRewrite rewriteDocumentForms(Database &db)
{
    DocumentRewrite report;
    db.engine().transaction([&] {
        report = {};
        for (const DocumentColumn &c : documentColumns()) {
            Table t(db, c.table, c.table, {c.key, c.column});
            t.open();
            // A client is one party: its number must not become another client's.
            const bool unique = sameName(c.table, "Tbl_Clientes");
            std::set<std::string> held;
            if (unique) {
                for (t.first(); !t.eof(); t.next())
                    held.insert(t.text(c.column));
            }
            for (t.first(); !t.eof(); t.next()) {
                const std::string text = t.text(c.column);
                const std::string form = documents::normalised(c.kind, text);
                if (form == text || documents::status(c.kind, text) == documents::Status::Blank)
                    continue;
                const std::string where = std::string(c.table) + " registro " + t.text(c.key) +
                                          " " + c.column + " \"" + text + "\": ";
                if (form.empty()) {
                    if (!maskedShape(c.kind, text))
                        report.left.push_back(where + "não contém um " + documents::name(c.kind) +
                                              " inteiro");
                    continue;
                }
                if (unique && held.count(form)) {
                    report.left.push_back(where + "outro cliente já tem o " +
                                          documents::name(c.kind) + " " + form);
                    continue;
                }
                t.edit();
                t.setText(c.column, text);
                t.post();
                held.insert(form);
                ++report.rewritten;
            }
            t.close();
        }
    });
    return report;
}

} // namespace caldrin
