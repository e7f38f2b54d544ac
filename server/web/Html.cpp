/*
 * Finds the files compiled into the server by name and fills the templates among them. fill gets
 * its template through asset, copies the text between places as it is and puts a value in each
 * place, through escape unless the place has triple braces. A missing template, an unclosed place
 * or a key without a value throws, so no half-filled page is returned.
 */
#include "server/web/Html.h"

#include "server/HttpServer.h"

#include <stdexcept>

namespace caldrin::web {

const std::map<std::string, std::string_view> &embeddedAssets();

namespace {

const char *contentTypeOf(const std::string &name)
{
    const auto ends = [&](std::string_view suffix) {
        return name.size() >= suffix.size() &&
               std::string_view(name).substr(name.size() - suffix.size()) == suffix;
    };
    // The suffix match is case-sensitive: "a.CSS" ends as application/octet-stream.
    if (ends(".css"))
        return "text/css; charset=utf-8";
    if (ends(".js"))
        return "text/javascript; charset=utf-8";
    if (ends(".html"))
        return "text/html; charset=utf-8";
    return "application/octet-stream";
}

} // namespace

Asset asset(const std::string &name)
{
    const auto &files = embeddedAssets();
    const auto it = files.find(name);
    if (it == files.end())
        return {};
    return {it->second, contentTypeOf(name)};
}

QString escape(const QString &text)
{
    return QString::fromStdString(server::htmlEscape(text.toStdString()));
}

QString fill(const std::string &name, const Places &places)
{
    const Asset file = asset(name);
    if (!file.contentType)
        throw std::logic_error("no page template " + name);
    const QString text = QString::fromUtf8(file.bytes.data(), qsizetype(file.bytes.size()));
    QString out;
    qsizetype at = 0;
    while (true) {
        const qsizetype open = text.indexOf(QLatin1String("{{"), at);
        if (open < 0)
            break;
        // A search for "{{" also stops at "{{{", so the third brace is checked here. For
        // "{{{menu}}}" the key starts at open + 3 and is "menu".
        const bool raw = text.mid(open, 3) == QLatin1String("{{{");
        const QLatin1String closing = raw ? QLatin1String("}}}") : QLatin1String("}}");
        const qsizetype start = open + (raw ? 3 : 2);
        const qsizetype close = text.indexOf(closing, start);
        if (close < 0)
            throw std::logic_error("unclosed place in page template " + name);
        const QString key = text.mid(start, close - start);
        const auto value = places.find(key);
        if (value == places.end())
            throw std::logic_error("no value for " + key.toStdString() + " in " + name);
        out += text.mid(at, open - at);
        out += raw ? value->second : escape(value->second);
        // Continues in the template after the closing braces; "{{" inside a value just added is
        // not read as a place.
        at = close + closing.size();
    }
    out += text.mid(at);
    return out;
}

} // namespace caldrin::web
