#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "connection/ZVAccessErrors.h"
#include "ado/ZVComError.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "zvCoreMSSQLAzure.h"

namespace {

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ZVMSSQLAzureInit(u""), 1); }
    void TearDown() override { ZVMSSQLAzureDestroy(); }
};

TEST_F(ModuleTest, OwnMessagesServeWithoutFolder) {
    EXPECT_EQ(zv::LoadMessageText(130), u"Wrong database type");
    EXPECT_EQ(zv::LoadMessageText(122), u"MSSQL Azure server version is incorrect! ");
    EXPECT_EQ(zv::LoadMessageText(999), u"");
    EXPECT_FALSE(ZVMSSQLAzureGetVer().empty());
}

struct NumberCase {
    int number;
    const char16_t* text;
};

TEST_F(ModuleTest, NumberedErrorsTakeTheirMessages) {
    const NumberCase cases[] = {
        {-100, u"Unknown error."}, {-3, u"Memory allocation error."}, {1, u""},
        {3, u"Can't create table: no fields defined"}, {4, u"Wrong database type"},
        {5, u"MSSQL Azure server version is incorrect! "},
        {6, u"Can't drop foreign key: wrong MSSQL Azure server version. "}, {7, u""}, {-48, u""},
    };
    for (const auto& c : cases) {
        CZVMSSQLAzureException e(c.number);
        EXPECT_EQ(e.GetErrNumber(), c.number);
        EXPECT_EQ(e.GetErrCode(), -1);
        EXPECT_EQ(e.GetErrString(), c.text) << c.number;
    }
    CZVMSSQLAzureException seven(7);
    EXPECT_EQ(seven.GetErrMessage(), u"Unknown error.");
    CZVMSSQLAzureException byDefault;
    EXPECT_EQ(byDefault.GetErrNumber(), -100);
    EXPECT_EQ(byDefault.GetErrCode(), -1);
    EXPECT_EQ(byDefault.GetErrString(), u"Unknown error.");
}

TEST_F(ModuleTest, ComErrorCodes) {
    const struct { std::uint32_t hr; int code; } cases[] = {
        {0x80040200u, 0}, {0x8004FFFFu, 0xFDFF}, {0x80040E14u, 0x0C14}, {0x80004005u, 0}, {0x800401FFu, 0}, {0u, 0},
    };
    for (const auto& c : cases) {
        CZVMSSQLAzureException e = zv::ToLibraryException(CZVComError(static_cast<HRESULT>(c.hr), u"provider text"));
        EXPECT_EQ(e.GetErrNumber(), -48);
        EXPECT_EQ(e.GetErrCode(), c.code) << std::hex << c.hr;
        EXPECT_EQ(e.GetErrString(), u"provider text");
    }
}

// A caller asks the exception for a SQLSTATE or a server error number
// instead of searching its text.
TEST_F(ModuleTest, AccessFailuresKeepTheDriversRecords) {
    ZVDiagnosticRecords records = {
        {u"01000", 0, u"Changed database context to 'zvtest'.", u"", 0, 0},
        {u"42S02", 208, u"Invalid object name 'dbo.missing'.", u"p_reader", 7, 16},
    };
    const CZVMSSQLAzureException e = zv::ToLibraryException(
        CZVComError(static_cast<HRESULT>(0x80040E37u), u"Invalid object name 'dbo.missing'.", records),
        {u"Cannot read the table"});
    EXPECT_EQ(e.GetDiagnostics().size(), 2u);
    EXPECT_TRUE(e.HasSqlState(u"42S02"));
    EXPECT_TRUE(e.HasSqlState(u"42"));
    EXPECT_FALSE(e.HasSqlState(u"08"));
    EXPECT_TRUE(e.HasNativeError(208));
    EXPECT_FALSE(e.HasNativeError(207));
    EXPECT_EQ(e.GetDiagnostics()[1].procedure, u"p_reader");
    EXPECT_EQ(e.GetDiagnostics()[1].line, 7);
    CZVMSSQLAzureException copy(e);
    EXPECT_EQ(copy.GetErrString(), u"Cannot read the table: Invalid object name 'dbo.missing'.");
    EXPECT_TRUE(copy.HasNativeError(208));
}

