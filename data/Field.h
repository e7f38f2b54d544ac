// The column object: name, kind and width as the database declares them, and the edit mask the
// data module gives it (screens may set another at run time).
#pragma once

#include "data/DocumentRules.h"
#include "data/FieldKind.h"

#include <optional>
#include <string>

namespace caldrin {

class Field
{
public:
    Field(std::string name, FieldKind kind, int width, bool secret = false)
        : m_name(std::move(name)), m_kind(kind), m_width(width), m_secret(secret) {}

    const std::string &name() const { return m_name; }
    FieldKind kind() const { return m_kind; }
    /// Text width in characters (code points); 0 for columns that are not text(N).
    int width() const { return m_width; }
    /// Password columns: stored as an argon2id hash, read as the stand-in text.
    bool secret() const { return m_secret; }
    const std::string &editMask() const { return m_editMask; }
    void setEditMask(std::string mask) { m_editMask = std::move(mask); }
    /// A CPF or CNPJ column: a written text that holds a whole number is kept masked.
    const std::optional<documents::Kind> &document() const { return m_document; }
    void setDocument(std::optional<documents::Kind> kind) { m_document = kind; }
    bool isTextual() const { return m_kind == FieldKind::Text || m_kind == FieldKind::Memo; }

    /// What reading a stored secret column gives, never the hash.
    static constexpr const char *secretStandIn = "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";

private:
    std::string m_name;
    FieldKind m_kind;
    int m_width;
    bool m_secret;
    std::string m_editMask;
    std::optional<documents::Kind> m_document;
};

} // namespace caldrin
