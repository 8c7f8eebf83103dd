#pragma once

#include <mutex>

#include "frame/ZVExport.h"

// A lock for state that several threads may touch at once (a table
// description's processed flag). Usable with std::lock_guard.
class ZV_EXPORT CZVCriticalSection {
public:
    CZVCriticalSection();
    CZVCriticalSection(const CZVCriticalSection&) = delete;
    CZVCriticalSection& operator=(const CZVCriticalSection&) = delete;
    ~CZVCriticalSection();

    void Lock();
    void Unlock();
    // Non-zero when the lock was taken.
    int TryLock();

    // BasicLockable spelling for std::lock_guard / std::unique_lock.
    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock() != 0; }

private:
    std::mutex m_mutex;
};
