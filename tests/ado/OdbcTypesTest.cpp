#include <gtest/gtest.h>

#include <cstring>

#include "AdoTestSupport.h"
#include "ado/ZVOdbcDiagnostics.h"
#include "ado/ZVOdbcTypes.h"
#include "ado/ZVRowStore.h"
#include "ado/ZVVariantFill.h"
#include "frame/ZVOleDate.h"

using adotest::ErrorOf;

namespace {

TEST(OdbcTypes, ColumnPlans) {
    struct Case {
        SQLSMALLINT sqlType;
        SQLULEN size;
        SQLSMALLINT digits;
        const char16_t* typeName;
        DataTypeEnum type;
        zv::OdbcValueKind kind;
        bool isLong;
    } cases[] = {
        {SQL_BIT, 1, 0, u"bit", adBoolean, zv::OdbcValueKind::kBool, false},
        {SQL_TINYINT, 3, 0, u"tinyint", adUnsignedTinyInt, zv::OdbcValueKind::kUInt8, false},
        {SQL_SMALLINT, 5, 0, u"smallint", adSmallInt, zv::OdbcValueKind::kInt16, false},
        {SQL_INTEGER, 10, 0, u"int", adInteger, zv::OdbcValueKind::kInt32, false},
        {SQL_BIGINT, 19, 0, u"bigint", adBigInt, zv::OdbcValueKind::kInt64, false},
        {SQL_REAL, 24, 0, u"real", adSingle, zv::OdbcValueKind::kReal, false},
        {SQL_FLOAT, 53, 0, u"float", adDouble, zv::OdbcValueKind::kDouble, false},
        {SQL_DECIMAL, 38, 10, u"decimal", adDecimal, zv::OdbcValueKind::kDecimal, false},
        {SQL_NUMERIC, 18, 0, u"numeric", adNumeric, zv::OdbcValueKind::kDecimal, false},
        {SQL_DECIMAL, 19, 4, u"money", adCurrency, zv::OdbcValueKind::kMoney, false},
        {SQL_DECIMAL, 10, 4, u"smallmoney", adCurrency, zv::OdbcValueKind::kMoney, false},
        {SQL_TYPE_TIMESTAMP, 23, 3, u"datetime", adDBTimeStamp, zv::OdbcValueKind::kDateTime, false},
        {SQL_TYPE_TIMESTAMP, 16, 0, u"smalldatetime", adDBTimeStamp, zv::OdbcValueKind::kDateTime, false},
        {SQL_TYPE_TIMESTAMP, 27, 7, u"datetime2", adVarWChar, zv::OdbcValueKind::kDateTime2, false},
        {SQL_TYPE_DATE, 10, 0, u"date", adVarWChar, zv::OdbcValueKind::kDate, false},
        {zv::kSqlSsTime2, 16, 7, u"time", adVarWChar, zv::OdbcValueKind::kTime, false},
        {zv::kSqlSsTimestampOffset, 34, 7, u"datetimeoffset", adVarWChar, zv::OdbcValueKind::kDateTimeOffset, false},
        {SQL_GUID, 36, 0, u"uniqueidentifier", adGUID, zv::OdbcValueKind::kText, false},
        {SQL_WVARCHAR, 50, 0, u"nvarchar", adVarWChar, zv::OdbcValueKind::kText, false},
        {SQL_WVARCHAR, 0, 0, u"nvarchar", adLongVarWChar, zv::OdbcValueKind::kText, true},  // nvarchar(max)
        {SQL_VARCHAR, 8000, 0, u"varchar", adLongVarChar, zv::OdbcValueKind::kText, true},
        {SQL_CHAR, 10, 0, u"char", adChar, zv::OdbcValueKind::kText, false},
        {SQL_WLONGVARCHAR, 1073741823, 0, u"ntext", adLongVarWChar, zv::OdbcValueKind::kText, true},
        {SQL_LONGVARCHAR, 2147483647, 0, u"text", adLongVarChar, zv::OdbcValueKind::kText, true},
        {zv::kSqlSsXml, 0, 0, u"xml", adLongVarWChar, zv::OdbcValueKind::kText, true},
        {zv::kSqlSsVariant, 8000, 0, u"sql_variant", adVariant, zv::OdbcValueKind::kText, true},
        {SQL_VARBINARY, 16, 0, u"varbinary", adVarBinary, zv::OdbcValueKind::kBinary, false},
        {SQL_VARBINARY, 0, 0, u"varbinary", adLongVarBinary, zv::OdbcValueKind::kBinary, true},
        {SQL_LONGVARBINARY, 2147483647, 0, u"image", adLongVarBinary, zv::OdbcValueKind::kBinary, true},
        {SQL_BINARY, 8, 0, u"timestamp", adBinary, zv::OdbcValueKind::kBinary, false},
    };
    for (const auto& c : cases) {
        const auto plan = zv::PlanColumn(u"c", c.sqlType, c.size, c.digits, SQL_NULLABLE, c.typeName);
        EXPECT_EQ(plan.column.type, c.type) << zv::ToUtf8(c.typeName);
        EXPECT_EQ(plan.kind, c.kind) << zv::ToUtf8(c.typeName);
        EXPECT_EQ(plan.column.isLong, c.isLong) << zv::ToUtf8(c.typeName);
        EXPECT_EQ(plan.bufferBytes == 0, c.isLong) << zv::ToUtf8(c.typeName);
    }
    EXPECT_TRUE(zv::PlanColumn(u"ts", SQL_BINARY, 8, 0, SQL_NO_NULLS, u"timestamp").column.isRowVersion);
    const auto dec = zv::PlanColumn(u"d", SQL_DECIMAL, 38, 10, SQL_NO_NULLS, u"decimal");
    EXPECT_EQ(dec.column.precision, 38);
    EXPECT_EQ(dec.column.scale, 10);
    EXPECT_FALSE(dec.column.nullable);
}

TEST(OdbcTypes, ValuesFromBuffers) {
    const auto decimal = zv::PlanColumn(u"d", SQL_DECIMAL, 38, 6, SQL_NULLABLE, u"decimal");
    const char* digits = "-12345678901234567890123456789012.123456";
    const ZVAdoValue d = zv::ValueFromBuffer(decimal, digits, static_cast<SQLLEN>(std::strlen(digits)));
    EXPECT_EQ(d.Type(), VT_DECIMAL);
    EXPECT_EQ(d.ToString(), u"-12345678901234567890123456789012.123456");  // every digit kept
    EXPECT_EQ(zv::ValueFromBuffer(decimal, ".5", 2).ToString(), u"0.5");
    EXPECT_EQ(ErrorOf([&] { zv::ValueFromBuffer(decimal, "1,5", 3); }), DB_E_CANTCONVERTVALUE);

    const auto money = zv::PlanColumn(u"m", SQL_DECIMAL, 19, 4, SQL_NULLABLE, u"money");
    const ZVAdoValue m = zv::ValueFromBuffer(money, "-922337203685477.5808", 21);
    EXPECT_EQ(m.Type(), VT_CY);
    EXPECT_EQ(m.GetCurrency(), INT64_MIN);

    const auto dt = zv::PlanColumn(u"t", SQL_TYPE_TIMESTAMP, 23, 3, SQL_NULLABLE, u"datetime");
    SQL_TIMESTAMP_STRUCT ts{2026, 12, 22, 14, 38, 26, 997000000};
    const ZVAdoValue date = zv::ValueFromBuffer(dt, &ts, sizeof ts);
    EXPECT_EQ(date.Type(), VT_DATE);
    zv::OleDateParts p;
    ASSERT_TRUE(zv::OleDateToParts(date.GetDate(), p));
    EXPECT_EQ(p.year, 2026);
    EXPECT_EQ(p.second, 26);
    EXPECT_EQ(p.millisecond, 997);
    SQL_TIMESTAMP_STRUCT back{};
    ASSERT_TRUE(zv::TimestampFromOleDate(date.GetDate(), back));
    EXPECT_EQ(back.fraction, 997000000u);
    SQL_TIMESTAMP_STRUCT bad{2026, 2, 30, 0, 0, 0, 0};
    EXPECT_EQ(ErrorOf([&] { zv::ValueFromBuffer(dt, &bad, sizeof bad); }), DB_E_CANTCONVERTVALUE);

    // uniqueidentifier: braced and upper-case whatever form the driver gives.
    const auto guid = zv::PlanColumn(u"g", SQL_GUID, 36, 0, SQL_NULLABLE, u"uniqueidentifier");
    const std::u16string bare = u"6f9619ff-8b86-d011-b42d-00c04fc964ff";
    EXPECT_EQ(zv::ValueFromBuffer(guid, bare.data(), static_cast<SQLLEN>(bare.size() * 2)).GetString(),
              u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    const std::u16string braced = u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
    EXPECT_EQ(zv::ValueFromBuffer(guid, braced.data(), static_cast<SQLLEN>(braced.size() * 2)).GetString(), braced);
    EXPECT_TRUE(zv::ValueFromBuffer(guid, bare.data(), SQL_NULL_DATA).IsNull());

    const auto text = zv::PlanColumn(u"s", SQL_WVARCHAR, 10, 0, SQL_NULLABLE, u"nvarchar");
    const char16_t w[] = u"a\U0001F600b";
    EXPECT_EQ(zv::ValueFromBuffer(text, w, 8).GetString(), u"a\U0001F600b");
    EXPECT_TRUE(zv::ValueFromBuffer(text, w, SQL_NULL_DATA).IsNull());
    const auto bit = zv::PlanColumn(u"b", SQL_BIT, 1, 0, SQL_NULLABLE, u"bit");
    const unsigned char one = 1;
    EXPECT_EQ(zv::ValueFromBuffer(bit, &one, 1).GetBoolValue(), VARIANT_TRUE);
}

// The newer date and time types come from the driver's structures and are
// written with four-digit years, the column's fraction digits and the offset.
TEST(OdbcTypes, DateTimeStructuresBecomeTheLibrarysText) {
    const auto date = zv::PlanColumn(u"d", SQL_TYPE_DATE, 10, 0, SQL_NULLABLE, u"date");
    const auto time7 = zv::PlanColumn(u"t", zv::kSqlSsTime2, 16, 7, SQL_NULLABLE, u"time");
    const auto time0 = zv::PlanColumn(u"t", zv::kSqlSsTime2, 8, 0, SQL_NULLABLE, u"time");
    const auto dt2 = zv::PlanColumn(u"d2", SQL_TYPE_TIMESTAMP, 27, 7, SQL_NULLABLE, u"datetime2");
    const auto dt2s3 = zv::PlanColumn(u"d2", SQL_TYPE_TIMESTAMP, 23, 3, SQL_NULLABLE, u"datetime2");
    const auto dto = zv::PlanColumn(u"o", zv::kSqlSsTimestampOffset, 34, 7, SQL_NULLABLE, u"datetimeoffset");
    EXPECT_EQ(date.cType, SQL_C_TYPE_DATE);
    EXPECT_EQ(time7.cType, zv::kSqlCSsTime2);
    EXPECT_EQ(dt2.cType, SQL_C_TYPE_TIMESTAMP);
    EXPECT_EQ(dto.cType, zv::kSqlCSsTimestampOffset);
    SQL_DATE_STRUCT d1{1, 1, 1}, d99{99, 6, 1}, dmax{9999, 12, 31};
    zv::OdbcTime2 t{23, 59, 59, 999999900}, tmid{0, 0, 0, 0};
    SQL_TIMESTAMP_STRUCT ts1{1, 1, 1, 0, 0, 0, 0}, tsmax{9999, 12, 31, 23, 59, 59, 999999900}, ts3{2024, 2, 29, 1, 2, 3, 5000000};
    zv::OdbcTimestampOffset o{1, 1, 1, 0, 0, 0, 100, 14, 0}, neg{2024, 7, 1, 12, 30, 0, 1234500, -3, -30};
    const std::tuple<const zv::OdbcColumnPlan*, const void*, SQLLEN, const char16_t*> cases[] = {
        {&date, &d1, sizeof d1, u"0001-01-01"},
        {&date, &d99, sizeof d99, u"0099-06-01"},
        {&date, &dmax, sizeof dmax, u"9999-12-31"},
        {&time7, &t, sizeof t, u"23:59:59.9999999"},
        {&time7, &tmid, sizeof tmid, u"00:00:00.0000000"},
        {&time0, &tmid, sizeof tmid, u"00:00:00"},
        {&dt2, &ts1, sizeof ts1, u"0001-01-01 00:00:00.0000000"},
        {&dt2, &tsmax, sizeof tsmax, u"9999-12-31 23:59:59.9999999"},
        {&dt2s3, &ts3, sizeof ts3, u"2024-02-29 01:02:03.005"},
        {&dto, &o, sizeof o, u"0001-01-01 00:00:00.0000001 +14:00"},
        {&dto, &neg, sizeof neg, u"2024-07-01 12:30:00.0012345 -03:30"},
    };
    for (const auto& [plan, data, size, text] : cases) {
        const ZVAdoValue v = zv::ValueFromBuffer(*plan, data, size);
        ASSERT_EQ(v.Type(), VT_BSTR) << zv::ToUtf8(text);
        EXPECT_EQ(v.GetString(), text);
        // The client cursor's store writes the same text.
        zv::RowStore store;
        store.Reset(1);
        store.AppendFromBuffer(0, *plan, data, size);
        store.EndRow();
        EXPECT_EQ(store.Value(0, 0).GetString(), text);
        CZVVariant filled;
        zv::FillVariant(filled, store.View(0, 0), {true, true, dtBinary});
        EXPECT_EQ(filled.GetStringValue(), text);
        EXPECT_EQ(filled.GetType(), dtString);
    }
    EXPECT_TRUE(zv::ValueFromBuffer(date, &d1, SQL_NULL_DATA).IsNull());

    // A datetime in the store: an OLE date to the layer, its text with the
    // milliseconds rounded as the server writes them (1/300 s ticks).
    const auto dt = zv::PlanColumn(u"t", SQL_TYPE_TIMESTAMP, 23, 3, SQL_NULLABLE, u"datetime");
    SQL_TIMESTAMP_STRUCT ticks{2024, 2, 29, 23, 59, 59, 996666666}, midnight{2024, 3, 1, 0, 0, 0, 0};
    zv::RowStore store;
    store.Reset(1);
    for (auto* ts : {&ticks, &midnight}) {
        store.AppendFromBuffer(0, dt, ts, sizeof *ts);
        store.EndRow();
    }
    zv::OleDateParts p;
    ASSERT_TRUE(zv::OleDateToParts(store.Value(0, 0).GetDate(), p));
    EXPECT_EQ(p.millisecond, 997);
    const std::pair<std::size_t, const char16_t*> texts[] = {{0, u"2024-02-29 23:59:59.997"}, {1, u"2024-03-01 00:00:00"}};
    for (const auto& [row, text] : texts) {
        CZVVariant filled;
        zv::FillVariant(filled, store.View(row, 0), {true, true, dtBinary});
        EXPECT_EQ(filled.GetStringValue(), text);
        EXPECT_EQ(filled.GetType(), dtDateTime);
        zv::FillVariant(filled, zv::ViewOfValue(store.Value(row, 0)), {true, true, dtBinary});
        EXPECT_EQ(filled.GetStringValue(), text);
    }
    SQL_TIMESTAMP_STRUCT bad{2026, 2, 30, 0, 0, 0, 0};
    EXPECT_EQ(ErrorOf([&] { store.AppendFromBuffer(0, dt, &bad, sizeof bad); }), DB_E_CANTCONVERTVALUE);
}

TEST(OdbcTypes, ParameterBindings) {
    auto bind = [](ZVAdoValue v, DataTypeEnum t = adEmpty) {
        zv::ProviderParameter p;
        p.type = t;
        p.value = std::move(v);
        p.precision = 10;
        p.scale = 2;
        return zv::BindingFor(p);
    };
    auto b = bind(ZVAdoValue(u"h\U0001F600"));
    EXPECT_EQ(b.cType, SQL_C_WCHAR);
    EXPECT_EQ(b.sqlType, SQL_WVARCHAR);
    EXPECT_EQ(b.indicator, 6);
    b = bind(ZVAdoValue(std::u16string(5000, u'x')));
    EXPECT_EQ(b.sqlType, SQL_WLONGVARCHAR);
    EXPECT_EQ(b.columnSize, 5000u);
    // Microsoft's driver takes long values as the max types only when bound
    // with unlimited length; the long types would arrive as ntext and image.
    {
        zv::ProviderParameter p;
        p.value = ZVAdoValue(std::u16string(5000, u'x'));
        auto m = zv::BindingFor(p, true);
        EXPECT_EQ(m.sqlType, SQL_WVARCHAR);
        EXPECT_EQ(m.columnSize, 0u);
        EXPECT_EQ(m.indicator, 10000);
        p.value = ZVAdoValue::FromBytes(std::vector<std::uint8_t>(9000, 7));
        m = zv::BindingFor(p, true);
        EXPECT_EQ(m.sqlType, SQL_VARBINARY);
        EXPECT_EQ(m.columnSize, 0u);
        EXPECT_EQ(m.indicator, 9000);
        m = zv::BindingFor(p, false);
        EXPECT_EQ(m.sqlType, SQL_LONGVARBINARY);
        EXPECT_EQ(m.columnSize, 9000u);
        p.value = ZVAdoValue(u"short");
        m = zv::BindingFor(p, true);
        EXPECT_EQ(m.sqlType, SQL_WVARCHAR);
        EXPECT_EQ(m.columnSize, 4000u);
    }
    b = bind(ZVAdoValue::FromBytes({1, 2, 3}));
    EXPECT_EQ(b.cType, SQL_C_BINARY);
    EXPECT_EQ(b.indicator, 3);
    b = bind(ZVAdoValue(u""), adLongVarBinary);  // an empty value of a binary parameter is zero bytes, not text
    EXPECT_EQ(b.cType, SQL_C_BINARY);
    EXPECT_EQ(b.indicator, 0);
    b = bind(ZVAdoValue::Null(), adLongVarBinary);
    EXPECT_EQ(b.sqlType, SQL_VARBINARY);
    EXPECT_EQ(b.indicator, SQL_NULL_DATA);
    b = bind(ZVAdoValue::Null(), adDecimal);
    EXPECT_EQ(b.sqlType, SQL_DECIMAL);
    EXPECT_EQ(b.columnSize, 10u);
    EXPECT_EQ(b.decimalDigits, 2);
    b = bind(ZVAdoValue::Null(), adInteger);
    EXPECT_EQ(b.sqlType, SQL_INTEGER);
    ZVDecimal dec;
    ASSERT_TRUE(ZVDecimal::Parse(u"12345678901234567890123456789.123456789", dec));
    b = bind(ZVAdoValue::FromDecimal(dec));
    EXPECT_EQ(b.cType, SQL_C_CHAR);
    EXPECT_EQ(b.sqlType, SQL_DECIMAL);
    EXPECT_EQ(b.decimalDigits, 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.buffer.data())), "12345678901234567890123456789.123456789");
    b = bind(ZVAdoValue::FromCurrency(-15));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.buffer.data())), "-0.0015");
    b = bind(ZVAdoValue::FromI8(INT64_MIN));
    EXPECT_EQ(b.cType, SQL_C_SBIGINT);
    b = bind(ZVAdoValue::FromBool(true));
    EXPECT_EQ(b.sqlType, SQL_BIT);
    EXPECT_EQ(b.buffer[0], 1);
    double when = 0;
    ASSERT_TRUE(zv::ParseOleDate(u"2026-12-22 10:00:00.250", when));
    b = bind(ZVAdoValue::FromDate(when));  // ISO text: the server converts it to the column's own type
    EXPECT_EQ(b.cType, SQL_C_WCHAR);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(b.buffer.data())), u"2026-12-22T10:00:00.250");
    EXPECT_EQ(ErrorOf([&] { bind(ZVAdoValue(1e308 * 10)); }), DISP_E_OVERFLOW);
    EXPECT_EQ(ErrorOf([&] { bind(ZVAdoValue::FromDate(1e9)); }), DISP_E_OVERFLOW);
}

