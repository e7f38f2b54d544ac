/*
 * Holds browser sessions in a map from id to entry, under one mutex, and hands out copies, so a
 * caller's WebSession does not follow later changes. open starts a session, use renews its idle
 * time, and logIn replaces it with one under a new id. use and logIn test the idle time; the
 * notice and answer methods look up the id alone, so expiry is caught by calling use first.
 */
#include "server/web/WebSessions.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace caldrin::web {

namespace {

constexpr std::size_t keptAnswers = 20;

std::string randomToken()
{
    // sodium_init has to run before the other libsodium calls; the static runs it once, even with
    // several threads.
    static const int ready = sodium_init();
    if (ready < 0)
        throw std::runtime_error("libsodium could not start");
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // Two hex digits a byte and the closing null: 32 * 2 + 1 = 65.
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

} // namespace

WebSessions::WebSessions(std::chrono::seconds idle, Clock clock, std::size_t capacity)
    : m_idle(idle), m_clock(std::move(clock)), m_capacity(capacity)
{
}

// Strictly less: with 15 minutes, a session unused for exactly 15 minutes has ended.
bool WebSessions::live(const Entry &e, std::chrono::steady_clock::time_point now) const
{
    return now - e.lastUsed < m_idle;
}

// Needs m_mutex held by the caller. Does nothing below capacity; at capacity, ended sessions are
// cleared before any live one is given up.
void WebSessions::makeRoom(std::chrono::steady_clock::time_point now)
{
    if (m_entries.size() < m_capacity)
        return;
    std::erase_if(m_entries, [&](const auto &kv) { return !live(kv.second, now); });
    // Still full: the visitors who are not logged in and were seen least recently give way.
    while (m_entries.size() >= m_capacity) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (!it->second.session.client &&
                (oldest == m_entries.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        // All that remain are logged in, so the one with the lowest id goes, whatever its last
        // use.
        if (oldest == m_entries.end())
            oldest = m_entries.begin();
        m_entries.erase(oldest);
    }
}

std::optional<WebSession> WebSessions::use(const std::string &id)
{
    const auto now = m_clock();
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return std::nullopt;
    if (!live(it->second, now)) {
        m_entries.erase(it);
        return std::nullopt;
    }
    it->second.lastUsed = now;
    return it->second.session;
}

WebSession WebSessions::open(const QString &notice)
{
    const auto now = m_clock();
    const std::lock_guard lock(m_mutex);
    makeRoom(now);
    Entry e;
    e.session.id = randomToken();
    e.session.csrf = randomToken();
    e.session.notice = notice;
    e.lastUsed = now;
    // Copied before e is moved into the map, for the key and the caller.
    const WebSession s = e.session;
    m_entries.emplace(s.id, std::move(e));
    return s;
}

// The old entry goes as the new one comes, so the count stays the same and makeRoom is not needed.
// The old notice and kept answers are not carried over.
std::optional<WebSession> WebSessions::logIn(const std::string &id, const server::Client &client)
{
    const auto now = m_clock();
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end() || !live(it->second, now))
        return std::nullopt;
    Entry e;
    e.session.id = randomToken();
    e.session.csrf = randomToken();
    e.session.client = client;
    e.lastUsed = now;
    m_entries.erase(it);
    const WebSession s = e.session;
    m_entries.emplace(s.id, std::move(e));
    return s;
}

void WebSessions::end(const std::string &id)
{
    const std::lock_guard lock(m_mutex);
    m_entries.erase(id);
}

QString WebSessions::takeNotice(const std::string &id)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return {};
    return std::exchange(it->second.session.notice, QString());
}

void WebSessions::keepAnswer(const std::string &id, const ShownAnswer &answer)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    auto &kept = it->second.answers;
    // A consultation shown again moves to the end instead of standing twice; past twenty, the
    // front one, kept longest ago, is dropped.
    std::erase_if(kept, [&](const ShownAnswer &a) { return a.id == answer.id; });
    kept.push_back(answer);
    if (kept.size() > keptAnswers)
        kept.erase(kept.begin());
}

std::optional<ShownAnswer> WebSessions::answer(const std::string &id,
                                               std::int64_t consultation) const
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return std::nullopt;
    for (const ShownAnswer &a : it->second.answers)
        if (a.id == consultation)
            return a;
    return std::nullopt;
}

// sodium_memcmp reads the same length from both, so the sizes are compared first.
bool WebSessions::tokenMatches(const WebSession &session, const std::string &token)
{
    return token.size() == session.csrf.size() &&
           sodium_memcmp(token.data(), session.csrf.data(), token.size()) == 0;
}

} // namespace caldrin::web
