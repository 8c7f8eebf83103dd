// Bulk copy through the bcp calls of FreeTDS's and Microsoft's ODBC drivers: binding, rows, batches and their counts.
#include "ado/ZVOdbcBulk.h"

#include <dlfcn.h>

#include <cstring>

#include "ado/ZVAdoConstants.h"
#include "ado/ZVComError.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

// FreeTDS: each call is a connection attribute whose value points at the
// call's arguments (its odbcss.h); the counts come back in the arguments.
constexpr SQLINTEGER kTdsBcpControl = 1501;
constexpr SQLINTEGER kTdsBcpColPtr = 1502;
constexpr SQLINTEGER kTdsBcpSendRow = 1503;
constexpr SQLINTEGER kTdsBcpBatch = 1504;
constexpr SQLINTEGER kTdsBcpDone = 1505;
constexpr SQLINTEGER kTdsBcpBind = 1506;
constexpr SQLINTEGER kTdsBcpInitW = 1507;
// bcp_control options: FreeTDS 1.3 reads hints as option 6 with narrow
// text; Microsoft's driver as BCPHINTSW (11) with wide text.
constexpr int kTdsHints = 6;
constexpr int kBcpKeepNulls = 5;
constexpr int kBcpKeepIdentity = 8;
constexpr int kMsHintsW = 11;
constexpr int kBcpIn = 1;

class FreeTdsCalls final : public BcpCalls {
public:
    FreeTdsCalls(SQLHDBC dbc, std::function<void(const char16_t*)> thrower) : m_dbc(dbc), m_throw(std::move(thrower)) {}
    bool Init(const std::u16string& table) override {
        m_table = table;
        struct {
            const void* table;
            const void* file;
            const void* errors;
            int direction;
        } args{m_table.c_str(), nullptr, nullptr, kBcpIn};
        return Set(kTdsBcpInitW, &args);
    }
    bool Hints(const std::u16string& hints) override {
        // The driver keeps its own copy of the text.
        m_hints = ToUtf8(hints);
        struct {
            int field;
            void* value;
        } args{kTdsHints, m_hints.data()};
        return Set(kTdsBcpControl, &args);
    }
    bool KeepIdentity() override {
        struct {
            int field;
            void* value;
        } args{kBcpKeepIdentity, reinterpret_cast<void*>(1)};
        return Set(kTdsBcpControl, &args);
    }
    bool KeepNulls() override { return false; }
    bool Bind(const std::uint8_t* data, int prefixLength, int dataLength, int hostType, int tableColumn) override {
        struct {
            const std::uint8_t* data;
            int prefixLength;
            int dataLength;
            const std::uint8_t* terminator;
            int terminatorLength;
            int hostType;
            int tableColumn;
        } args{data, prefixLength, dataLength, nullptr, 0, hostType, tableColumn};
        return Set(kTdsBcpBind, &args);
    }
    bool ColPtr(const std::uint8_t* data, int tableColumn) override {
        struct {
            const std::uint8_t* data;
            int tableColumn;
        } args{data, tableColumn};
        return Set(kTdsBcpColPtr, &args);
    }
    bool SendRow() override { return Set(kTdsBcpSendRow, nullptr); }
    int Batch() override { return Count(kTdsBcpBatch); }
    int Done() override { return Count(kTdsBcpDone); }
    bool DoneAfterFailure() const override { return false; }
    bool KeepNullsAsHint() const override { return true; }
    bool Utf16Text() const override { return false; }
    void ThrowLast(const char16_t* context) override { m_throw(context); }

private:
    bool Set(SQLINTEGER attribute, void* args) {
        return SQL_SUCCEEDED(SQLSetConnectAttr(m_dbc, attribute, args, SQL_IS_POINTER));
    }
    int Count(SQLINTEGER attribute) {
        struct {
            int rows;
        } args{-1};
        return Set(attribute, &args) ? args.rows : -1;
    }
    SQLHDBC m_dbc;
    std::function<void(const char16_t*)> m_throw;
    std::u16string m_table;
    std::string m_hints;
};