TEST(OdbcDiagnostics, JoinedAndMapped) {
    const std::vector<zv::OdbcDiagRecord> records = {
        {u"01000", 5701, u"[FreeTDS][SQL Server]Changed database context to 'x'."},
        {u"42S02", 208, u"[FreeTDS][SQL Server]Invalid object name 'nowhere'."},
        {u"42000", 8180, u"[FreeTDS][SQL Server]Statement(s) could not be prepared."},
    };
    EXPECT_EQ(zv::JoinDiagnostics(records),
              u"[FreeTDS][SQL Server]Invalid object name 'nowhere'. [SQLSTATE 42S02, native error 208]\n"
              u"[FreeTDS][SQL Server]Statement(s) could not be prepared. [SQLSTATE 42000, native error 8180]");
    EXPECT_EQ(zv::MapDiagnostics(records, false), DB_E_ERRORSINCOMMAND);
    struct Case {
        const char16_t* state;
        long native;
        bool connecting;
        HRESULT hr;
    } cases[] = {
        {u"08001", 0, true, E_FAIL},
        {u"08S01", 20009, false, E_FAIL},
        {u"28000", 18456, true, DB_SEC_E_AUTH_FAILED},
        {u"23000", 2627, false, DB_E_INTEGRITYVIOLATION},
        {u"22003", 8115, false, DB_E_CANTCONVERTVALUE},
        {u"HYT00", 0, false, DB_E_ABORTLIMITREACHED},
        {u"HYT00", 0, true, E_FAIL},
        {u"IM002", 0, true, zv::AdoErrorCode(adErrProviderNotFound)},
        {u"HY000", 40508, false, DB_E_ERRORSINCOMMAND},
        {u"HY000", 0, false, E_FAIL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zv::MapDiagnostics({{c.state, c.native, u"m"}}, c.connecting), c.hr) << zv::ToUtf8(c.state);
    EXPECT_TRUE(zv::IsConnectionLost({{u"08S01", 0, u"lost"}}));
    EXPECT_FALSE(zv::IsConnectionLost({{u"42000", 0, u"x"}}));
    EXPECT_EQ(zv::JoinDiagnostics({}), u"The ODBC driver reported a failure without a diagnostic record.");
}

}  // namespace