TEST_F(ModuleTest, MessageBoxTextAndHandler) {
    HWND seenOwner = nullptr;
    std::u16string caption, text;
    ZVMSSQLAzureSetMessageBoxHandler([&](HWND owner, const std::u16string& c, const std::u16string& t, ZVMessageBoxIcon icon) {
        seenOwner = owner;
        caption = c;
        text = t;
        EXPECT_EQ(icon, mbiError);
    });
    int window = 0;
    CZVMSSQLAzureException withText(u"Login failed", 12);
    withText.DoMessageBox(&window);
    EXPECT_EQ(seenOwner, &window);
    EXPECT_EQ(caption, u"MS SQL SERVER");
    EXPECT_EQ(text, u"Error 12: Login failed");
    EXPECT_EQ(withText.GetErrMessage(), u"Login failed");

    CZVMSSQLAzureException numbered(4);
    numbered.DoMessageBox(nullptr);
    EXPECT_EQ(text, u"Error: Wrong database type");
    CZVMSSQLAzureException empty(7);
    empty.DoMessageBox(nullptr);
    EXPECT_EQ(text, u"Unknown error.");
    ZVMSSQLAzureSetMessageBoxHandler(nullptr);
}

TEST_F(ModuleTest, CopiesAndCatchAsBase) {
    try {
        throw CZVMSSQLAzureException(u"boom", 3);
    } catch (CZVException& e) {
        EXPECT_EQ(e.GetErrNumber(), -48);
        EXPECT_EQ(e.GetErrCode(), 3);
    }
    CZVMSSQLAzureException a(4), b;
    b = a;
    EXPECT_EQ(b.GetErrNumber(), 4);
    EXPECT_EQ(b.GetErrString(), u"Wrong database type");
    std::runtime_error platform(std::string(300, 'x'));
    CZVMSSQLAzureException fromPlatform(platform);
    EXPECT_EQ(fromPlatform.GetErrCode(), 0);
    EXPECT_EQ(fromPlatform.GetErrString().size(), 254u);
}

TEST(ModuleCatalogue, FolderCatalogueAndMissingModule) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zvmsg-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        std::ofstream out(dir / "ZVCoreMSSQLAzure_Res.cat", std::ios::binary);
        out << "# German messages\n111 Unbekannter Fehler.\n130 Falscher Datenbanktyp\n104 Host: %s\\r\\nPort: %d\n";
    }
    EXPECT_EQ(ZVMSSQLAzureInit(zv::FromUtf8(dir.string())), 1);
    EXPECT_EQ(zv::LoadMessageText(130), u"Falscher Datenbanktyp");
    EXPECT_EQ(zv::LoadMessageText(104), u"Host: %s\r\nPort: %d");
    EXPECT_EQ(zv::LoadMessageText(131), u"");
    // A trailing separator is passed on unchanged.
    EXPECT_EQ(ZVMSSQLAzureInit(zv::FromUtf8(dir.string()) + u"/"), 1);
    EXPECT_NE(zv::MessageModulePath().find(u"//ZVCoreMSSQLAzure_Res.cat"), std::u16string::npos);

    // An id too large for the table makes the catalogue unusable, also one
    // whose digits would wrap round to a valid id (2^64 + 130).
    for (const char* bad : {"70000 Too large\n", "18446744073709551746 Wrapped\n"}) {
        const fs::path other = dir / "bad";
        fs::create_directories(other);
        std::ofstream(other / "ZVCoreMSSQLAzure_Res.cat", std::ios::binary | std::ios::trunc) << bad;
        EXPECT_EQ(ZVMSSQLAzureInit(zv::FromUtf8(other.string())), 0) << bad;
        EXPECT_EQ(zv::LoadMessageText(130), u"");
    }

    EXPECT_EQ(ZVMSSQLAzureInit(zv::FromUtf8((dir / "nothing-here").string())), 0);
    CZVMSSQLAzureException e(4);
    EXPECT_EQ(e.GetErrString(), u"");
    EXPECT_EQ(e.GetErrMessage(), u"");
    // An empty folder keeps the last path.
    EXPECT_EQ(ZVMSSQLAzureInit(u""), 0);
    ZVMSSQLAzureDestroy();
    ZVMSSQLAzureDestroy();
    EXPECT_EQ(zv::LoadMessageText(130), u"");
    fs::remove_all(dir);
}