class MicrosoftCalls final : public BcpCalls {
public:
    MicrosoftCalls(void* dbc, const MicrosoftBcpFunctions& f, std::function<void(const char16_t*)> thrower)
        : m_dbc(dbc), m_f(f), m_throw(std::move(thrower)) {}
    bool Init(const std::u16string& table) override {
        m_table = table;
        return m_f.init(m_dbc, OdbcText(m_table), nullptr, nullptr, kBcpIn) == 1;
    }
    bool Hints(const std::u16string& hints) override {
        m_hints = hints;
        return m_f.control(m_dbc, kMsHintsW, const_cast<char16_t*>(m_hints.c_str())) == 1;
    }
    bool KeepIdentity() override { return m_f.control(m_dbc, kBcpKeepIdentity, reinterpret_cast<void*>(1)) == 1; }
    bool KeepNulls() override { return m_f.control(m_dbc, kBcpKeepNulls, reinterpret_cast<void*>(1)) == 1; }
    bool Bind(const std::uint8_t* data, int prefixLength, int dataLength, int hostType, int tableColumn) override {
        return m_f.bind(m_dbc, data, prefixLength, dataLength, nullptr, 0, hostType, tableColumn) == 1;
    }
    bool ColPtr(const std::uint8_t* data, int tableColumn) override { return m_f.colptr(m_dbc, data, tableColumn) == 1; }
    bool SendRow() override { return m_f.sendrow(m_dbc) == 1; }
    int Batch() override { return m_f.batch(m_dbc); }
    int Done() override { return m_f.done(m_dbc); }
    bool DoneAfterFailure() const override { return true; }
    bool KeepNullsAsHint() const override { return false; }
    bool Utf16Text() const override { return true; }
    void ThrowLast(const char16_t* context) override { m_throw(context); }

private:
    void* m_dbc;
    MicrosoftBcpFunctions m_f;
    std::function<void(const char16_t*)> m_throw;
    std::u16string m_table;
    std::u16string m_hints;
};

// One bound column: [int32 length or -1][value], in a buffer that grows
// (and is handed to the driver again) when a value does not fit.
struct BoundColumn {
    BulkColumn column;
    std::vector<std::uint8_t> buffer;
};

class OdbcBulkCopy final : public ProviderBulkCopy {
public:
    OdbcBulkCopy(std::unique_ptr<BcpCalls> calls, const BulkCopyRequest& request)
        : m_calls(std::move(calls)), m_columns(request.columns.size()) {
        if (!m_calls->Init(request.table)) m_calls->ThrowLast(u"The bulk copy could not be started");
        m_open = true;
        std::u16string hints;
        auto hint = [&](bool on, const char16_t* name) {
            if (!on) return;
            if (!hints.empty()) hints += u",";
            hints += name;
        };
        hint(request.checkConstraints, u"CHECK_CONSTRAINTS");
        hint(request.fireTriggers, u"FIRE_TRIGGERS");
        bool keepNulls = request.keepNulls;
        if (keepNulls && !m_calls->KeepNullsAsHint()) {
            if (!m_calls->KeepNulls()) Fail(u"The bulk copy refused to keep NULL values");
            keepNulls = false;
        }
        hint(keepNulls, u"KEEP_NULLS");
        if (!hints.empty() && !m_calls->Hints(hints)) Fail(u"The bulk copy refused its hints");
        if (request.keepIdentity && !m_calls->KeepIdentity()) Fail(u"The bulk copy refused to keep identity values");
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            BoundColumn& c = m_columns[i];
            c.column = request.columns[i];
            c.buffer.assign(4 + 64, 0);
            SetNull(i);
            if (!m_calls->Bind(c.buffer.data(), 4, kBcpVarLenData, HostType(c.column.kind), c.column.tableColumn))
                Fail(u"A column could not be bound for the bulk copy");
        }
    }
    ~OdbcBulkCopy() override {
        // Unfinished: the driver ends the copy; rows after the last batch
        // are not reported as written by anyone.
        if (m_open) m_calls->Done();
    }

    bool IsOpen() const override { return m_open; }
    void SetNull(std::size_t i) override { Prefix(i, -1); }
    void SetInt64(std::size_t i, std::int64_t v) override { Put(i, &v, sizeof v); }
    void SetDouble(std::size_t i, double v) override { Put(i, &v, sizeof v); }
    void SetBit(std::size_t i, bool v) override {
        const std::uint8_t b = v ? 1 : 0;
        Put(i, &b, 1);
    }
    void SetText(std::size_t i, std::u16string_view v) override {
        if (m_calls->Utf16Text()) {
            Put(i, v.data(), v.size() * sizeof(char16_t));
        } else {
            m_utf8 = ToUtf8(v);
            Put(i, m_utf8.data(), m_utf8.size());
        }
    }
    void SetBytes(std::size_t i, const std::uint8_t* data, std::size_t length) override { Put(i, data, length); }

    void SendRow() override {
        Require();
        if (!m_calls->SendRow()) Fail(u"A row could not be sent to the bulk copy");
        ++m_pending;
    }
    long Batch() override {
        Require();
        const int stored = m_calls->Batch();
        if (stored < 0) Fail(u"The server refused a batch of the bulk copy");
        return Counted(stored);
    }
    long Finish() override {
        Require();
        m_open = false;
        const int stored = m_calls->Done();
        if (stored < 0) m_calls->ThrowLast(u"The server refused the last batch of the bulk copy");
        return Counted(stored);
    }

