#pragma once

// Bringing a copied database up to date from the change tracking of its
// source (zvmssql track install): the history store names every key that
// was inserted, updated or deleted since the last sync; each such key is
// made in the target what it is in the source now. zvmssql sync is a thin
// wrapper around it.
//
//   zvapp::SyncJob job;
//   job.source = sourceSettings;
//   job.target = targetSettings;
//   zvapp::CopyReport report = zvapp::RunSync(job);
//
// Per tracked table, in one transaction of the target: the target's rows of
// every key named (the key after a change, and the key before it when an
// update changed it) are deleted, the source's rows of those keys are read by
// key through the table recordset and written in bulk, and the time mark of
// the newest entry replayed is recorded in the target's state table. A key
// changed twice, or inserted and deleted, ends as the source has it, because
// its current rows are read, never the changes themselves; replaying an
// entry again changes nothing, so the next sync starts a little before the
// mark (`overlapSeconds`) and catches entries whose transaction committed
// after a later one's. Tables are taken referenced first.

#include <iosfwd>

#include "app/ZVCopy.h"
#include "structure/ZVTracking.h"

namespace zvapp {

struct SyncJob {
    SyncJob(const CZVMSSQLAzureDatabaseConnectionInfo& from, const CZVMSSQLAzureDatabaseConnectionInfo& to)
        : source(from), target(to) {}
    CZVMSSQLAzureDatabaseConnectionInfo source;
    CZVMSSQLAzureDatabaseConnectionInfo target;
    copysql::Selection selection;
    bool verify = true;          // compare each table's count and content sum afterwards
    int overlapSeconds = 60;     // entries this long before the last mark are replayed again
    std::size_t keysPerStatement = 100;
    std::size_t batchRows = 1000;
    std::ostream* progress = nullptr;
    bool terminal = false;
};

CopyReport RunSync(const SyncJob& job);

// The key texts a table's history entries name: the current key of each
// entry and, when an update changed the key, the key before it.
struct HistoryKeys {
    std::vector<std::u16string> keys;  // each once, in the order first named
    std::u16string newestMark;         // the latest timemark among the entries ("" for none)
};
HistoryKeys KeysOfEntries(const std::vector<zv::HistoryEntry>& entries);

}  // namespace zvapp
