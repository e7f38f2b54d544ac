/*
 * Keeps token buckets, failed-login counts and session tokens in memory, each class guarding its
 * own map with its own mutex. No timer sweeps idle entries: a call that may add a key first drops
 * the idle ones when its map holds more than pruneAbove, and use() drops an expired token it
 * meets. LoginLock expects lockedFor() before a password is tried, then failed() or succeeded()
 * with the outcome.
 */
#include "server/Limits.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>

namespace caldrin::server {

namespace {

// Past this many keys the idle ones are dropped, so that random keys cannot grow the maps
// without end.
constexpr std::size_t pruneAbove = 10000;

} // namespace

RateDecision RateLimiter::take(const std::string &key, Clock::time_point now)
{
    const double capacity = m_perMinute;
    const double perSecond = m_perMinute / 60.0;
    const std::lock_guard lock(m_mutex);
    if (m_buckets.size() > pruneAbove) {
        // A bucket full again holds nothing worth keeping.
        std::erase_if(m_buckets, [&](const auto &entry) {
            const double seconds = std::chrono::duration<double>(now - entry.second.last).count();
            return entry.second.tokens + seconds * perSecond >= capacity;
        });
    }
    auto [it, made] = m_buckets.try_emplace(key, Bucket{capacity, now});
    Bucket &b = it->second;
    if (!made) {
        const double seconds = std::chrono::duration<double>(now - b.last).count();
        // The refill is worked out from the time passed and capped at capacity, so a long pause
        // earns one full bucket at most.
        b.tokens = std::min(capacity, b.tokens + seconds * perSecond);
        b.last = now;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return {};
    }
    // A refusal takes no token. At 6 a minute perSecond is 0.1, so a bucket holding 0.25 lacks
    // 0.75, and 7.5 seconds are rounded up to 8.
    return {false, std::max(1, static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond)))};
}

int LoginLock::lockedFor(const std::string &code, Clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_codes.find(code);
    if (it == m_codes.end() || it->second.lockedUntil <= now)
        return 0;
    const auto left = std::chrono::ceil<std::chrono::seconds>(it->second.lockedUntil - now);
    return std::max(1, static_cast<int>(left.count()));
}

bool LoginLock::failed(const std::string &code, Clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    if (m_codes.size() > pruneAbove)
        std::erase_if(m_codes, [&](const auto &entry) {
            return entry.second.lockedUntil <= now && now - entry.second.first >= m_window;
        });
    Entry &e = m_codes[code];
    // Failures count within the window that began with the first of them.
    if (e.count == 0 || now - e.first >= m_window) {
        e.count = 0;
        e.first = now;
    }
    if (++e.count < m_failures)
        return false;
    // The lock stands in lockedUntil alone; the count goes back to zero so that the next failure
    // counted opens a new window.
    e.lockedUntil = now + m_window;
    e.count = 0;
    return true;
}

void LoginLock::succeeded(const std::string &code)
{
    const std::lock_guard lock(m_mutex);
    m_codes.erase(code);
}

std::string Sessions::open(const Client &client, Clock::time_point now)
{
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // Two hex digits for each of the 32 bytes, and one place for the closing zero.
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    const std::string token(hex);
    const std::lock_guard lock(m_mutex);
    if (m_tokens.size() > pruneAbove)
        std::erase_if(m_tokens,
                      [&](const auto &entry) { return now - entry.second.last >= m_idle; });
    m_tokens[token] = Entry{client, now};
    return token;
}

std::optional<Client> Sessions::use(const std::string &token, Clock::time_point now)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_tokens.find(token);
    if (it == m_tokens.end())
        return std::nullopt;
    if (now - it->second.last >= m_idle) {
        m_tokens.erase(it);
        return std::nullopt;
    }
    it->second.last = now;
    return it->second.client;
}

void Sessions::close(const std::string &token)
{
    const std::lock_guard lock(m_mutex);
    m_tokens.erase(token);
}

} // namespace caldrin::server
