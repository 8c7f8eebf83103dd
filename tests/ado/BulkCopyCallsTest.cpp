// The bulk copy over scripted bcp calls: opening, hints, bindings, the bytes each row hands the driver, batches and refusals, and Microsoft's exported functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ado/ZVComError.h"
#include "ado/ZVOdbcBulk.h"
#include "frame/ZVString.h"

namespace {

using zv::BulkValueKind;

// Records every call; at SendRow it copies what each bound column holds
// (the 4-byte length, then the value), as the driver reads it then.
class ScriptedCalls : public zv::BcpCalls {
public:
    // What the latest Bind or ColPtr said about one column. The data pointer is borrowed, not
    // owned: it is read again at each SendRow, so the memory behind it has to stay alive until
    // then.
    struct Bound {
        const std::uint8_t* data;
        int prefix, length, type;
    };
    explicit ScriptedCalls(bool microsoft) : m_microsoft(microsoft) {}
    // The copy owns this object, so a test's reference to it dangles once the copy is destroyed.
    // Writing the count through calls lets the test still learn how many calls were made; the
    // variable pointed to must outlive the copy.
    ~ScriptedCalls() override {
        if (calls) *calls = log.size();
    }
    std::size_t* calls = nullptr;  // the number of calls made, written when the copy lets go of its calls

    std::vector<std::string> log;
    std::vector<std::vector<std::vector<std::uint8_t>>> rows;  // row, column: the bytes after the prefix; empty + null
    // Has the same shape as rows. It is needed because a NULL and an empty text both leave an
    // empty byte vector there.
    std::vector<std::vector<bool>> nulls;
    std::vector<Bound> bound;  // by table column - 1
    int batchAnswer = 0;
    int doneAnswer = 0;

