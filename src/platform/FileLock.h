#pragma once

#include <QString>

namespace quorvel::platform {

// An exclusive lock on a small file of its own, held while the object lives and released by the
// system however the process ends (a crash leaves no stale lock). Another object, in this process
// or another, cannot hold the same file meanwhile.
class FileLock
{
public:
    enum class Result {
        Locked,        // this object holds it now
        HeldElsewhere, // another holds it
        Failed,        // the file cannot be made or locked (a read-only folder): nobody can hold it
    };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Makes the file when missing and tries to lock it, without waiting.
    Result tryLock(const QString &path);
    void unlock();

private:
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

} // namespace quorvel::platform
