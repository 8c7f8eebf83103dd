#pragma once

// Bulk rows of a table through the driver's bulk copy: whether a batch may
// take that path (the plan), the values in the form the driver takes them
// (the staged batch), and sending it. The plan and the staging are pure;
// only SendStaged talks to the access layer.
//
// A table takes the bulk path when every column it writes has a lossless
// bulk form with this driver and on this server, and the rows agree on
// supplying identity values; otherwise its rows go through the INSERT
// statements as before (BulkPlan::reason says why).

#include <cstdint>
#include <string>
#include <vector>

#include "ado/ZVProvider.h"
#include "data/ZVRowStatements.h"
#include "frame/ZVExport.h"

class CZVVariant;

namespace zv {

// What the server stores right through bulk load. The local stand-in
// engine (detected by SERVERPROPERTY('Babelfish')) fires no triggers for
// bulk-loaded rows, stores DECIMAL and NUMERIC values wrongly (below
// precision 38 at once, at 38 with more digits than the scale allows),
// keeps a bulk-loaded datetime's 1/300-second ticks as whole milliseconds
// (.997 becomes .996, where INSERT stores .997), and loses char and nchar
// values while counting their rows as stored.
struct BulkServerFacts {
    bool firesTriggers = true;
    bool exactDecimals = true;
    bool exactDatetime = true;
    bool fixedLengthText = true;
};
// The statement that tells the stand-in engine (1) from SQL Server (NULL).
inline constexpr const char16_t* kBulkServerProbe = u"SELECT CAST(SERVERPROPERTY('Babelfish') AS int)";
ZV_EXPORT BulkServerFacts BulkServerFactsFor(bool standInEngine);

// Whether a table has enabled triggers (asked only on a server that does
// not fire them for bulk loads).
ZV_EXPORT std::u16string BuildEnabledTriggerCount(const RowTable& table);

// How the staging checks a written column's values before they are bound
// (a value the driver would fail to convert breaks FreeTDS's session).
struct BulkColumnRule {
    std::int64_t minimum = 0;  // integers: the type's range
    std::int64_t maximum = 0;
    int integerDigits = -1;    // exact numbers: at most so many digits before the point (-1: any)
    int scale = -1;            // and after it (-1: any); more fraction digits go through INSERT, whose server rounds
    bool currency = false;     // money, smallmoney: the exact conversion checks the range
    bool cutsText = false;     // a text longer than the column is cut (CutsText)
};

struct BulkPlan {
    bool bulk = false;
    std::u16string reason;           // why not, when bulk is false
    std::vector<int> positions;      // the written columns (row positions), in table order
    std::vector<BulkValueKind> kinds;
    std::vector<BulkColumnRule> rules;
    bool keepIdentity = false;       // the rows supply the identity column
};

// The plan of a batch. supplied: one flag per column (empty: all); a
// table whose writable columns are not all supplied keeps its server
// defaults only through INSERT (a bulk load names every column).
// scales: the declared scale of each column (decimal, numeric), or empty.
ZV_EXPORT BulkPlan PlanBulkLoad(const RowTable& table, const std::vector<const CZVVariant*>& rows,
                                const std::vector<bool>& supplied, const BulkCopyFacts& driver,
                                const BulkServerFacts& server, bool tableHasTriggers,
                                const std::vector<int>& scales = {});

// The values of a batch in their bulk form: integers, floats, bits and
// GUIDs converted, exact numbers and dates as their text, texts cut to
// their column (reported in cuts) and bytes as they are.
struct StagedCell {
    bool null = false;
    std::int64_t integer = 0;
    double real = 0;
    std::size_t offset = 0;  // into the text or byte heap
    std::size_t length = 0;
};
struct StagedBatch {
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::vector<StagedCell> cells;  // row-major
    std::u16string text;
    std::vector<std::uint8_t> bytes;
};
// False (and why, in error) when a value has no bulk form for its column
// (a text in a number column, bytes in a text column ...): the INSERT
// statement then reports what the server says about it.
ZV_EXPORT bool StageBulkRows(const RowTable& table, const BulkPlan& plan, const std::vector<const CZVVariant*>& rows,
                             StagedBatch& out, std::vector<TextCut>* cuts, std::u16string& error);

// The 16 bytes of a uniqueidentifier (in the server's order: the first
// three groups little-endian) from its text, braced or not.
ZV_EXPORT bool GuidBytes(std::u16string_view text, std::uint8_t out[16]);

// The bulk-copy request of a plan.
ZV_EXPORT BulkCopyRequest BulkRequestFor(const RowTable& table, const BulkPlan& plan);

// Sends the staged rows as one batch (the copy stays open for the next
// one) and returns the server's count of stored rows (the caller compares
// it with the rows sent).
ZV_EXPORT long SendStaged(ProviderBulkCopy& copy, const BulkPlan& plan, const StagedBatch& batch);

}  // namespace zv