    bool Init(const std::u16string& table) override { return Log("init " + zv::ToUtf8(table)); }
    bool Hints(const std::u16string& hints) override { return Log("hints " + zv::ToUtf8(hints)); }
    bool KeepIdentity() override { return Log("keep identity"); }
    bool KeepNulls() override { return Log("keep nulls"); }
    bool Bind(const std::uint8_t* data, int prefix, int length, int type, int column) override {
        // Growing fills skipped columns with a null data pointer. Binding columns 1, 2 and 4
        // leaves bound[2] empty, and SendRow passes over it.
        if (bound.size() < static_cast<std::size_t>(column)) bound.resize(static_cast<std::size_t>(column));
        bound[static_cast<std::size_t>(column - 1)] = Bound{data, prefix, length, type};
        return Log(zv::ToUtf8(zv::Format(u"bind %d prefix %d length %d type %d", column, prefix, length, type)));
    }
    bool ColPtr(const std::uint8_t* data, int column) override {
        // Just the address changes; prefix, length and type stay as Bind set them. A column beyond
        // those bound makes at() throw std::out_of_range.
        bound.at(static_cast<std::size_t>(column - 1)).data = data;
        return Log(zv::ToUtf8(zv::Format(u"colptr %d", column)));
    }
    bool SendRow() override {
        std::vector<std::vector<std::uint8_t>> row;
        std::vector<bool> null;
        for (const Bound& b : bound) {
            // Skipping gaps makes the recorded row follow bind order, not table columns: with
            // columns 1, 2 and 4 bound, column 4 is found at index 2.
            if (!b.data) continue;
            std::int32_t n = 0;
            // Copied with memcpy because a byte pointer promises no alignment for a 32-bit read.
            std::memcpy(&n, b.data, 4);
            null.push_back(n == -1);
            // A length of 16 copies bytes 4 to 19. Clamping keeps the -1 of a NULL from forming a
            // range that ends before it starts; 0 and -1 both give no bytes, and the null flag
            // tells them apart.
            row.emplace_back(b.data + 4, b.data + 4 + (n > 0 ? n : 0));
        }
        rows.push_back(std::move(row));
        nulls.push_back(std::move(null));
        return Log("sendrow");
    }
    int Batch() override {
        Log("batch");
        return batchAnswer;
    }
    int Done() override {
        Log("done");
        return doneAnswer;
    }
    // This answer and the next two follow one flag, so a single class can play either driver. They
    // decide whether a refused batch is followed by done, whether nulls are kept by a call of
    // their own or by a hint, and whether text is bound as UTF-16 or UTF-8.
    bool DoneAfterFailure() const override { return m_microsoft; }
    bool KeepNullsAsHint() const override { return !m_microsoft; }
    bool Utf16Text() const override { return m_microsoft; }
    void ThrowLast(const char16_t* context) override { throw CZVComError(E_FAIL, context); }

private:
    // Returns true so that an override can record its call and report success in one statement.
    // Failures are therefore scripted through batchAnswer and doneAnswer, not through the bool
    // calls.
    bool Log(std::string s) {
        log.push_back(std::move(s));
        return true;
    }
    bool m_microsoft;
};

// Column 3 is left out on purpose of the numbering: the setters take the position in this list,
// the driver the table column. SetBytes(2, ...) therefore fills table column 4.
zv::BulkCopyRequest Request() {
    zv::BulkCopyRequest r;
    r.table = u"[dbo].[t]";
    r.columns = {{1, BulkValueKind::kInt64}, {2, BulkValueKind::kText}, {4, BulkValueKind::kGuid}};
    return r;
}

// n counts bytes, not elements, and the bytes are in the machine's own order, so UTF-16 text
// passes size() * 2.
std::vector<std::uint8_t> BytesOf(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return std::vector<std::uint8_t>(b, b + n);
}

TEST(BcpCallsTest, MicrosoftsDriverKeepsNullsByOptionAndBindsTextAsUtf16) {
    auto calls = std::make_unique<ScriptedCalls>(true);
    // Taken before the move: ownership passes to the copy, but the object stays at the same
    // address, so c is usable while the copy lives.
    ScriptedCalls& c = *calls;
    zv::BulkCopyRequest r = Request();
    r.keepIdentity = true;
    auto copy = zv::OpenOdbcBulkCopy(std::move(calls), r);
    // The whole log is compared, so an extra, absent or reordered call fails the test, not just a
    // wrong argument.
    const std::vector<std::string> expected = {"init [dbo].[t]",
                                               "keep nulls",
                                               "hints CHECK_CONSTRAINTS,FIRE_TRIGGERS",
                                               "keep identity",
                                               "bind 1 prefix 4 length -10 type 127",
                                               "bind 2 prefix 4 length -10 type 239",
                                               "bind 4 prefix 4 length -10 type 36"};
    EXPECT_EQ(c.log, expected);
}

TEST(BcpCallsTest, FreeTdsGetsKeepNullsAsAHintAndTextAsUtf8) {
    auto calls = std::make_unique<ScriptedCalls>(false);
    ScriptedCalls& c = *calls;
    auto copy = zv::OpenOdbcBulkCopy(std::move(calls), Request());
    ASSERT_GE(c.log.size(), 3u);
    EXPECT_EQ(c.log[1], "hints CHECK_CONSTRAINTS,FIRE_TRIGGERS,KEEP_NULLS");
    EXPECT_EQ(c.log[3], "bind 2 prefix 4 length -10 type 47");
    for (const std::string& line : c.log) EXPECT_NE(line, "keep identity") << "the server numbers identity values";
}

TEST(BcpCallsTest, EachRowHandsTheDriverItsValuesInNativeForm) {
    for (const bool microsoft : {true, false}) {
        auto calls = std::make_unique<ScriptedCalls>(microsoft);
        ScriptedCalls& c = *calls;
        auto copy = zv::OpenOdbcBulkCopy(std::move(calls), Request());
        const std::uint8_t guid[16] = {0xFF, 0x19, 0x96, 0x6F, 0x86, 0x8B, 0x11, 0xD0,
                                       0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF};
        copy->SetInt64(0, INT64_MIN);
        // One character outside ASCII and one outside the 16-bit range. UTF-16 takes 1 + 2 units
        // and UTF-8 2 + 4 bytes, so both forms are 6 bytes long and the content, not the length,
        // tells them apart.
        copy->SetText(1, u"\u00e9\U0001F600");
        copy->SetBytes(2, guid, 16);
        copy->SendRow();
        // The second row puts shorter and NULL values where the first had longer ones, so a length
        // left over from the first row would show up in the checks.
        copy->SetInt64(0, 7);
        copy->SetText(1, u"");
        copy->SetNull(2);
        copy->SendRow();
        ASSERT_EQ(c.rows.size(), 2u);
        const std::int64_t min = INT64_MIN;
        EXPECT_EQ(c.rows[0][0], BytesOf(&min, 8));
        const std::u16string text = u"\u00e9\U0001F600";
        const std::string utf8 = "\xC3\xA9\xF0\x9F\x98\x80";
        EXPECT_EQ(c.rows[0][1], microsoft ? BytesOf(text.data(), text.size() * 2) : BytesOf(utf8.data(), utf8.size()));
        EXPECT_EQ(c.rows[0][2], BytesOf(guid, 16));
        EXPECT_FALSE(c.nulls[1][1]) << "an empty text is not NULL";
        EXPECT_TRUE(c.rows[1][1].empty());
        EXPECT_TRUE(c.nulls[1][2]);
        // Done reads this when it is called, so setting it just before Finish is enough. Finish
        // hands the driver's answer back as its result.
        c.doneAnswer = 2;
        EXPECT_EQ(copy->Finish(), 2);
        EXPECT_EQ(c.log.back(), "done");
    }
}

TEST(BcpCallsTest, ALongValueMovesItsColumnToALargerBuffer) {
    auto calls = std::make_unique<ScriptedCalls>(true);
    ScriptedCalls& c = *calls;
    auto copy = zv::OpenOdbcBulkCopy(std::move(calls), Request());
    // 1,048,576 bytes, more than the buffer bound at opening holds, so the copy has to announce a
    // new address with ColPtr before it sends the row. The byte comparison below then reads
    // through that new address.
    const std::vector<std::uint8_t> big(1 << 20, 0xAB);
    copy->SetInt64(0, 1);
    copy->SetNull(1);
    copy->SetBytes(2, big.data(), big.size());
    copy->SendRow();
    EXPECT_NE(std::find(c.log.begin(), c.log.end(), "colptr 4"), c.log.end());
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.rows[0][2], big);
}

