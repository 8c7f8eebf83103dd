#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "frame/CZVFileSerializer.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/CZVMemorySerializer.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"

namespace fs = std::filesystem;

namespace {

// Writes a small tree that exercises order, nesting, replacement and both
// value kinds.
void WriteSample(CZVSerializer& s) {
    s.WriteString(u"Name", u"Ünïcode – 名前 \U0001F600", 0);
    s.WriteInt(u"Count", -7);
    s.OpenSection(u"Tables", 1);
    for (int i = 1; i <= 3; ++i) {
        s.OpenSection(zv::Format(u"Table%d", i), 1);
        s.WriteInt(u"Pos", i);
        s.OpenSection(u"Options", 1);
        s.WriteInt(u"CopyData", i % 2);
        s.CloseSection();
        s.CloseSection();
    }
    s.CloseSection();
    s.OpenSection(u"Connection", 1);
    s.WriteString(u"UserName", u"sa", 1);
    s.WriteString(u"UserPasswd", u"p'a;s{s}\"w0rd", 1);
    s.WriteString(u"Host", u"db.example", 0);
    s.WriteInt(u"Port", 1433);
    s.CloseSection();
    s.WriteInt(u"Count", 2147483647);  // replaced in place
}

void ExpectSample(CZVSerializer& s) {
    EXPECT_EQ(s.ReadString(u"Name", u"", 0), u"Ünïcode – 名前 \U0001F600");
    EXPECT_EQ(s.ReadInt(u"Count", 0), 2147483647);
    EXPECT_EQ(s.GetKeyNames(), (std::vector<std::u16string>{u"Name", u"Count"}));
    EXPECT_EQ(s.GetSectionNames(), (std::vector<std::u16string>{u"Tables", u"Connection"}));
    s.OpenSection(u"Tables", 0);
    EXPECT_EQ(s.GetSectionNames(), (std::vector<std::u16string>{u"Table1", u"Table2", u"Table3"}));
    for (int i = 1; i <= 3; ++i) {
        s.OpenSection(zv::Format(u"Table%d", i), 0);
        EXPECT_EQ(s.ReadInt(u"Pos", 0), i);
        s.OpenSection(u"Options", 0);
        EXPECT_EQ(s.ReadInt(u"CopyData", 9), i % 2);
        s.CloseSection();
        s.CloseSection();
    }
    s.CloseSection();
    s.OpenSection(u"Connection", 0);
    EXPECT_EQ(s.ReadString(u"UserName", u"", 1), u"sa");
    EXPECT_EQ(s.ReadString(u"UserPasswd", u"", 1), u"p'a;s{s}\"w0rd");
    EXPECT_EQ(s.ReadString(u"Host", u"", 0), u"db.example");
    EXPECT_EQ(s.ReadInt(u"Port", 0), 1433);
    s.CloseSection();
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZVMSSQLAzureInit(u"");
        char pattern[] = "/tmp/zv_store_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        unsetenv(CZVFileSerializer::KeyVariable());
    }
    void TearDown() override {
        fs::remove_all(m_dir);
        unsetenv(CZVFileSerializer::KeyVariable());
        ZVMSSQLAzureDestroy();
    }
    std::u16string File(const char* name) const { return zv::FromUtf8((m_dir / name).string()); }
    static std::string Slurp(const std::u16string& path) {
        std::ifstream in(zv::ToUtf8(path), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void Spit(const std::u16string& path, const std::string& text) {
        std::ofstream(zv::ToUtf8(path), std::ios::binary | std::ios::trunc) << text;
    }
    fs::path m_dir;
};

TEST_F(StoreTest, MemoryStoreKeepsTreeAndOrder) {
    CZVMemorySerializer s;
    WriteSample(s);
    EXPECT_EQ(s.GetDepth(), 0);
    ExpectSample(s);
    CZVMemorySerializer copy(s);
    ExpectSample(copy);
}

TEST_F(StoreTest, LookupsIgnoreCaseAndMissingKeysGiveDefaults) {
    CZVMemorySerializer s;
    WriteSample(s);
    EXPECT_EQ(s.ExistSection(u"tables"), 1);
    EXPECT_EQ(s.ExistSection(u"Views"), 0);
    EXPECT_EQ(s.ExistKey(u"COUNT"), 1);
    EXPECT_EQ(s.ReadInt(u"Missing", 42), 42);
    EXPECT_EQ(s.ReadString(u"Missing", u"dflt", 0), u"dflt");
    // Cross-kind reads.
    EXPECT_EQ(s.ReadString(u"Count", u"", 0), u"2147483647");
    EXPECT_EQ(s.ReadInt(u"Name", 5), 5);
    s.WriteString(u"Numeric", u" -12 ", 0);
    EXPECT_EQ(s.ReadInt(u"Numeric", 0), -12);
    s.WriteString(u"TooBig", u"99999999999", 0);
    EXPECT_EQ(s.ReadInt(u"TooBig", 3), 3);
}

TEST_F(StoreTest, SectionOpenedForReadingVanishesUnlessWritten) {
    CZVMemorySerializer s;
    s.OpenSection(u"Ghost", 0);
    s.OpenSection(u"Inner", 0);
    EXPECT_TRUE(s.GetKeyNames().empty());
    EXPECT_EQ(s.ReadInt(u"X", 3), 3);
    s.CloseSection();
    s.CloseSection();
    EXPECT_EQ(s.ExistSection(u"Ghost"), 0);

    // Written into: kept, together with the missing enclosing section.
    s.OpenSection(u"Outer", 0);
    s.OpenSection(u"Options", 0);
    s.WriteInt(u"CopyData", 1);
    s.CloseSection();
    s.CloseSection();
    ASSERT_EQ(s.ExistSection(u"Outer"), 1);
    s.OpenSection(u"Outer", 0);
    ASSERT_EQ(s.ExistSection(u"Options"), 1);
    s.OpenSection(u"Options", 0);
    EXPECT_EQ(s.ReadInt(u"CopyData", 0), 1);
    s.CloseSection();
    s.CloseSection();

    // Creating keeps what an existing section holds.
    s.OpenSection(u"Outer", 1);
    EXPECT_EQ(s.ExistSection(u"Options"), 1);
    s.CloseSection();
}

TEST_F(StoreTest, DeleteAndUnbalancedClose) {
    CZVMemorySerializer s;
    WriteSample(s);
    s.DeleteSection(u"TABLES");
    s.DeleteKey(u"name");
    EXPECT_EQ(s.GetSectionNames(), (std::vector<std::u16string>{u"Connection"}));
    EXPECT_EQ(s.GetKeyNames(), (std::vector<std::u16string>{u"Count"}));
    try {
        s.CloseSection();
        FAIL() << "closing the top section must throw";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_NE(e.GetErrString().find(u"CloseSection"), std::u16string::npos);
    }
}

TEST_F(StoreTest, FileStoreRoundTripKeepsSecretsOutOfTheFile) {
    const auto path = File("settings.json");
    {
        CZVFileSerializer s(path, u"correct horse");
        WriteSample(s);
        s.Save();
    }
    const std::string text = Slurp(path);
    EXPECT_NE(text.find("db.example"), std::string::npos);
    EXPECT_EQ(text.find("w0rd"), std::string::npos);
    EXPECT_EQ(text.find("\"sa\""), std::string::npos);
    EXPECT_EQ(fs::status(zv::ToUtf8(path)).permissions() & fs::perms::others_read, fs::perms::none);

    CZVFileSerializer back(path, u"correct horse");
    ExpectSample(back);

    // The same value saved twice is sealed with a fresh nonce each time.
    back.Save();
    EXPECT_NE(Slurp(path), text);
}

TEST_F(StoreTest, KeyFromEnvironmentAndNoKeyNoSecret) {
    const auto path = File("env.json");
    setenv(CZVFileSerializer::KeyVariable(), "from-env", 1);
    {
        CZVFileSerializer s(path);
        EXPECT_EQ(s.HasKey(), 1);
        WriteSample(s);
        s.Save();
    }
    unsetenv(CZVFileSerializer::KeyVariable());

    CZVFileSerializer noKey(path);
    EXPECT_EQ(noKey.HasKey(), 0);
    // Plain values stay readable; sealed ones throw instead of giving text.
    EXPECT_EQ(noKey.ReadInt(u"Count", 0), 2147483647);
    noKey.OpenSection(u"Connection", 0);
    EXPECT_EQ(noKey.ReadString(u"Host", u"", 0), u"db.example");
    EXPECT_THROW(noKey.ReadString(u"UserPasswd", u"", 1), CZVMSSQLAzureException);
    EXPECT_THROW(noKey.WriteString(u"UserPass", u"secret", 1), CZVMSSQLAzureException);
    // An empty credential gives nothing away and is stored without a key.
    noKey.WriteString(u"EmptyPass", u"", 1);
    EXPECT_EQ(noKey.ReadString(u"EmptyPass", u"x", 1), u"");
    noKey.WriteString(u"Host", u"other.example", 0);
    noKey.CloseSection();
    // Saving without the key keeps the sealed values intact.
    noKey.Save();

    CZVFileSerializer withKey(path, u"from-env");
    withKey.OpenSection(u"Connection", 0);
    EXPECT_EQ(withKey.ReadString(u"UserPasswd", u"", 1), u"p'a;s{s}\"w0rd");
    EXPECT_EQ(withKey.ReadString(u"Host", u"", 0), u"other.example");
    withKey.CloseSection();

    CZVFileSerializer wrongKey(path, u"not-the-key");
    wrongKey.OpenSection(u"Connection", 0);
    EXPECT_THROW(wrongKey.ReadString(u"UserPasswd", u"", 1), CZVMSSQLAzureException);
    // Saving would mix two keys in one file: refused, the file stays as it was.
    wrongKey.WriteString(u"UserPass", u"new", 1);
    const std::string before = Slurp(path);
    EXPECT_THROW(wrongKey.Save(), CZVMSSQLAzureException);
    EXPECT_EQ(Slurp(path), before);
}

TEST_F(StoreTest, CredentialsCopiedInWithoutAKeyAreNotSaved) {
    const auto path = File("copied.json");
    CZVMemorySerializer memory;
    memory.WriteString(u"Host", u"db.example", 0);
    memory.WriteString(u"UserPasswd", u"hunter2", 1);
    CZVFileSerializer file(path);
    ASSERT_EQ(file.HasKey(), 0);
    // Assignment through the base store bypasses WriteString's check.
    static_cast<CZVMemorySerializer&>(file) = memory;
    EXPECT_THROW(file.Save(), CZVMSSQLAzureException);
    EXPECT_FALSE(fs::exists(zv::ToUtf8(path)));
}

TEST_F(StoreTest, SealedValueMovedToAnotherKeyIsRejected) {
    const auto path = File("moved.json");
    {
        CZVFileSerializer s(path, u"k");
        s.WriteString(u"UserName", u"admin", 1);
        s.WriteString(u"UserPasswd", u"hunter2", 1);
        s.Save();
    }
    std::string text = Slurp(path);
    // Swap the two key names so each sealed value sits under the other key.
    text = std::string(zv::ToUtf8(zv::ReplaceAll(zv::FromUtf8(text), u"\"UserName\"", u"\"@@\"")));
    text = zv::ToUtf8(zv::ReplaceAll(zv::FromUtf8(text), u"\"UserPasswd\"", u"\"UserName\""));
    text = zv::ToUtf8(zv::ReplaceAll(zv::FromUtf8(text), u"\"@@\"", u"\"UserPasswd\""));
    Spit(path, text);
    CZVFileSerializer s(path, u"k");
    EXPECT_THROW(s.ReadString(u"UserName", u"", 1), CZVMSSQLAzureException);
    EXPECT_THROW(s.ReadString(u"UserPasswd", u"", 1), CZVMSSQLAzureException);
}

TEST_F(StoreTest, CorruptFilesGiveClearErrorsAndFailedLoadKeepsStore) {
    const auto path = File("bad.json");
    {
        CZVFileSerializer s(path, u"k");
        WriteSample(s);
        s.Save();
    }
    const std::string good = Slurp(path);
    const std::string cases[] = {
        good.substr(0, good.size() / 2),                  // truncated
        "",                                               // empty
        "[1,2,3]",                                        // not an object
        "{\"format\":\"something else\",\"version\":1}",  // foreign file
        "{\"format\":\"zvCoreMSSQLAzure settings\",\"version\":1,\"root\":{\"values\":[{\"key\":\"a\"}],"
        "\"sections\":[]}}",
        "{\"format\":\"zvCoreMSSQLAzure settings\",\"version\":1,\"root\":{\"values\":[{\"key\":\"a\","
        "\"int\":99999999999}],\"sections\":[]}}",
        "{\"format\":\"zvCoreMSSQLAzure settings\",\"version\":1,\"root\":{\"values\":[{\"key\":\"a\","
        "\"protected\":\"AAAA\"}],\"sections\":[]}}",
    };
    for (const auto& bad : cases) {
        Spit(path, bad);
        try {
            CZVFileSerializer s(path, u"k");
            ADD_FAILURE() << "accepted: " << bad.substr(0, 60);
        } catch (CZVMSSQLAzureException& e) {
            EXPECT_EQ(e.GetErrNumber(), -48);
            EXPECT_NE(e.GetErrString().find(u"bad.json"), std::u16string::npos) << zv::ToUtf8(e.GetErrString());
        }
    }
    // A store whose reload fails keeps what it had.
    Spit(path, good);
    CZVFileSerializer s(path, u"k");
    Spit(path, "{ \"format\": ");
    EXPECT_THROW(s.Load(), CZVMSSQLAzureException);
    ExpectSample(s);
}

TEST_F(StoreTest, FailedSaveLeavesPreviousFile) {
    const auto path = File("keep.json");
    {
        CZVFileSerializer s(path, u"k");
        WriteSample(s);
        s.Save();
    }
    const std::string before = Slurp(path);
    // Let the write of the new file fail part-way (file size limit), which
    // stops writes for root as well.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    {
        CZVFileSerializer s(path, u"k");
        for (int i = 0; i < 200; ++i) s.WriteString(zv::Format(u"Key%d", i), u"a fairly long value", 0);
        struct rlimit small = old;
        small.rlim_cur = 256;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_THROW(s.Save(), CZVMSSQLAzureException);
        setrlimit(RLIMIT_FSIZE, &old);
    }
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(Slurp(path), before);
    // No temporary file was left behind.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(m_dir)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(StoreTest, MissingFileIsEmptyAndNoPathIsAnError) {
    CZVFileSerializer s(File("absent.json"));
    EXPECT_TRUE(s.GetSectionNames().empty());
    EXPECT_THROW(CZVFileSerializer(u""), CZVMSSQLAzureException);
    EXPECT_THROW(CZVFileSerializer(zv::FromUtf8(m_dir.string())), CZVMSSQLAzureException);
}

}  // namespace