TEST(StringHelpers, Format) {
    EXPECT_EQ(zv::Format(u"Error %d: %s", 12, u"x"), u"Error 12: x");
    EXPECT_EQ(zv::Format(u"%0lX|%04d|%-3s|%%|%5.2f", 0xABCu, 7, u"a", 3.14159), u"ABC|0007|a  |%| 3.14");
    EXPECT_EQ(zv::Format(u"Unknown error 0x%0lX", static_cast<std::uint32_t>(0x80004005u)), u"Unknown error 0x80004005");
    EXPECT_EQ(zv::Format(u"%d %s", 1), u"1 ");
}

TEST(StringHelpers, CaseAndUtf8) {
    EXPECT_TRUE(zv::EqualsNoCase(u"Tabelle\u00C4", u"TABELLE\u00E4"));
    EXPECT_LT(zv::CompareNoCase(u"abc", u"ABD"), 0);
    EXPECT_FALSE(zv::EqualsNoCase(u"ab", u"abc"));
    const std::u16string mixed = u"a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(zv::ToUtf8(mixed), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(zv::FromUtf8(zv::ToUtf8(mixed)), mixed);
    // a broken lead byte does not swallow the ASCII after it
    EXPECT_EQ(zv::FromUtf8("\xE2" "ab"), u"\uFFFD" u"ab");
    EXPECT_EQ(zv::Trim(u"  x y \t"), u"x y");
    EXPECT_EQ(zv::ReplaceAll(u"a]b]", u"]", u"]]"), u"a]]b]]");
}

}  // namespace

namespace {

TEST(SqlQuoting, QuotedTokensReadBackWhatTheQuotersWrote) {
    const struct { const char16_t* text; char16_t close; bool closed; const char16_t* content; std::size_t end; } cases[] = {
        {u"[a]]b].x", u']', true, u"a]b", 6},
        {u"'it''s' rest", u'\'', true, u"it's", 7},
        {u"\"q\"\"\"", u'"', true, u"q\"", 5},
        {u"[]", u']', true, u"", 2},
        {u"[open", u']', false, u"open", 5},
        {u"[ends]]", u']', false, u"ends]", 7},
    };
    for (const auto& c : cases) {
        std::size_t i = 1;
        std::u16string out;
        EXPECT_EQ(zv::ReadQuoted(c.text, i, c.close, out), c.closed) << zv::ToUtf8(c.text);
        EXPECT_EQ(out, c.content) << zv::ToUtf8(c.text);
        EXPECT_EQ(i, c.end) << zv::ToUtf8(c.text);
    }
    // what BracketName and TextLiteral write reads back unchanged
    for (const char16_t* name : {u"plain", u"a]b", u"]]", u"x'y"}) {
        std::size_t i = 1;
        std::u16string out;
        ASSERT_TRUE(zv::ReadQuoted(zv::BracketName(name), i, u']', out));
        EXPECT_EQ(out, name);
        i = 1;
        ASSERT_TRUE(zv::ReadQuoted(zv::TextLiteral(name, false), i, u'\'', out));
        EXPECT_EQ(out, name);
    }
}

}  // namespace
