#include "model/CZVCriticalSection.h"

CZVCriticalSection::CZVCriticalSection() = default;
CZVCriticalSection::~CZVCriticalSection() = default;

void CZVCriticalSection::Lock() { m_mutex.lock(); }
void CZVCriticalSection::Unlock() { m_mutex.unlock(); }
int CZVCriticalSection::TryLock() { return m_mutex.try_lock() ? 1 : 0; }
