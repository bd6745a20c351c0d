/*
 * Implements FileLock with one OS handle per object: a Windows file handle locked with LockFileEx,
 * or elsewhere a descriptor locked with flock. tryLock first releases whatever the object held,
 * then opens or creates the file and asks for an exclusive lock without waiting. The handle is
 * stored only on success, so unlock and the destructor close exactly what was locked.
 */
#include "platform/FileLock.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace quorvel::platform {

FileLock::~FileLock()
{
    unlock();
}

#ifdef Q_OS_WIN

FileLock::Result FileLock::tryLock(const QString &path)
{
    unlock();
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Result::Failed;
    OVERLAPPED whole = {};
    // Locks one byte at offset zero. If another handle holds that range, the call fails with
    // ERROR_LOCK_VIOLATION, which is reported as held elsewhere; any other error is a plain
    // failure.
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        const bool held = GetLastError() == ERROR_LOCK_VIOLATION;
        CloseHandle(handle);
        return held ? Result::HeldElsewhere : Result::Failed;
    }
    m_handle = handle;
    return Result::Locked;
}

void FileLock::unlock()
{
    if (m_handle)
        CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
}

#else

FileLock::Result FileLock::tryLock(const QString &path)
{
    unlock();
    // flock, not fcntl: a lock of an open file, so that two holders in one process exclude each
    // other too, and never one of the engine's own (fcntl) locks.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Result::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Result::HeldElsewhere : Result::Failed;
    }
    m_fd = fd;
    return Result::Locked;
}

void FileLock::unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

#endif

} // namespace quorvel::platform
