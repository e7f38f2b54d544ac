// The clients' pages' building blocks: the files compiled into the server (templates, style
// sheet, script), the escaping of text for HTML, and the filling of a template's places.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <string>
#include <string_view>

namespace caldrin::web {

/// A file compiled into the server, by its name under server/web/assets/.
struct Asset
{
    std::string_view bytes;
    const char *contentType = nullptr; // with its charset where it is text
};
/// The file named `name`; bytes empty and contentType null when there is none.
Asset asset(const std::string &name);

/// Text for an HTML text node or a quoted attribute value (the server's htmlEscape).
QString escape(const QString &text);

/// The values of a template's places: {{name}} takes the value escaped, {{{name}}} as it
/// stands (HTML made by this code).
using Places = std::map<QString, QString>;

/// The template `name` with every place filled. A place without a value, or a template that
/// does not exist, is a fault of this program: std::logic_error.
QString fill(const std::string &name, const Places &places);

} // namespace caldrin::web
