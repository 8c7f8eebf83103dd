#pragma once

// Scope guards for the paired statements of row writing: what a scope
// switches on (IDENTITY_INSERT) or opens (a transaction) is switched off or
// closed on every way out of it. On the way out of a successful path the
// caller closes the scope itself, so that a failure to close is reported;
// on any other way out the destructor closes it and its failure gives way
// to the one already leaving.
//
//   zv::ScopeCloser off([&] { SetIdentityInsertOFF(); });
//   ... insert rows ...
//   off.Close();  // reported if it fails

#include <functional>
#include <utility>

#include "ado/ZVAdoConnection.h"
#include "connection/ZVAccessErrors.h"
#include "frame/CZVException.h"

namespace zv {

class ScopeCloser {
public:
    explicit ScopeCloser(std::function<void()> close) : m_close(std::move(close)) {}
    ScopeCloser(const ScopeCloser&) = delete;
    ScopeCloser& operator=(const ScopeCloser&) = delete;
    ~ScopeCloser() {
        if (m_open) try {
                m_close();
            } catch (const CZVException&) {
                // The failure that ends the scope is the one to report.
            } catch (const CZVComError&) {
            }
    }
    void Close() {
        if (!m_open) return;
        m_open = false;
        m_close();
    }

private:
    std::function<void()> m_close;
    bool m_open = true;
};

// A transaction of its own around statements that must be written whole,
// unless the host has one open (its transaction then decides). Rolled back
// unless committed.
class TransactionScope {
public:
    TransactionScope(ZVAdoConnection session, bool wanted) : m_session(std::move(session)) {
        m_own = wanted && AccessCall([&] { return m_session.GetTransactionLevel(); }) == 0;
        if (m_own) AccessCall([&] { m_session.BeginTrans(); });
    }
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;
    ~TransactionScope() {
        if (!m_own) return;
        try {
            // A conversion error may have ended the server's transaction itself.
            if (m_session.GetTransactionLevel() > 0) m_session.RollbackTrans();
        } catch (const CZVComError&) {
        }
    }
    void Commit() {
        if (!m_own) return;
        m_own = false;
        AccessCall([&] { m_session.CommitTrans(); });
    }

private:
    ZVAdoConnection m_session;
    bool m_own = false;
};

}  // namespace zv
