// Bringing the CPF and CNPJ numbers a database holds to their one masked form: numbers typed
// into an edit without its mask were stored bare ("52998224725"), and every search for the
// masked number ("529.982.247-25") missed them.
#pragma once

#include <string>
#include <vector>

namespace caldrin {

class Database;

struct DocumentRewrite
{
    int rewritten = 0;
    /// The numbers left as they were, each "table registro N column \"text\": why".
    std::vector<std::string> left;
};

/// Rewrites, in one transaction, every stored number whose text holds one whole number in
/// another form (bare, punctuation misplaced, spaces, small letters) into the masked form.
/// A client's number is left when another client already holds the masked one (two records
/// of one party are for the operator to join), and so is a text that holds no whole number;
/// a masked number with blanks or wrong check digits is no question of form and is not named.
DocumentRewrite rewriteDocumentForms(Database &db);

} // namespace caldrin