TEST(BcpCallsTest, ARefusedBatchThrowsAndEndsTheCopy) {
    for (const bool microsoft : {true, false}) {
        auto calls = std::make_unique<ScriptedCalls>(microsoft);
        ScriptedCalls& c = *calls;
        auto copy = zv::OpenOdbcBulkCopy(std::move(calls), Request());
        copy->SetInt64(0, 1);
        copy->SendRow();
        // Set after opening and one sent row, so that the batch is the first call to fail.
        c.batchAnswer = -1;
        EXPECT_THROW(copy->Batch(), CZVComError);
        // Microsoft's driver frees its copy in bcp_done; FreeTDS's has ended
        // it already.
        EXPECT_EQ(c.log.back(), microsoft ? "done" : "batch");
        EXPECT_THROW(copy->SendRow(), CZVComError) << "the copy is over";
        // Counted after the refused SendRow. Since c must not be touched once the copy is reset,
        // the destructor delivers the final count; equality shows that destruction adds no second
        // done.
        const std::size_t callsBefore = c.log.size();
        std::size_t callsAtEnd = 0;
        c.calls = &callsAtEnd;
        copy.reset();
        EXPECT_EQ(callsAtEnd, callsBefore) << "nothing more is sent once the copy is over";
    }
}

TEST(BcpCallsTest, TheCountIsTheServersAndAnUnfinishedCopyIsEnded) {
    auto calls = std::make_unique<ScriptedCalls>(false);
    ScriptedCalls& c = *calls;
    auto copy = zv::OpenOdbcBulkCopy(std::move(calls), Request());
    // No values are set, because this test looks at counts alone.
    copy->SendRow();
    copy->SendRow();
    c.batchAnswer = 1;  // the server stored one of two: the caller sees 1, not 2
    EXPECT_EQ(copy->Batch(), 1);
    const std::size_t callsBefore = c.log.size();
    std::size_t callsAtEnd = 0;
    c.calls = &callsAtEnd;
    copy.reset();
    // The log is gone with the copy, so the check is on the number of calls: exactly one more than
    // before.
    EXPECT_EQ(callsAtEnd, callsBefore + 1) << "destroying an unfinished copy ends it (bcp_done)";
}

// ---- Microsoft's exported functions, scripted

struct MsLog {
    // The exported functions are plain function pointers and carry no object, so they share this
    // static log. It outlives a test, which is why the test clears it first.
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    // A made-up address that is compared but never dereferenced.
    static void* Dbc() { return reinterpret_cast<void*>(0x1234); }
    // A wrong handle adds a line instead of failing on the spot; the comparison of the whole log
    // at the end then reports it.
    static void Check(void* dbc) {
        if (dbc != Dbc()) Lines().push_back("wrong connection handle");
    }
};

