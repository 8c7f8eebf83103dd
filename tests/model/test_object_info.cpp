#include <gtest/gtest.h>

#include <set>

#include "ModelTestSupport.h"
#include "support/TestNames.h"

using namespace modeltest;

namespace {

TEST(ObjectInfo, NewObjectHasInitialStateAndBracedUpperCaseGuid) {
    CZVGenericFieldInfo field;
    EXPECT_EQ(field.GetSelected(), 1);
    EXPECT_EQ(field.GetState(), 1);
    EXPECT_EQ(field.GetLength(), -1);
    EXPECT_EQ(field.GetLengthMapped(), -1);
    EXPECT_EQ(field.GetScale(), 0);
    EXPECT_EQ(field.GetLowerCase(), 0);
    EXPECT_EQ(field.GetDBType(), dbNone);
    std::string id = U8(field.GetID());
    ASSERT_EQ(id.size(), 38u);
    // {XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}: upper-case hex, version 4, RFC variant.
    for (std::size_t i = 0; i < id.size(); ++i) {
        char c = id[i];
        if (i == 0)
            EXPECT_EQ(c, '{') << id;
        else if (i == 37)
            EXPECT_EQ(c, '}') << id;
        else if (i == 9 || i == 14 || i == 19 || i == 24)
            EXPECT_EQ(c, '-') << id;
        else
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << id;
    }
    EXPECT_EQ(id[15], '4') << id;
    EXPECT_NE(std::string("89AB").find(id[20]), std::string::npos) << id;
}

TEST(ObjectInfo, IdsAreUniqueAndCopiesKeepThem) {
    std::set<std::u16string> ids;
    for (int i = 0; i < 200; ++i) ids.insert(CZVGenericFieldInfo().GetID());
    EXPECT_EQ(ids.size(), 200u);

    CZVGenericFieldInfo field;
    field.SetName(u"Price");
    std::unique_ptr<CZVObjectInfo> clone(field.Clone(0));
    EXPECT_U16EQ(clone->GetID(), field.GetID());
    CZVGenericFieldInfo assigned;
    assigned = field;
    EXPECT_U16EQ(assigned.GetID(), field.GetID());
    std::u16string old = field.GetID();
    field.GenerateID();
    EXPECT_NE(U8(field.GetID()), U8(old));
}

struct CaseModeCase {
    short mode;
    const char16_t* expected;
};

class CaseMode : public ::testing::TestWithParam<CaseModeCase> {};

TEST_P(CaseMode, AppliesToNamesAndTypesButNotToIdOrSourceName) {
    CZVGenericFieldInfo field;
    field.SetName(u"Orders");
    field.SetSrcName(u"Orders");
    field.SetType(u"Orders");
    field.SetTypeMapped(u"Orders");
    field.SetID(u"{abc}");
    field.SetLowerCase(GetParam().mode);
    EXPECT_U16EQ(field.GetName(), GetParam().expected);
    EXPECT_U16EQ(field.GetType(), GetParam().expected);
    EXPECT_U16EQ(field.GetSrcType(), GetParam().expected);
    EXPECT_U16EQ(field.GetTypeMapped(), GetParam().expected);
    EXPECT_U16EQ(field.GetSrcName(), u"Orders");
    EXPECT_U16EQ(field.GetID(), u"{abc}");

    // The stored text is written unchanged.
    CZVMemorySerializer store;
    field.Serialize(&store);
    store.OpenSection(u"Common", 0);
    EXPECT_U16EQ(store.ReadString(u"Name", u"", 0), u"Orders");
    store.CloseSection();
}

INSTANTIATE_TEST_SUITE_P(Modes, CaseMode,
                         ::testing::Values(CaseModeCase{1, u"ORDERS"}, CaseModeCase{2, u"orders"},
                                           CaseModeCase{0, u"Orders"}, CaseModeCase{3, u"Orders"},
                                           CaseModeCase{-1, u"Orders"}),
    [](const ::testing::TestParamInfo<CaseModeCase>& info) { return zvtest::CaseName(info.index, u"Mode", static_cast<long>(info.param.mode)); });

TEST(ObjectInfo, SetNameTrimsButSetSrcNameKeepsBlanks) {
    CZVGenericFieldInfo field;
    field.SetName(u"  Orders  ");
    field.SetSrcName(u"  Orders  ");
    field.SetType(u" int ");
    EXPECT_U16EQ(field.GetName(), u"Orders");
    EXPECT_U16EQ(field.GetSrcName(), u"  Orders  ");
    EXPECT_U16EQ(field.GetType(), u"int");
}

TEST(ObjectInfo, SerializeWritesOptionsAndCommonKeys) {
    CZVGenericFieldInfo field;
    field.SetName(u"Total");
    field.SetSrcName(u"total_src");
    field.SetType(u"decimal");
    field.SetTypeMapped(u"numeric");
    field.SetLength(18);
    field.SetLengthMapped(19);
    field.SetScale(2);
    field.SetScaleMapped(3);
    field.SetStoredDataType(dtNumber);
    field.SetState(5);
    field.SetCorrect(teBadName);
    field.SetDbTypeSrcLast(static_cast<DBTypes>(11));
    field.SetDbTypeSrcCur(dbMSSQLAzure);
    field.SetAutoIncrMapped(1);
    field.SetUnsignedMapped(1);
    field.SetIndexOff(1);
    field.SetSelected(0);
    field.SetLowerCase(-3);
    CZVMemorySerializer store;
    field.Serialize(&store);
    EXPECT_EQ(Dump(store),
              "[Options]\n"
              "  Selected=0\n"
              "  LowerCase=-3\n"
              "[Common]\n"
              "  Name=Total\n"
              "  Type=decimal\n"
              "  TypeMapped=numeric\n"
              "  TypeMappedString=\n"
              "  SrcName=total_src\n"
              "  Length=18\n"
              "  LengthMapped=19\n"
              "  Scale=2\n"
              "  ScaleMapped=3\n"
              "  DataType=3\n"
              "  State=5\n"
              "  Correct=3\n"
              "  DbTypeSrcLast=11\n"
              "  DbTypeSrcCur=20\n"
              "  AutoIncrMapped=1\n"
              "  UnsignedMapped=1\n"
              "  IndexOff=1\n");

    CZVGenericFieldInfo restored;
    restored.UnSerialize(&store, nullptr);
    ExpectSameObject(field, restored, false);
    EXPECT_NE(U8(restored.GetID()), U8(field.GetID()));
}

struct SrcNameCase {
    const char16_t* options;  // null: key missing
    const char16_t* common;   // null: key missing
    const char16_t* expected;
};

class SrcNameFallback : public ::testing::TestWithParam<SrcNameCase> {};

TEST_P(SrcNameFallback, CommonWinsOverOptions) {
    CZVMemorySerializer store;
    store.OpenSection(u"Options", 1);
    if (GetParam().options) store.WriteString(u"SrcName", GetParam().options, 0);
    store.CloseSection();
    store.OpenSection(u"Common", 1);
    if (GetParam().common) store.WriteString(u"SrcName", GetParam().common, 0);
    store.CloseSection();
    CZVGenericFieldInfo field;
    field.UnSerialize(&store, nullptr);
    EXPECT_U16EQ(field.GetSrcName(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, SrcNameFallback,
                         ::testing::Values(SrcNameCase{u"Old", nullptr, u"Old"}, SrcNameCase{u"Old", u"New", u"New"},
                                           SrcNameCase{nullptr, u"New", u"New"},
                                           SrcNameCase{nullptr, nullptr, u""}),
    [](const ::testing::TestParamInfo<SrcNameCase>& info) { return zvtest::CaseName(info.index, info.param.options ? u"Options" : u"NoOptions", info.param.common ? u"Common" : u"NoCommon"); });

TEST(ObjectInfo, MissingKeysGiveReadDefaults) {
    CZVMemorySerializer empty;
    CZVGenericFieldInfo field;
    field.SetScale(4);
    field.SetSelected(0);
    field.SetName(u"Kept?");
    field.UnSerialize(&empty, nullptr);
    EXPECT_EQ(field.GetLength(), -1);  // current value kept
    EXPECT_EQ(field.GetScale(), 4);    // current value kept
    EXPECT_EQ(field.GetState(), 0);    // read default differs from the initial 1
    EXPECT_EQ(field.GetSelected(), 1);
    EXPECT_U16EQ(field.GetName(), u"");
    EXPECT_EQ(empty.GetSectionNames().size(), 0u);
}

TEST(ObjectInfo, BaseGetCorrectReturnsAnyStoredValue) {
    CZVGenericFieldInfo field;
    EXPECT_EQ(field.GetCorrect(), teNone);
    field.SetCorrect(static_cast<ZVTypeErrors>(77));
    EXPECT_EQ(static_cast<int>(field.GetCorrect()), 77);
}

TEST(ObjectInfo, ConfigureFromCopiesMappingStateButNotIdOrSourceName) {
    CZVGenericFieldInfo source;
    source.SetName(u"Amount");
    source.SetLowerCase(1);
    source.SetSrcName(u"src");
    source.SetType(u"money");
    source.SetTypeMapped(u"decimal");
    source.SetLength(10);
    source.SetLengthMapped(12);
    source.SetScale(2);
    source.SetScaleMapped(4);
    source.SetStoredDataType(dtNumber);
    source.SetState(9);
    source.SetCorrect(teBadName);
    source.SetSelected(0);
    source.SetAutoIncrMapped(1);
    source.SetIndexOff(1);
    CZVGenericFieldInfo target;
    target.SetSrcName(u"dst");
    std::u16string id = target.GetID();
    target.ConfigureFrom(&source);
    EXPECT_U16EQ(target.GetName(), u"AMOUNT");  // source case mode applied, then own mode 1
    target.SetLowerCase(0);
    EXPECT_U16EQ(target.GetName(), u"AMOUNT");
    EXPECT_U16EQ(target.GetType(), u"MONEY");
    EXPECT_U16EQ(target.GetSrcName(), u"dst");
    EXPECT_U16EQ(target.GetID(), id);
    EXPECT_EQ(target.GetLength(), 10);
    EXPECT_EQ(target.GetLengthMapped(), 12);
    EXPECT_EQ(target.GetScaleMapped(), 4);
    EXPECT_EQ(target.GetStoredDataType(), dtNumber);
    EXPECT_EQ(target.GetState(), 9);
    EXPECT_EQ(target.GetCorrect(), teBadName);
    EXPECT_EQ(target.GetSelected(), 0);
    EXPECT_EQ(target.GetAutoIncrMapped(), 1);
    EXPECT_EQ(target.GetIndexOff(), 1);
}

TEST(FieldInfo, RefreshTypeMappedStringUsesTheSqlTypeText) {
    CZVGenericFieldInfo field;
    field.SetSQLType(u"nvarchar");
    field.SetSQLLength(40);
    field.SetNULLable(0);
    field.RefreshTypeMappedString();
    EXPECT_U16EQ(field.GetTypeMappedString(), u"nvarchar(40) NOT NULL");
    EXPECT_U16EQ(field.GetCollation(), u"");
}

TEST(FieldInfo, SelectionNotifiesTheTableAndClonesBelongToNoTable) {
    CZVGenericFieldInfo loose;
    loose.SetSelected(0);
    EXPECT_EQ(loose.GetSelected(), 0);

    CZVGenericTableInfo table;
    auto* field = MakeField(u"A", u"int");
    table.AddField(field);
    EXPECT_EQ(field->GetTable(), &table);
    field->SetSelected(0);
    EXPECT_EQ(table.GetSelected(), 0);  // its only member is deselected
    std::unique_ptr<CZVFieldInfo> clone(dynamic_cast<CZVFieldInfo*>(field->Clone(0)));
    EXPECT_EQ(clone->GetTable(), nullptr);
    EXPECT_U16EQ(clone->GetID(), field->GetID());
    EXPECT_TRUE(*clone == *field);
}

TEST(FieldInfo, DefaultValuesAreOwnedCopies) {
    CZVGenericFieldInfo field;
    CZVVariant value(u"7", dtNumber);
    field.SetDefault(&value, u"");
    ASSERT_NE(field.GetDefault(), nullptr);
    EXPECT_NE(field.GetDefault(), &value);
    CZVGenericFieldInfo copy(field);
    EXPECT_NE(copy.GetDefault(), field.GetDefault());
    EXPECT_U16EQ(copy.GetDefault()->GetStringValue(), u"7");
    field.SetDefault(field.GetDefault(), u"");  // setting its own default again is harmless
    EXPECT_U16EQ(field.GetDefault()->GetStringValue(), u"7");
    field.SetDefault(std::u16string(), u"");
    EXPECT_EQ(field.GetDefault(), nullptr);
}

}  // namespace
