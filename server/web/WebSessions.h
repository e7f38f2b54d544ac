// The browser sessions of the clients' pages, kept in memory: a random id (the cookie) and a
// random form token each; a client logged in through one of them; ended by "Sair", or after
// fifteen minutes unused. A login gives the session a new id and a new token, so that an id
// known before the login is worth nothing after it. Safe to use from several threads.
#pragma once

#include "server/Limits.h"
#include "server/web/Pages.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace caldrin::web {

struct WebSession
{
    std::string id, csrf;
    std::optional<server::Client> client; // none: not logged in
    QString notice;                       // shown once by the next page
};

class WebSessions
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit WebSessions(std::chrono::seconds idle = std::chrono::minutes(15),
                         Clock clock = std::chrono::steady_clock::now,
                         std::size_t capacity = 20000);

    std::chrono::seconds idle() const { return m_idle; }

    /// The live session with this id, its idle time started again; none when the id is
    /// unknown, ended or was left unused too long (it is then forgotten).
    std::optional<WebSession> use(const std::string &id);
    /// A new session of a visitor who is not logged in, with a notice for its next page.
    WebSession open(const QString &notice = {});
    /// Logs `client` in on the session `id`, under a new id and token; none when the session
    /// is not live.
    std::optional<WebSession> logIn(const std::string &id, const server::Client &client);
    /// Forgets the session (its id and its answers).
    void end(const std::string &id);

    /// The notice for the session's next page, taken once.
    QString takeNotice(const std::string &id);

    /// Keeps an answer shown in this session, so that its page can be shown again (the last
    /// few only).
    void keepAnswer(const std::string &id, const ShownAnswer &answer);
    /// An answer kept by this session; none for another session's or one no longer kept.
    std::optional<ShownAnswer> answer(const std::string &id, std::int64_t consultation) const;

    /// Whether `token` is the session's form token (compared in constant time).
    static bool tokenMatches(const WebSession &session, const std::string &token);

private:
    struct Entry
    {
        WebSession session;
        std::chrono::steady_clock::time_point lastUsed;
        std::vector<ShownAnswer> answers;
    };
    bool live(const Entry &e, std::chrono::steady_clock::time_point now) const;
    void makeRoom(std::chrono::steady_clock::time_point now);

    const std::chrono::seconds m_idle;
    const Clock m_clock;
    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
};

} // namespace caldrin::web
