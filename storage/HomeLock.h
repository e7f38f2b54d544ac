// The lock that tells whether a program is running against a home's database. Every program
// holds a shared lock on the database's lock file (BD/Caldrin.db.lock) for its whole run, so
// any number of workstations run side by side; caldrin-admin restore takes it exclusively and
// so finds out, without guessing from processes, that some workstation still has the file
// open. The locks are advisory and the operating system drops them when a process ends, killed
// or not, so nothing stale is left behind.
#pragma once

#include <string>

namespace caldrin {

class HomeLock
{
public:
    enum class Mode { Shared, Exclusive };
    enum class Result {
        Taken,  // held until release() or destruction
        Busy,   // another process holds a lock that conflicts with this one
        Failed, // the lock file could not be opened or locked; error() says why
    };

    HomeLock() = default;
    ~HomeLock();
    HomeLock(const HomeLock &) = delete;
    HomeLock &operator=(const HomeLock &) = delete;

    /// Tries once, without waiting, to lock the lock file of `databaseFile` (created when
    /// missing). A lock already held by this object is released first.
    Result tryLock(const std::string &databaseFile, Mode mode);
    void release();
    bool held() const;
    const std::string &error() const { return m_error; }

    /// <databaseFile>.lock
    static std::string lockFileFor(const std::string &databaseFile);

private:
#ifdef _WIN32
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    std::string m_error;
};

} // namespace caldrin
