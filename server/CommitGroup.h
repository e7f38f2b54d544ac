// The log writes of the server's threads, committed together when the engine lets one writer in
// at a time. On SQLite every commit waits for the log file's sync (synchronous=FULL), one after
// the other: with many consultations at once they queue for the sync, not for the work. So a
// thread that finds none writing takes the works waiting meanwhile and makes them with its own in
// one transaction on its connection, each in a savepoint of its own (a group commit): one sync
// carries them all, and each work goes in whole or not at all, as in a transaction of its own.
// A failed work goes back alone and its thread gets its failure; a failed commit fails every work
// of the group. On an engine whose writers commit side by side (PostgreSQL), each work is a
// transaction of its own on its own connection.
#pragma once

#include "data/Database.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace caldrin::server {

/// `Connection` gives its engine (`Engine &engine()`) and drops what a failed work left pending
/// in its table objects (`void dropPending()`).
template <class Connection> class CommitGroup
{
public:
    using Work = std::function<void(Connection &)>;

    explicit CommitGroup(bool grouped) : m_grouped(grouped) {}

    /// Makes `work` in a transaction, on `own` or on the connection of the thread that commits
    /// it with others; returns once it is committed, or throws its failure or the commit's.
    void commit(Connection &own, const Work &work)
    {
        if (!m_grouped) {
            own.engine().transaction([&] { work(own); });
            return;
        }
        Waiting mine;
        mine.work = &work;
        std::unique_lock lock(m_mutex);
        m_waiting.push_back(&mine);
        while (!mine.done) {
            if (m_writing) {
                m_done.wait(lock);
                continue;
            }
            m_writing = true;
            std::vector<Waiting *> group(m_waiting.begin(), m_waiting.end());
            m_waiting.clear();
            lock.unlock();
            write(own, group);
            lock.lock();
            for (Waiting *w : group)
                w->done = true;
            m_writing = false;
            m_done.notify_all();
        }
        if (mine.failure)
            std::rethrow_exception(mine.failure);
    }

private:
    struct Waiting
    {
        const Work *work = nullptr;
        std::exception_ptr failure;
        bool done = false;
    };

    static void write(Connection &c, const std::vector<Waiting *> &group)
    {
        Engine &engine = c.engine();
        try {
            engine.transaction([&] {
                for (Waiting *w : group) {
                    try {
                        engine.transaction([&] { (*w->work)(c); }); // a savepoint
                    } catch (...) {
                        c.dropPending();
                        w->failure = std::current_exception();
                    }
                }
            });
        } catch (...) {
            for (Waiting *w : group)
                if (!w->failure)
                    w->failure = std::current_exception();
        }
    }

    const bool m_grouped;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<Waiting *> m_waiting;
    bool m_writing = false;
};

} // namespace caldrin::server
