// The home's lock: open file description locks where the system has them (Linux), so that two
// holders in one process do not share one lock; plain POSIX record locks elsewhere; LockFileEx
// on Windows. All of them work across workstations on a network file system that supports
// locking, as SQLite itself needs.
#include "storage/HomeLock.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace caldrin {

std::string HomeLock::lockFileFor(const std::string &databaseFile)
{
    return databaseFile + ".lock";
}

HomeLock::~HomeLock()
{
    release();
}

#ifdef _WIN32

bool HomeLock::held() const
{
    return m_handle != nullptr;
}

void HomeLock::release()
{
    if (!m_handle)
        return;
    OVERLAPPED at{};
    UnlockFileEx(static_cast<HANDLE>(m_handle), 0, 1, 0, &at);
    CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
}

HomeLock::Result HomeLock::tryLock(const std::string &databaseFile, Mode mode)
{
    release();
    m_error.clear();
    const std::string path = lockFileFor(databaseFile);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        m_error = path + ": erro " + std::to_string(GetLastError());
        return Result::Failed;
    }
    OVERLAPPED at{};
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
    if (mode == Mode::Exclusive)
        flags |= LOCKFILE_EXCLUSIVE_LOCK;
    if (!LockFileEx(h, flags, 0, 1, 0, &at)) {
        const DWORD err = GetLastError();
        CloseHandle(h);
        if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING)
            return Result::Busy;
        m_error = path + ": erro " + std::to_string(err);
        return Result::Failed;
    }
    m_handle = h;
    return Result::Taken;
}

#else

bool HomeLock::held() const
{
    return m_fd >= 0;
}

void HomeLock::release()
{
    if (m_fd < 0)
        return;
    // Closing drops the lock (for record locks, every lock of this process on the file).
    ::close(m_fd);
    m_fd = -1;
}

HomeLock::Result HomeLock::tryLock(const std::string &databaseFile, Mode mode)
{
    release();
    m_error.clear();
    const std::string path = lockFileFor(databaseFile);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (fd >= 0)
        ::fchmod(fd, 0660); // private to the desk's group whatever the umask; refused unless ours
    if (fd < 0 && errno == EACCES && mode == Mode::Shared)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    struct flock lk
    {
    };
    lk.l_type = mode == Mode::Exclusive ? F_WRLCK : F_RDLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = 0;
    lk.l_len = 1;
#ifdef F_OFD_SETLK
    int rc = ::fcntl(fd, F_OFD_SETLK, &lk);
    if (rc != 0 && errno == EINVAL) // a kernel without open file description locks
        rc = ::fcntl(fd, F_SETLK, &lk);
#else
    int rc = ::fcntl(fd, F_SETLK, &lk);
#endif
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EAGAIN || err == EACCES)
            return Result::Busy;
        m_error = path + ": " + std::strerror(err);
        return Result::Failed;
    }
    m_fd = fd;
    return Result::Taken;
}

#endif

} // namespace caldrin
