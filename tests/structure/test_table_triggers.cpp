// The table object's trigger operations over scripted results: checks before sending, the statements, the clock.

#include <gtest/gtest.h>

#include <string>

#include "LoadedTableFixture.h"
#include "frame/CZVMSSQLAzureException.h"
#include "structure/ZVChangeTracking.h"

namespace {

using structure_test::kSchema;
using structure_test::kTable;
using structure_test::ResultSet;
using structure_test::Texts;

class TableTriggerTest : public structure_test::LoadedTableTest {
protected:
    void SetUp() override {
        LoadedTableTest::SetUp();
        ScriptProcedures();
        table.Create(&set, kTable, kSchema, 0);
        provider->ClearStatements();
    }
    // COL_LENGTH of the store's three text columns, in bytes, and the
    // collation of its key texts.
    void ScriptStore(ZVAdoValue tableName, ZVAdoValue keySrc, ZVAdoValue keyDest,
                     ZVAdoValue collation = ZVAdoValue(u"SQL_Latin1_General_CP1_CI_AS")) {
        provider->ExpectQuery(zv::HistoryStoreFactsSQL(kSchema), ResultSet()
                                                                     .Column(u"a", adInteger)
                                                                     .Column(u"b", adInteger)
                                                                     .Column(u"c", adInteger)
                                                                     .Column(u"d", adVarWChar, 128)
                                                                     .Row({tableName, keySrc, keyDest, collation}));
        provider->ExpectQuery(zv::ColumnCollationsSQL(kSchema, kTable),
                              ResultSet()
                                  .Column(u"name", adVarWChar, 128)
                                  .Column(u"collation_name", adVarWChar, 128)
                                  .Row({ZVAdoValue(u"note"), ZVAdoValue(u"Latin1_General_CS_AS")}));
    }
    // What the triggers read before they are built.
    Texts Reads() { return Texts{zv::HistoryStoreFactsSQL(kSchema), zv::ColumnCollationsSQL(kSchema, kTable)}; }
    void ScriptServerTime(const char16_t* text) {
        provider->ExpectQuery(u"select getdate()", ResultSet().Column(u"", adVarWChar, 30).Row({ZVAdoValue(text)}));
    }
    std::u16string name = u"after_insert_x";
};

TEST_F(TableTriggerTest, NothingIsSentWithoutAHistoryStore) {
    ScriptStore(ZVAdoValue::Null(), ZVAdoValue::Null(), ZVAdoValue::Null(), ZVAdoValue::Null());
    EXPECT_THROW(table.CreateInsertTrigger(name, 0), CZVMSSQLAzureException);
    EXPECT_EQ(provider->StatementTexts(), Reads());
}

TEST_F(TableTriggerTest, TriggerIsSentAfterTheChecksWithTheClockOffset) {
    ScriptStore(ZVAdoValue(256), ZVAdoValue(800), ZVAdoValue(800));
    ScriptServerTime(u"2024-03-01 12:00:00");
    table.CreateUpdateTrigger(name, 1);
    const Texts sent = provider->StatementTexts();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(Texts(sent.begin(), sent.begin() + 2), Reads());
    EXPECT_EQ(sent[2], u"select getdate()");
    // The offset is this machine's clock against the scripted server time.
    const long offset = zv::ClockOffsetSeconds(u"2024-03-01 12:00:00", zv::LocalOleDateNow());
    zv::TrackedTable t{kSchema, kTable, table.GetTableInfo()};
    const std::u16string expected = zv::UpdateTriggerSQL(t, name, 1, zv::TimeExpression(offset));
    // A second may pass between the two readings of the clock.
    const std::u16string later = zv::UpdateTriggerSQL(t, name, 1, zv::TimeExpression(offset - 1));
    EXPECT_TRUE(sent[3] == expected || sent[3] == later) << zv::ToUtf8(sent[3]);
    EXPECT_EQ(sent[3].rfind(u"ALTER TRIGGER [after_insert_x] ON [sa'l]]es].[Or]]d'er x] FOR UPDATE", 0), 0u);
    EXPECT_NE(sent[3].find(u"SET @tbl_name = N'Or]d''er x';"), std::u16string::npos);
}

// The triggers compare key texts as the store does: binary where its key
// column is binary, as before where a store made earlier is not.
TEST_F(TableTriggerTest, KeyTextsAreComparedAsTheStoreComparesThem) {
    struct Case {
        const char16_t* collation;
        bool binary;
    };
    for (const Case& c : {Case{u"Latin1_General_BIN2", true}, Case{u"bbf_unicode_bin2", true},
                          Case{u"SQL_Latin1_General_CP1_CI_AS", false}, Case{u"Latin1_General_CS_AS", false}}) {
        provider->ClearStatements();
        ScriptStore(ZVAdoValue(256), ZVAdoValue(800), ZVAdoValue(800), ZVAdoValue(c.collation));
        ScriptServerTime(u"2024-03-01 12:00:00");
        table.CreateInsertTrigger(name, 0);
        const Texts sent = provider->StatementTexts();
        ASSERT_EQ(sent.size(), 4u);
        zv::TrackedTable t{kSchema, kTable, table.GetTableInfo(), c.binary};
        EXPECT_NE(sent[3].find(u"IN (SELECT " + zv::TrackingKeyExpression(t, u"inserted") + u" FROM inserted)"),
                  std::u16string::npos)
            << zv::ToUtf8(c.collation) << ": " << zv::ToUtf8(sent[3]);
        EXPECT_EQ(sent[3].find(u"COLLATE Latin1_General_BIN2") != std::u16string::npos, c.binary)
            << zv::ToUtf8(c.collation);
    }
}

TEST_F(TableTriggerTest, ServerTimeThatIsNoDateStopsTheTrigger) {
    ScriptStore(ZVAdoValue(256), ZVAdoValue(800), ZVAdoValue(800));
    ScriptServerTime(u"not a time");
    EXPECT_THROW(table.CreateDeleteTrigger(name, 0), CZVMSSQLAzureException);
    EXPECT_EQ(provider->StatementTexts().size(), 3u) << "no trigger after a failed clock reading";
}

TEST_F(TableTriggerTest, ExistenceNeedsExactlyOneTriggerOfTheTable) {
    const std::u16string exists = zv::TriggerExistsSQL(kSchema, kTable, name);
    provider->ExpectQuery(exists, ResultSet().Column(u"name", adVarWChar, 128).Row({ZVAdoValue(name)}));
    EXPECT_EQ(table.IsExistTrigger(name), 1);
    provider->ExpectQuery(exists, ResultSet().Column(u"name", adVarWChar, 128));
    EXPECT_EQ(table.IsExistTrigger(name), 0);
    table.DropTrigger(name);
    EXPECT_EQ(provider->StatementTexts().back(), zv::DropTriggerSQL(kSchema, name));
}

}  // namespace