namespace {

// Written by the store before new files took 600,000 rounds: 100,000
// rounds, passphrase "old key", UserPasswd "Sealed100k".
const char* const kFileOf100kRounds = R"({
  "format": "zvCoreMSSQLAzure settings",
  "kdf": {"iterations": 100000, "name": "PBKDF2-HMAC-SHA256", "salt": "nbT8v0vjdOXSDqPanJnVqw=="},
  "root": {"sections": [{"name": "MSSQL", "sections": [], "values": [
      {"key": "HostName", "text": "old.example"},
      {"key": "UserPasswd", "protected": "vT1K7Zjk5FwdeQlJ+WB4sHBchgvLeFrH0l0WGBmPW08wXbuDdqU="}]}],
    "values": []},
  "version": 1
})";

}  // namespace

TEST_F(StoreTest, KeyDerivationCostIsTodaysForNewFilesAndStoredInTheFile) {
    const auto path = File("new.json");
    {
        CZVFileSerializer s(path, u"k");
        WriteSample(s);
        s.Save();
    }
    EXPECT_NE(Slurp(path).find("\"iterations\": 600000"), std::string::npos) << Slurp(path);

    // An older file keeps its own count, opens, and keeps it when saved again.
    const auto old = File("old.json");
    Spit(old, kFileOf100kRounds);
    CZVFileSerializer back(old, u"old key");
    back.OpenSection(u"MSSQL", 0);
    EXPECT_EQ(back.ReadString(u"UserPasswd", u"", 1), u"Sealed100k");
    back.CloseSection();
    back.Save();
    EXPECT_NE(Slurp(old).find("\"iterations\": 100000"), std::string::npos);
    CZVFileSerializer again(old, u"old key");
    again.OpenSection(u"MSSQL", 0);
    EXPECT_EQ(again.ReadString(u"UserPasswd", u"", 1), u"Sealed100k");
}

TEST_F(StoreTest, AFileCannotAskForAnyKeyDerivationCost) {
    const auto path = File("crafted.json");
    const std::string good = kFileOf100kRounds;
    const auto at = good.find("100000");
    ASSERT_NE(at, std::string::npos);
    // Too many rounds would make the load take minutes; too few would make
    // guessing the passphrase cheap.
    for (const char* count : {"2000000000", "5000001", "9999", "0"}) {
        Spit(path, good.substr(0, at) + count + good.substr(at + 6));
        try {
            CZVFileSerializer s(path, u"old key");
            ADD_FAILURE() << "accepted " << count << " rounds";
        } catch (CZVMSSQLAzureException& e) {
            EXPECT_NE(e.GetErrString().find(u"key derivation count"), std::u16string::npos) << zv::ToUtf8(e.GetErrString());
        }
    }
}
