#pragma once

// Internal state of the access layer's objects (not part of the public
// interface; the public classes are counted references to these).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ado/ZVAdoConstants.h"
#include "ado/ZVAdoValue.h"
#include "ado/ZVProvider.h"
#include "ado/ZVRowStore.h"

namespace zv {

class AdoFilter;

[[noreturn]] void ThrowAdo(ErrorValueEnum e, const std::u16string& description);
[[noreturn]] void ThrowNullObject(const char16_t* what);

class AdoConnectionImpl {
public:
    std::u16string connectionString;  // without its password once a login was tried
    std::u16string user;
    long mode = adModeUnknown;
    long connectionTimeout = 15;
    long commandTimeout = 30;
    long cursorLocation = adUseServer;
    std::u16string defaultDatabase;
    std::shared_ptr<Provider> provider;  // explicit provider, else the default
    std::unique_ptr<ProviderSession> session;
    // Changes on every Open and Close, so that prepared statements of an
    // earlier session are never run on a later one.
    std::uint64_t generation = 0;
    long transactionLevel = 0;           // 1 while BeginTrans is open
    std::vector<long> lastRowCounts;     // of each statement of the last Execute

    bool IsOpen() const { return session != nullptr; }
    ProviderSession& Session();  // throws when closed
};

struct AdoParameterImpl {
    ProviderParameter p;
    // True: the next AppendChunk replaces the value.
    bool chunkRestarts = true;
};

class AdoCommandImpl {
public:
    std::shared_ptr<AdoConnectionImpl> connection;
    std::u16string text;
    long type = adCmdUnknown;
    bool prepared = false;
    long timeout = 30;
    std::vector<std::shared_ptr<AdoParameterImpl>> parameters;

    // The prepared statement and what it was prepared for.
    std::unique_ptr<ProviderStatement> statement;
    std::u16string statementSql;
    std::vector<DataTypeEnum> statementTypes;
    std::uint64_t statementGeneration = 0;

    ~AdoCommandImpl();
    ProviderResult Run(long options, bool& wantRows);
    // The request of the command text of a type with the current parameters.
    ProviderRequest Request(long type, bool wantRows) const;
    // The prepared statement for the request, prepared anew when the text,
    // the parameter types or the session changed.
    ProviderStatement& PreparedFor(const ProviderRequest& request);
};

// The statement text for a command text of a given type.
std::u16string StatementFor(const std::u16string& text, long commandType, std::size_t parameterCount);

class AdoRecordsetImpl {
public:
    long cursorType = adOpenForwardOnly;
    long lockType = adLockReadOnly;
    long cursorLocation = adUseServer;
    std::u16string source;
    std::shared_ptr<AdoConnectionImpl> connection;
    bool open = false;

    std::vector<ProviderColumn> columns;
    RowStore rows;                        // column-wise (ado/ZVRowStore.h)
    // GetValueRef's values of the current row, made on demand.
    mutable std::vector<ZVAdoValue> cache;
    mutable std::vector<std::size_t> cacheRow;
    std::vector<bool> deleted;            // by row
    std::vector<std::size_t> visible;     // rows passing the filter, in order
    long pos = 0;                         // index into visible; -1 BOF, size() EOF
    bool currentDeleted = false;          // the current row was just deleted

    std::u16string filterText;
    std::shared_ptr<AdoFilter> filter;

    // The later results of the batch, for NextRecordset.
    std::vector<ProviderResult> following;
    std::size_t nextFollowing = 0;

    // A forward-only, read-only recordset streams: rows holds the block of
    // rows just fetched, memory stays the same whatever the row count.
    bool cursorTypeAsked = false;    // Open or SetCursorType named the cursor type
    bool streaming = false;
    std::unique_ptr<ProviderCursor> stream;
    bool streamRowsDone = false;     // the result set has no more rows
    bool streamAdvanced = false;     // the cursor already sits on the next result
    long streamBase = 0;             // rows of the result set before the current block
    static constexpr std::size_t kStreamBlock = 1024;
    // Positions on the first result set of the cursor (counts before it are
    // passed over) and fetches its first block; closed when there is none.
    void StartStream(std::unique_ptr<ProviderCursor> cursor);
    void FetchNextBlock();
    void RefuseWhenStreaming(const char16_t* what) const;

    // What removes the current row from its table (SetRowDeleter); kept by
    // later Opens.
    std::function<void()> rowDeleter;

    ~AdoRecordsetImpl();
    void Load(ProviderResult&& result);
    void Clear();
    void RequireOpen() const;
    // The current row's index in rows; throws adErrNoCurrentRecord at
    // BOF/EOF/deleted.
    std::size_t CurrentRowIndex() const;
    // A field position checked against the columns (adErrItemNotFound).
    std::size_t FieldIndex(long index) const;
    // A field of the current row (the column index checked by the caller).
    FieldView CurrentView(std::size_t column) const { return rows.View(CurrentRowIndex(), column); }
    const ZVAdoValue& CurrentValueRef(std::size_t column) const;
    // Reads the first result set of the cursor whole (the counts before it
    // noted on the connection) and keeps the later results for
    // NextRecordset; closed when there is no result set.
    void LoadFrom(ProviderCursor& cursor);
    void StartRows();
    long FindColumn(const std::u16string& name) const;
    void ApplyFilter();
    bool AtEOF() const { return !currentDeleted && pos >= static_cast<long>(visible.size()); }
    bool AtBOF() const { return !currentDeleted && pos < 0; }
    void DeleteCurrent();
};


// The command type in an options or type value (adCmdText, adCmdTable,
// adCmdStoredProc, adCmdUnknown, adCmdTableDirect), else fallback.
long CommandTypeOf(long options, long fallback);
inline bool IsTableType(long type) { return type == adCmdTable || type == adCmdTableDirect; }

// A static, read-only client recordset over a statement's result, as
// Connection::Execute and Command::Execute return it; for a table-type
// source its base table is the table named.
std::shared_ptr<AdoRecordsetImpl> RecordsetFromResult(std::shared_ptr<AdoConnectionImpl> connection,
                                                      const std::u16string& source, long commandType,
                                                      ProviderResult&& result);

}  // namespace zv