private:
    int HostType(BulkValueKind kind) const {
        switch (kind) {
        case BulkValueKind::kInt64: return kBcpInt8;
        case BulkValueKind::kDouble: return kBcpFloat8;
        case BulkValueKind::kBit: return kBcpBit;
        case BulkValueKind::kBytes: return kBcpBinary;
        case BulkValueKind::kGuid: return kBcpUniqueId;
        case BulkValueKind::kText: break;
        }
        return m_calls->Utf16Text() ? kBcpNChar : kBcpChar;
    }
    void Prefix(std::size_t i, std::int32_t length) { std::memcpy(m_columns.at(i).buffer.data(), &length, 4); }
    void Put(std::size_t i, const void* data, std::size_t length) {
        BoundColumn& c = m_columns.at(i);
        if (length > 0x7FFFFFF0u) throw CZVComError(DB_E_CANTCONVERTVALUE, u"A value is too long for the bulk copy.");
        if (c.buffer.size() < length + 4) {
            // Room for this value and some more; the driver gets the new address.
            c.buffer.resize(length + length / 2 + 4);
            if (!m_calls->ColPtr(c.buffer.data(), c.column.tableColumn)) Fail(u"A column buffer could not be replaced");
        }
        Prefix(i, static_cast<std::int32_t>(length));
        if (length) std::memcpy(c.buffer.data() + 4, data, length);
    }
    void Require() const {
        if (!m_open)
            throw CZVComError(AdoErrorCode(adErrIllegalOperation),
                              u"The bulk copy is over (it was finished or a batch was refused); start a new one.");
    }
    [[noreturn]] void Fail(const char16_t* context) {
        // The copy cannot go on. Its diagnostics are read first; then the
        // driver's copy is ended where the driver still needs that.
        m_open = false;
        struct EndAfter {
            BcpCalls& calls;
            bool end;
            ~EndAfter() {
                if (end) calls.Done();
            }
        } after{*m_calls, m_calls->DoneAfterFailure()};
        m_calls->ThrowLast(context);
        throw CZVComError(E_FAIL, context);
    }
    // The server's count of the rows it stored; the caller compares it with
    // the rows it sent (a count that differs is never taken as written).
    long Counted(int stored) {
        m_pending = 0;
        return stored;
    }

    std::unique_ptr<BcpCalls> m_calls;
    std::vector<BoundColumn> m_columns;
    std::string m_utf8;
    long m_pending = 0;
    bool m_open = false;
};

}  // namespace

std::unique_ptr<BcpCalls> FreeTdsBcpCalls(SQLHDBC dbc, std::function<void(const char16_t*)> thrower) {
    return std::make_unique<FreeTdsCalls>(dbc, std::move(thrower));
}

MicrosoftBcpFunctions LoadMicrosoftBcp(const std::u16string& driverLibrary) {
    MicrosoftBcpFunctions f;
    // The driver manager has loaded the library already; this only finds it.
    void* library = dlopen(ToUtf8(driverLibrary).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library) return f;
    auto find = [&](const char* name) { return dlsym(library, name); };
    f.init = reinterpret_cast<MicrosoftBcpFunctions::Init>(find("bcp_initW"));
    f.control = reinterpret_cast<MicrosoftBcpFunctions::Control>(find("bcp_control"));
    f.bind = reinterpret_cast<MicrosoftBcpFunctions::Bind>(find("bcp_bind"));
    f.colptr = reinterpret_cast<MicrosoftBcpFunctions::ColPtr>(find("bcp_colptr"));
    f.sendrow = reinterpret_cast<MicrosoftBcpFunctions::SendRow>(find("bcp_sendrow"));
    f.batch = reinterpret_cast<MicrosoftBcpFunctions::Count>(find("bcp_batch"));
    f.done = reinterpret_cast<MicrosoftBcpFunctions::Count>(find("bcp_done"));
    dlclose(library);  // the driver manager's reference keeps it loaded
    if (!f.init || !f.control || !f.bind || !f.colptr || !f.sendrow || !f.batch || !f.done) return {};
    return f;
}

std::unique_ptr<BcpCalls> MicrosoftBcpCalls(void* driverDbc, const MicrosoftBcpFunctions& functions,
                                            std::function<void(const char16_t*)> thrower) {
    return std::make_unique<MicrosoftCalls>(driverDbc, functions, std::move(thrower));
}

std::unique_ptr<ProviderBulkCopy> OpenOdbcBulkCopy(std::unique_ptr<BcpCalls> calls, const BulkCopyRequest& request) {
    return std::make_unique<OdbcBulkCopy>(std::move(calls), request);
}

}  // namespace zv