SQLRETURN MsInit(void* dbc, const SQLWCHAR* table, const SQLWCHAR* file, const SQLWCHAR* errors, int direction) {
    MsLog::Check(dbc);
    MsLog::Lines().push_back("bcp_initW " + zv::ToUtf8(reinterpret_cast<const char16_t*>(table)) +
                             (file || errors ? " with files" : "") + zv::ToUtf8(zv::Format(u" %d", direction)));
    // The bcp functions report success as 1, unlike ordinary ODBC calls, where SQL_SUCCESS is 0.
    return 1;
}
SQLRETURN MsControl(void* dbc, int option, void* value) {
    MsLog::Check(dbc);
    std::string line = zv::ToUtf8(zv::Format(u"bcp_control %d", option));
    // The value is read as text for option 11 alone; for other options it need not point to a
    // string, so it is left unread.
    if (option == 11) line += " " + zv::ToUtf8(static_cast<const char16_t*>(value));
    MsLog::Lines().push_back(line);
    return 1;
}
// The data address is not logged because it differs from run to run; the terminator is logged as 1
// or 0 for present or absent.
SQLRETURN MsBind(void* dbc, const std::uint8_t*, int prefix, std::int32_t length, const std::uint8_t* term, int termLength,
                 int type, int column) {
    MsLog::Check(dbc);
    MsLog::Lines().push_back(zv::ToUtf8(zv::Format(u"bcp_bind %d %d %d %d %d", prefix, static_cast<long>(length),
                                                   term ? 1 : 0, termLength, type)) +
                             zv::ToUtf8(zv::Format(u" col %d", column)));
    return 1;
}
SQLRETURN MsColPtr(void* dbc, const std::uint8_t*, int column) {
    MsLog::Check(dbc);
    MsLog::Lines().push_back(zv::ToUtf8(zv::Format(u"bcp_colptr %d", column)));
    return 1;
}
SQLRETURN MsSendRow(void* dbc) {
    MsLog::Check(dbc);
    MsLog::Lines().push_back("bcp_sendrow");
    return 1;
}
std::int32_t MsBatch(void* dbc) {
    MsLog::Check(dbc);
    MsLog::Lines().push_back("bcp_batch");
    // Stands for the two rows the test sends before its batch. MsDone answers 0, as no rows follow
    // that batch, and the test expects both numbers back unchanged.
    return 2;
}
std::int32_t MsDone(void* dbc) {
    MsLog::Check(dbc);
    MsLog::Lines().push_back("bcp_done");
    return 0;
}

TEST(BcpCallsTest, MicrosoftsExportedFunctionsGetTheDriversHandleAndTheirOptions) {
    MsLog::Lines().clear();
    zv::MicrosoftBcpFunctions f;
    f.init = &MsInit;
    f.control = &MsControl;
    f.bind = &MsBind;
    f.colptr = &MsColPtr;
    f.sendrow = &MsSendRow;
    f.batch = &MsBatch;
    f.done = &MsDone;
    // The error callback throws, so a call taken as failed would end the test with an exception.
    auto calls = zv::MicrosoftBcpCalls(MsLog::Dbc(), f, [](const char16_t* context) {
        throw CZVComError(E_FAIL, context);
    });
    zv::BulkCopyRequest r;
    r.table = u"[s].[t]";
    r.columns = {{2, BulkValueKind::kDouble}};
    r.keepIdentity = true;
    auto copy = zv::OpenOdbcBulkCopy(std::move(calls), r);
    copy->SetDouble(0, 0.5);
    copy->SendRow();
    copy->SendRow();
    EXPECT_EQ(copy->Batch(), 2);
    EXPECT_EQ(copy->Finish(), 0);
    const std::vector<std::string> expected = {
        "bcp_initW [s].[t] 1",  // into the table, no files
        "bcp_control 5",        // BCPKEEPNULLS
        "bcp_control 11 CHECK_CONSTRAINTS,FIRE_TRIGGERS",  // BCPHINTSW
        "bcp_control 8",        // BCPKEEPIDENTITY
        "bcp_bind 4 -10 0 0 62 col 2",
        "bcp_sendrow",
        "bcp_sendrow",
        "bcp_batch",
        "bcp_done"};
    EXPECT_EQ(MsLog::Lines(), expected);
}

TEST(BcpCallsTest, AMissingMicrosoftLibraryGivesNoFunctions) {
    // A library that cannot be loaded is reported by a null init pointer, not by an exception, so
    // a caller can test init before using the functions.
    EXPECT_EQ(zv::LoadMicrosoftBcp(u"libzv-no-such-driver.so").init, nullptr);
}

}  // namespace
