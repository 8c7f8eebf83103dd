#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/ZVString.h"
#include "support/TestNames.h"

namespace {

std::string U8(const std::u16string& s) { return zv::ToUtf8(s); }

// Where the column lives: no table, a table without database, or a
// database whose version text (the first 26 characters of @@VERSION, as the
// connection reports it) is given.
enum Context { kNoTable, kNoDatabase, kEmptyVersion, kServer2000, kServer2008, kAzure };

struct Holder {
    std::unique_ptr<CZVMSSQLAzureDatabaseInfo> database;
    std::unique_ptr<CZVMSSQLAzureTableInfo> table;  // only without database
    CZVMSSQLAzureFieldInfo* field = nullptr;
    std::unique_ptr<CZVMSSQLAzureFieldInfo> loose;
};

const char16_t* VersionOf(Context c) {
    switch (c) {
    case kServer2000: return u"Microsoft SQL Server  2000";
    case kServer2008: return u"Microsoft SQL Server 2008 ";
    case kAzure: return u"Microsoft SQL Azure (RTM) ";
    default: return u"";
    }
}

void Place(Holder& h, Context c, CZVMSSQLAzureFieldInfo* field) {
    h.field = field;
    if (c == kNoTable) {
        h.loose.reset(field);
        return;
    }
    auto* table = new CZVMSSQLAzureTableInfo();
    table->SetName(u"T");
    table->AddField(field);
    if (c == kNoDatabase) {
        h.table.reset(table);
        return;
    }
    h.database = std::make_unique<CZVMSSQLAzureDatabaseInfo>();
    h.database->SetVersion(VersionOf(c));
    h.database->AddTable(table);
}

struct TypeCase {
    Context context;
    const char16_t* type;
    long length;
    long precision;
    long scale;
    const char16_t* expected;
    long lengthAfter;  // stored length after writing (GetSQLLength for text types)
};

constexpr long kAny = -2;

class BuildTypeString : public ::testing::TestWithParam<TypeCase> {};

TEST_P(BuildTypeString, WritesTypeAndLength) {
    const TypeCase& c = GetParam();
    auto* field = new CZVMSSQLAzureFieldInfo();
    field->SetSQLLength(c.length);
    field->SetSQLType(c.type);
    field->SetSQlPrec(c.precision);
    field->SetSQLScale(c.scale);
    Holder h;
    Place(h, c.context, field);
    EXPECT_EQ(U8(field->BuildTypeString()), U8(c.expected)) << "context " << c.context;
    if (c.lengthAfter != kAny) {
        EXPECT_EQ(field->GetSQLLength(), c.lengthAfter) << "context " << c.context;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, BuildTypeString,
    ::testing::Values(
        // MAX rules on a later server and on a 2000 server.
        TypeCase{kServer2008, u"VARCHAR", 8000, 0, 0, u"VARCHAR(MAX)", -1},
        TypeCase{kServer2000, u"VARCHAR", 8000, 0, 0, u"VARCHAR(8000)", 8000},
        TypeCase{kServer2008, u"VARCHAR", 7999, 0, 0, u"VARCHAR(7999)", 7999},
        TypeCase{kAzure, u"varchar", 9000, 0, 0, u"VARCHAR(MAX)", -1},
        TypeCase{kServer2008, u"NVARCHAR", 4001, 0, 0, u"NVARCHAR(MAX)", -1},
        TypeCase{kServer2008, u"NVARCHAR", 4000, 0, 0, u"NVARCHAR(4000)", 4000},
        TypeCase{kServer2000, u"NVARCHAR", 4001, 0, 0, u"NVARCHAR(4001)", 4001},
        TypeCase{kServer2008, u"VARCHAR", 0, 0, 0, u"VARCHAR", 0},
        TypeCase{kServer2008, u"VARCHAR", -1, 0, 0, u"VARCHAR(MAX)", -1},
        TypeCase{kServer2000, u"VARCHAR", -1, 0, 0, u"VARCHAR", -1},
        TypeCase{kServer2008, u"NVARCHAR", -1, 0, 0, u"NVARCHAR(MAX)", -1},
        TypeCase{kServer2008, u"VARBINARY", -1, 0, 0, u"VARBINARY(MAX)", -1},
        TypeCase{kServer2008, u"VARBINARY", 9000, 0, 0, u"VARBINARY(MAX)", -1},
        TypeCase{kServer2008, u"VARBINARY", 8000, 0, 0, u"VARBINARY(8000)", 8000},
        TypeCase{kServer2000, u"VARBINARY", 9000, 0, 0, u"VARBINARY(9000)", 9000},
        // Without table, database or version the column is written for a
        // current server, never as a bare VARCHAR of length 1.
        TypeCase{kNoTable, u"VARCHAR", 20, 0, 0, u"VARCHAR(20)", 20},
        TypeCase{kNoDatabase, u"NVARCHAR", 20, 0, 0, u"NVARCHAR(20)", 20},
        TypeCase{kEmptyVersion, u"VARCHAR", 20, 0, 0, u"VARCHAR(20)", 20},
        TypeCase{kNoTable, u"VARCHAR", -1, 0, 0, u"VARCHAR(MAX)", -1},
        TypeCase{kNoTable, u"DECIMAL", 0, 10, 2, u"DECIMAL(10,2)", 10},
        // Length normalisation.
        TypeCase{kServer2008, u"CHAR", 0, 0, 0, u"CHAR(4000)", 4000},
        TypeCase{kServer2008, u"NCHAR", -5, 0, 0, u"NCHAR(4000)", 4000},
        TypeCase{kServer2008, u"BINARY", 9000, 0, 0, u"BINARY(8000)", 8000},
        TypeCase{kServer2008, u"TEXT", 5000, 0, 0, u"TEXT", 0},
        TypeCase{kServer2008, u"NTEXT", 10, 0, 0, u"NTEXT", 0},
        // Precision and scale.
        TypeCase{kServer2008, u"DECIMAL", 18, 0, 0, u"DECIMAL(18)", 0},
        TypeCase{kServer2008, u"NUMERIC", 0, 10, 3, u"NUMERIC(10,3)", 10},
        TypeCase{kServer2000, u"decimal", 0, 12, 4, u"decimal(12,4)", 12},
        // Types without length.
        TypeCase{kServer2008, u"INT", 10, 0, 0, u"INT", 0},
        TypeCase{kServer2008, u"DATETIME", 8, 0, 0, u"DATETIME", 0},
        TypeCase{kServer2008, u"UNIQUEIDENTIFIER", 16, 0, 0, u"UNIQUEIDENTIFIER", 0},
        TypeCase{kServer2008, u"XML", 100, 0, 0, u"XML", 0}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return zvtest::CaseName(info.index, info.param.type, info.param.expected); });

TEST(FieldDataType, FromTypeName) {
    struct {
        const char16_t* type;
        DataTypes expected;
    } cases[] = {
        {u"char", dtString},       {u"NVARCHAR", dtString},    {u"xml", dtString},      {u"GEOGRAPHY", dtString},
        {u"binary", dtBinary},     {u"VARBINARY(MAX)", dtBinary}, {u"image", dtBinary}, {u"sql_variant", dtBinary},
        {u"decimal", dtNumber},    {u"money", dtNumber},       {u"Counter", dtNumber},  {u"tinyint", dtNumber},
        {u"bit", dtBoolean},       {u"datetime2", dtDateTime}, {u"TIME", dtDateTime},  {u"timestamp", dtDateTime},
        {u"", dtString},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CZVMSSQLAzureFieldInfo::GetDataType(std::u16string(c.type)), c.expected) << U8(c.type);
    }
}

TEST(FieldScale, OnlyDecimalTypesOrSetScale) {
    CZVMSSQLAzureFieldInfo f;
    f.SetSQLType(u"INT");
    EXPECT_EQ(f.HaveScale(), 0);
    EXPECT_EQ(f.GetSQLScale(), 0);
    f.SetSQLScale(3);
    EXPECT_EQ(f.HaveScale(), 1);
    EXPECT_EQ(f.GetSQLScale(), 3);
    CZVMSSQLAzureFieldInfo d;
    d.SetSQLType(u"numeric");
    EXPECT_EQ(d.HaveScale(), 1);
    d.SetSQLLength(12);  // a number's length is its precision
    EXPECT_EQ(d.GetSQLPrec(), 12);
    EXPECT_EQ(d.GetSQLLength(), 12);
}

struct ClauseCase {
    const char16_t* type;
    long length;
    int nullable;
    int autoIncrement;
    const char16_t* defaultText;  // null: no default
    const char16_t* expected;
};

class ColumnClause : public ::testing::TestWithParam<ClauseCase> {};

TEST_P(ColumnClause, WritesClause) {
    const ClauseCase& c = GetParam();
    auto* field = new CZVMSSQLAzureFieldInfo();
    field->SetSQLType(c.type);
    field->SetSQLLength(c.length);
    field->SetNULLable(c.nullable);
    field->SetAutoIncrement(c.autoIncrement);
    if (c.defaultText) field->SetDefault(std::u16string(c.defaultText), u"");
    Holder h;
    Place(h, kServer2008, field);
    EXPECT_EQ(U8(field->GetSQLTypeString()), U8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Clauses, ColumnClause,
    ::testing::Values(
        ClauseCase{u"nvarchar", 50, 0, 0, u"(N'O''Neil')", u"NVARCHAR(50) NOT NULL  DEFAULT N'O''Neil'"},
        ClauseCase{u"VARCHAR", 50, 1, 0, u"'O''Neil'", u"VARCHAR(50) NULL  DEFAULT 'O''Neil'"},
        ClauseCase{u"INT", 0, 0, 1, u"((0))", u"INT IDENTITY(1,1) "},
        ClauseCase{u"INT", 0, 1, 0, nullptr, u"INT NULL "},
        ClauseCase{u"INT", 0, 0, 0, u"((0))", u"INT NOT NULL  DEFAULT 0"},
        ClauseCase{u"DECIMAL", 10, 1, 0, u"2,5", u"DECIMAL(10,0) NULL  DEFAULT 2.5"},
        ClauseCase{u"DATETIME", 0, 0, 0, u"(getdate())", u"DATETIME NOT NULL  DEFAULT getdate()"},
        ClauseCase{u"DATETIME", 0, 1, 0, u"0000-00-00", u"DATETIME NULL  DEFAULT '1753-01-01 00:00:00'"},
        ClauseCase{u"VARBINARY", 16, 1, 0, u"0x00", u"VARBINARY(16) NULL "},
        ClauseCase{u"VARCHAR", 8000, 1, 0, nullptr, u"VARCHAR(MAX) NULL "},
        // Type texts that are not plain type names are written as one name.
        ClauseCase{u"INT) DROP TABLE x CREATE TABLE y (b INT", 0, 1, 0, nullptr,
                   u"[INT) DROP TABLE X CREATE TABLE Y (B INT] NULL "},
        ClauseCase{u"int; --", 0, 1, 0, nullptr, u"[INT; --] NULL "},
        ClauseCase{u"var]char", 0, 1, 0, nullptr, u"[VAR]]CHAR] NULL "},
        ClauseCase{u"decimal(10, 2)", 0, 1, 0, nullptr, u"DECIMAL(10, 2) NULL "},
        ClauseCase{u"varchar(max)", 0, 1, 0, nullptr, u"VARCHAR(MAX) NULL "},
        ClauseCase{u"dbo.Phone_Type", 0, 1, 0, nullptr, u"DBO.PHONE_TYPE NULL "},
        ClauseCase{u"double precision", 0, 1, 0, nullptr, u"DOUBLE PRECISION NULL "},
        ClauseCase{u"", 0, 1, 0, nullptr, u" NULL "},
        // A hostile default stays one literal.
        ClauseCase{u"NVARCHAR", 100, 1, 0, u"'x''); DROP TABLE t; --'",
                   u"NVARCHAR(100) NULL  DEFAULT N'x''); DROP TABLE t; --'"}),
    [](const ::testing::TestParamInfo<ClauseCase>& info) { return zvtest::CaseName(info.index, info.param.expected); });

TEST(ColumnClause, IdentityHasNoNullOrDefault) {
    CZVMSSQLAzureFieldInfo f;
    f.SetSQLType(u"int");
    f.SetNULLable(0);
    f.SetDefault(std::u16string(u"5"), u"");
    f.SetAutoIncrement(1);
    EXPECT_EQ(U8(f.GetSQLTypeExtra()), "IDENTITY(1,1)");
    EXPECT_EQ(f.HaveDefault(), 0);
    EXPECT_EQ(U8(f.GetSQLTypeString()), "INT IDENTITY(1,1) ");
    f.SetAutoIncrement(0);
    EXPECT_EQ(U8(f.GetSQLTypeExtra()), "");
    EXPECT_EQ(U8(f.GetSQLTypeString()), "INT NOT NULL  DEFAULT 5");
}

TEST(ColumnClause, RefreshTypeMappedStringIsTheClause) {
    CZVMSSQLAzureFieldInfo f;
    f.SetSQLType(u"nchar");
    f.SetSQLLength(3);
    f.RefreshTypeMappedString();
    EXPECT_EQ(U8(f.GetTypeMappedString()), "NCHAR(3) NULL ");
}

}  // namespace
