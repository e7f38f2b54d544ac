// What caldrin-server keeps in memory about who is asking: request rates per key (client or
// remote address), the failed logins of each consultation code with its lock, and the sessions
// (tokens) of logged clients. Each class is safe to call from the server's threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace caldrin::server {

using Clock = std::chrono::steady_clock;

/// Whether a request may go on; when not, after how many seconds to try again (Retry-After).
struct RateDecision
{
    bool allowed = true;
    int retryAfter = 0;
};

/// A token bucket per key: `perMinute` requests in any minute, refilled continuously.
class RateLimiter
{
public:
    explicit RateLimiter(int perMinute) : m_perMinute(perMinute) {}
    RateDecision take(const std::string &key, Clock::time_point now = Clock::now());

private:
    struct Bucket
    {
        double tokens;
        Clock::time_point last;
    };
    int m_perMinute;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
};

/// Failed logins of each consultation code: `failures` within `window` lock the code for
/// `window`. Counted by the typed code, registered or not, so that a wrong code and a wrong
/// password are told apart by nothing.
class LoginLock
{
public:
    LoginLock(int failures, std::chrono::seconds window) : m_failures(failures), m_window(window) {}
    /// Seconds the code stays locked (0: not locked).
    int lockedFor(const std::string &code, Clock::time_point now = Clock::now());
    /// Counts a failure; true when this one locked the code.
    bool failed(const std::string &code, Clock::time_point now = Clock::now());
    void succeeded(const std::string &code);

private:
    struct Entry
    {
        int count = 0;
        Clock::time_point first, lockedUntil;
    };
    int m_failures;
    std::chrono::seconds m_window;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_codes;
};

/// A logged client, as the sessions and the service's functions know it.
struct Client
{
    std::int64_t id = 0; // Codigo_Cliente
    std::string code;    // User, the consultation code
    std::string name;    // Razao_Social
};

/// Sessions opened by POST /api/v1/sessoes (and the clients' web pages): a random token that
/// ends after `idle` unused.
class Sessions
{
public:
    explicit Sessions(std::chrono::seconds idle) : m_idle(idle) {}
    /// A new token (64 hex characters) for `client`.
    std::string open(const Client &client, Clock::time_point now = Clock::now());
    /// The client of a live token, its idle time started again; none for an unknown or
    /// expired token.
    std::optional<Client> use(const std::string &token, Clock::time_point now = Clock::now());
    void close(const std::string &token);
    std::chrono::seconds idle() const { return m_idle; }

private:
    struct Entry
    {
        Client client;
        Clock::time_point last;
    };
    std::chrono::seconds m_idle;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_tokens;
};

} // namespace caldrin::server
