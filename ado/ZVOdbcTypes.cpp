#include "ado/ZVOdbcTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ado/ZVAdoConstants.h"
#include "frame/ZVOleDate.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

constexpr SQLULEN kMaxBoundChars = 4000;
constexpr SQLULEN kMaxBoundBytes = 8000;
constexpr SQLLEN kNumberTextBytes = 64;

// The calendar fields the timestamp structures share.
template <typename Struct>
void TakeCalendar(const Struct& t, SqlDateTimeParts& p) {
    p.year = t.year;
    p.month = t.month;
    p.day = t.day;
    p.hour = t.hour;
    p.minute = t.minute;
    p.second = t.second;
    p.nanosecond = t.fraction;
}

// A datetime's parts to the nearest millisecond: a driver may give its
// 1/300 s ticks as nanoseconds (.997 as 996,666,666), which the server
// itself writes as .997.
SqlDateTimeParts DatetimeParts(const SQL_TIMESTAMP_STRUCT& ts) {
    SqlDateTimeParts p;
    TakeCalendar(ts, p);
    std::uint32_t ms = (ts.fraction % 1000000000u + 500000u) / 1000000u;
    if (ms > 999) ms = 999;
    p.nanosecond = ms * 1000000u;
    return p;
}

}  // namespace

OdbcColumnPlan PlanColumn(const std::u16string& name, SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits,
                          SQLSMALLINT nullable, const std::u16string& typeName, bool serverDateTimeTypes) {
    OdbcColumnPlan plan;
    ProviderColumn& c = plan.column;
    c.name = name;
    c.nullable = nullable != SQL_NO_NULLS;
    const std::u16string tn = ToLower(typeName);
    auto fixed = [&](OdbcValueKind kind, SQLSMALLINT cType, SQLLEN bytes, DataTypeEnum type, long size) {
        plan.kind = kind;
        plan.cType = cType;
        plan.bufferBytes = bytes;
        c.type = type;
        c.definedSize = size;
    };
    auto text = [&](DataTypeEnum type, DataTypeEnum longType, SQLULEN chars) {
        plan.kind = OdbcValueKind::kText;
        plan.cType = SQL_C_WCHAR;
        if (chars == 0 || chars > kMaxBoundChars) {
            c.isLong = true;
            c.type = longType;
            c.definedSize = -1;
            plan.bufferBytes = 0;
        } else {
            c.type = type;
            c.definedSize = static_cast<long>(chars);
            plan.bufferBytes = static_cast<SQLLEN>((chars + 1) * sizeof(SQLWCHAR));
        }
    };
    auto binary = [&](DataTypeEnum type, SQLULEN bytes) {
        plan.kind = OdbcValueKind::kBinary;
        plan.cType = SQL_C_BINARY;
        if (bytes == 0 || bytes > kMaxBoundBytes) {
            c.isLong = true;
            c.type = adLongVarBinary;
            c.definedSize = -1;
            plan.bufferBytes = 0;
        } else {
            c.type = type;
            c.definedSize = static_cast<long>(bytes);
            plan.bufferBytes = static_cast<SQLLEN>(bytes);
        }
    };

    switch (sqlType) {
    case SQL_BIT: fixed(OdbcValueKind::kBool, SQL_C_BIT, 1, adBoolean, 2); break;
    case SQL_TINYINT: fixed(OdbcValueKind::kUInt8, SQL_C_UTINYINT, 1, adUnsignedTinyInt, 1); break;
    case SQL_SMALLINT: fixed(OdbcValueKind::kInt16, SQL_C_SSHORT, 2, adSmallInt, 2); break;
    case SQL_INTEGER: fixed(OdbcValueKind::kInt32, SQL_C_SLONG, 4, adInteger, 4); break;
    case SQL_BIGINT: fixed(OdbcValueKind::kInt64, SQL_C_SBIGINT, 8, adBigInt, 8); break;
    case SQL_REAL: fixed(OdbcValueKind::kReal, SQL_C_FLOAT, 4, adSingle, 4); break;
    case SQL_FLOAT:
    case SQL_DOUBLE: fixed(OdbcValueKind::kDouble, SQL_C_DOUBLE, 8, adDouble, 8); break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        if (tn.find(u"money") != std::u16string::npos) {
            fixed(OdbcValueKind::kMoney, SQL_C_CHAR, kNumberTextBytes, adCurrency, 8);
        } else {
            fixed(OdbcValueKind::kDecimal, SQL_C_CHAR, kNumberTextBytes, sqlType == SQL_NUMERIC ? adNumeric : adDecimal,
                  19);
        }
        c.precision = static_cast<std::uint8_t>(columnSize > 38 ? 38 : columnSize);
        c.scale = static_cast<std::uint8_t>(decimalDigits < 0 ? 0 : (decimalDigits > 38 ? 38 : decimalDigits));
        break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        if (tn == u"datetime" || tn == u"smalldatetime" || (tn.empty() && decimalDigits <= 3)) {
            fixed(OdbcValueKind::kDateTime, SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT), adDBTimeStamp, 16);
        } else {
            // datetime2 reaches the library as its text, as the server's
            // OLE DB provider hands the newer types over, but made from the
            // structure.
            fixed(OdbcValueKind::kDateTime2, SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT), adVarWChar, 40);
            plan.fractionDigits = decimalDigits;
        }
        break;
    case SQL_TYPE_DATE:
    case SQL_DATE: fixed(OdbcValueKind::kDate, SQL_C_TYPE_DATE, sizeof(SQL_DATE_STRUCT), adVarWChar, 40); break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        // Another driver's time: no fraction in its structure.
        fixed(OdbcValueKind::kTime, SQL_C_TYPE_TIME, sizeof(SQL_TIME_STRUCT), adVarWChar, 40);
        break;
    case kSqlSsTime2:
    case kSqlSsTimestampOffset:
        if (!serverDateTimeTypes) {
            text(adVarWChar, adLongVarWChar, 40);
            plan.kind = OdbcValueKind::kDateText;
        } else if (sqlType == kSqlSsTime2) {
            fixed(OdbcValueKind::kTime, kSqlCSsTime2, sizeof(OdbcTime2), adVarWChar, 40);
        } else {
            fixed(OdbcValueKind::kDateTimeOffset, kSqlCSsTimestampOffset, sizeof(OdbcTimestampOffset), adVarWChar, 40);
        }
        plan.fractionDigits = decimalDigits;
        break;
    case SQL_GUID:
        text(adGUID, adGUID, 38);
        c.definedSize = 16;
        break;
    case SQL_CHAR: text(adChar, adLongVarChar, columnSize); break;
    case SQL_VARCHAR: text(adVarChar, adLongVarChar, columnSize); break;
    case SQL_WCHAR: text(adWChar, adLongVarWChar, columnSize); break;
    case SQL_WVARCHAR: text(adVarWChar, adLongVarWChar, columnSize); break;
    case SQL_LONGVARCHAR: text(adLongVarChar, adLongVarChar, 0); break;
    case SQL_WLONGVARCHAR:
    case kSqlSsXml: text(adLongVarWChar, adLongVarWChar, 0); break;
    case kSqlSsVariant:
        text(adVariant, adVariant, 0);
        break;
    case SQL_BINARY:
        binary(adBinary, columnSize);
        if (tn == u"timestamp" || tn == u"rowversion") {
            c.isRowVersion = true;
            c.nullable = false;
        }
        break;
    case SQL_VARBINARY: binary(adVarBinary, columnSize); break;
    case SQL_LONGVARBINARY: binary(adLongVarBinary, 0); break;
    default:
        text(adVarWChar, adLongVarWChar, 0);  // anything else: its text, read whole
        break;
    }
    return plan;
}

double OleDateFromTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
    double d = 0;
    if (!OleDateFromParts(OlePartsOf(DatetimeParts(ts)), d))
        throw CZVComError(DB_E_CANTCONVERTVALUE,
                          Format(u"The driver returned an invalid date (%d-%d-%d %d:%d:%d).", ts.year, ts.month, ts.day,
                                 ts.hour, ts.minute, ts.second));
    return d;
}

bool TimestampFromOleDate(double date, SQL_TIMESTAMP_STRUCT& ts) {
    OleDateParts p;
    if (!OleDateToParts(date, p)) return false;
    ts.year = static_cast<SQLSMALLINT>(p.year);
    ts.month = static_cast<SQLUSMALLINT>(p.month);
    ts.day = static_cast<SQLUSMALLINT>(p.day);
    ts.hour = static_cast<SQLUSMALLINT>(p.hour);
    ts.minute = static_cast<SQLUSMALLINT>(p.minute);
    ts.second = static_cast<SQLUSMALLINT>(p.second);
    ts.fraction = static_cast<SQLUINTEGER>(p.millisecond) * 1000000u;
    return true;
}

namespace {

// A uniqueidentifier in its registry form, braced and upper-case, as the
// server's OLE DB provider gives it (and as the change-tracking keys write
// it), on the bound and the long fetch path alike; drivers give it bare.
ZVAdoValue TextValue(const OdbcColumnPlan& plan, std::u16string s) {
    if (plan.column.type == adGUID && !s.empty() && s.front() != u'{') s = u"{" + ToUpper(s) + u"}";
    return ZVAdoValue(std::move(s));
}

ZVAdoValue NumberFromText(const OdbcColumnPlan& plan, const char* text, std::size_t length) {
    // Widened on the stack: a decimal text is at most some 40 characters.
    char16_t wide[kNumberTextBytes];
    std::size_t n = 0;
    for (; n < length && n < sizeof wide / sizeof wide[0] && text[n]; ++n)
        wide[n] = static_cast<char16_t>(static_cast<unsigned char>(text[n]));
    ZVDecimal d;
    if (!ZVDecimal::Parse(std::u16string_view(wide, n), d))
        throw CZVComError(DB_E_CANTCONVERTVALUE, Format(u"The driver returned \"%s\" for the number column \"%s\".",
                                                        std::u16string(wide, n), plan.column.name));
    ZVAdoValue v = ZVAdoValue::FromDecimal(d);
    return plan.kind == OdbcValueKind::kMoney ? v.ChangeType(VT_CY) : v;
}

}  // namespace

SqlDateTimeParts DatePartsFromBuffer(const OdbcColumnPlan& plan, const void* data, SqlDateTimeKind& kind) {
    SqlDateTimeParts p;
    kind = SqlDateTimeKind::kDateTime;
    switch (plan.kind) {
    case OdbcValueKind::kDate: {
        SQL_DATE_STRUCT d;
        std::memcpy(&d, data, sizeof d);
        p.year = d.year;
        p.month = d.month;
        p.day = d.day;
        kind = SqlDateTimeKind::kDate;
        break;
    }
    case OdbcValueKind::kTime:
        kind = SqlDateTimeKind::kTime;
        if (plan.cType == kSqlCSsTime2) {
            OdbcTime2 t;
            std::memcpy(&t, data, sizeof t);
            p.hour = t.hour;
            p.minute = t.minute;
            p.second = t.second;
            p.nanosecond = t.fraction;
        } else {
            SQL_TIME_STRUCT t;
            std::memcpy(&t, data, sizeof t);
            p.hour = t.hour;
            p.minute = t.minute;
            p.second = t.second;
        }
        break;
    case OdbcValueKind::kDateTimeOffset: {
        OdbcTimestampOffset t;
        std::memcpy(&t, data, sizeof t);
        TakeCalendar(t, p);
        // The minutes carry the hour's sign (-03:30 is -3 and -30).
        p.offsetMinutes = t.timezoneHour * 60 + t.timezoneMinute;
        kind = SqlDateTimeKind::kDateTimeOffset;
        break;
    }
    default: {
        SQL_TIMESTAMP_STRUCT t;
        std::memcpy(&t, data, sizeof t);
        if (plan.kind != OdbcValueKind::kDateTime) {
            TakeCalendar(t, p);
            break;
        }
        // As OleDateFromTimestamp takes it: to the millisecond, and only a
        // date the calendar has.
        p = DatetimeParts(t);
        if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
            t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59)
            OleDateFromTimestamp(t);  // throws with the driver's parts
        break;
    }
    }
    return p;
}

std::size_t DateTextFromBuffer(const OdbcColumnPlan& plan, const void* data, char16_t* out) {
    SqlDateTimeKind kind;
    const SqlDateTimeParts p = DatePartsFromBuffer(plan, data, kind);
    return FormatSqlDateTime(p, kind, plan.fractionDigits, out);
}

std::size_t PadDateTextYear(const char16_t* text, std::size_t units, char16_t* out) {
    std::size_t digits = 0;
    while (digits < units && text[digits] >= u'0' && text[digits] <= u'9') ++digits;
    std::size_t n = 0;
    if (digits >= 1 && digits < 4 && digits < units && text[digits] == u'-')
        for (std::size_t i = digits; i < 4; ++i) out[n++] = u'0';
    for (std::size_t i = 0; i < units; ++i) out[n++] = text[i];
    return n;
}

ZVAdoValue ValueFromBuffer(const OdbcColumnPlan& plan, const void* data, SQLLEN indicator) {
    if (indicator == SQL_NULL_DATA) return ZVAdoValue::Null();
    switch (plan.kind) {
    case OdbcValueKind::kBool: return ZVAdoValue::FromBool(*static_cast<const unsigned char*>(data) != 0);
    case OdbcValueKind::kUInt8: return ZVAdoValue::FromUI1(*static_cast<const std::uint8_t*>(data));
    case OdbcValueKind::kInt16: {
        std::int16_t v;
        std::memcpy(&v, data, sizeof v);
        return ZVAdoValue::FromI2(v);
    }
    case OdbcValueKind::kInt32: {
        std::int32_t v;
        std::memcpy(&v, data, sizeof v);
        return ZVAdoValue::FromI4(v);
    }
    case OdbcValueKind::kInt64: {
        std::int64_t v;
        std::memcpy(&v, data, sizeof v);
        return ZVAdoValue::FromI8(v);
    }
    case OdbcValueKind::kReal: {
        float v;
        std::memcpy(&v, data, sizeof v);
        return ZVAdoValue::FromR4(v);
    }
    case OdbcValueKind::kDouble: {
        double v;
        std::memcpy(&v, data, sizeof v);
        return ZVAdoValue::FromR8(v);
    }
    case OdbcValueKind::kDecimal:
    case OdbcValueKind::kMoney: {
        const std::size_t n = indicator < 0 ? std::strlen(static_cast<const char*>(data)) : static_cast<std::size_t>(indicator);
        return NumberFromText(plan, static_cast<const char*>(data), n);
    }
    case OdbcValueKind::kDateTime: {
        SQL_TIMESTAMP_STRUCT ts;
        std::memcpy(&ts, data, sizeof ts);
        return ZVAdoValue::FromDate(OleDateFromTimestamp(ts));
    }
    case OdbcValueKind::kDate:
    case OdbcValueKind::kTime:
    case OdbcValueKind::kDateTime2:
    case OdbcValueKind::kDateTimeOffset: {
        char16_t text[kSqlDateTimeTextSize];
        return ZVAdoValue::FromString(text, DateTextFromBuffer(plan, data, text));
    }
    case OdbcValueKind::kDateText: {
        char16_t in[64], text[64 + 3];
        std::size_t units = indicator < 0 ? 0 : static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
        if (units > 64) units = 64;
        std::memcpy(in, data, units * sizeof(char16_t));
        return ZVAdoValue::FromString(text, PadDateTextYear(in, units, text));
    }
    case OdbcValueKind::kText: {
        std::size_t units = indicator < 0 ? 0 : static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
        if (plan.column.type != adGUID) {
            // Straight from the bound buffer into the value's own text
            // (the buffer may be unaligned for char16_t, so it is copied
            // as bytes).
            if (units == 0) return ZVAdoValue::FromString(nullptr, 0);
            if (reinterpret_cast<std::uintptr_t>(data) % alignof(char16_t) == 0)
                return ZVAdoValue::FromString(static_cast<const char16_t*>(data), units);
        }
        std::u16string s(units, u'\0');
        if (units) std::memcpy(s.data(), data, units * sizeof(char16_t));
        return TextValue(plan, std::move(s));
    }
    case OdbcValueKind::kBinary: {
        const auto* p = static_cast<const std::uint8_t*>(data);
        return ZVAdoValue::FromBytes(p, indicator < 0 ? 0 : static_cast<std::size_t>(indicator));
    }
    }
    return ZVAdoValue::Null();
}

ZVAdoValue ValueFromLong(const OdbcColumnPlan& plan, std::vector<std::uint8_t>&& bytes) {
    if (plan.kind == OdbcValueKind::kBinary) return ZVAdoValue::FromBytes(std::move(bytes));
    if (plan.kind == OdbcValueKind::kText) {
        std::u16string s(bytes.size() / sizeof(char16_t), u'\0');
        if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * sizeof(char16_t));
        return TextValue(plan, std::move(s));
    }
    return ValueFromBuffer(plan, bytes.data(), static_cast<SQLLEN>(bytes.size()));
}

SQLSMALLINT SqlTypeFor(DataTypeEnum type) {
    switch (type) {
    case adBoolean: return SQL_BIT;
    case adTinyInt: case adUnsignedTinyInt: return SQL_TINYINT;
    case adSmallInt: case adUnsignedSmallInt: return SQL_SMALLINT;
    case adInteger: case adUnsignedInt: return SQL_INTEGER;
    case adBigInt: case adUnsignedBigInt: return SQL_BIGINT;
    case adSingle: return SQL_REAL;
    case adDouble: return SQL_FLOAT;
    case adCurrency: case adDecimal: return SQL_DECIMAL;
    case adNumeric: case adVarNumeric: return SQL_NUMERIC;
    case adDate: case adDBDate: case adDBTime: case adDBTimeStamp: case adFileTime: return SQL_TYPE_TIMESTAMP;
    case adBinary: case adVarBinary: case adLongVarBinary: return SQL_VARBINARY;
    default: return SQL_WVARCHAR;
    }
}

namespace {

template <typename T>
void Put(OdbcParamBinding& b, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size, T v) {
    b.cType = cType;
    b.sqlType = sqlType;
    b.columnSize = size;
    b.buffer.resize(sizeof(T));
    std::memcpy(b.buffer.data(), &v, sizeof(T));
    b.indicator = sizeof(T);
}

void PutDecimalText(OdbcParamBinding& b, const ZVDecimal& d) {
    const std::string text = ToUtf8(d.ToString());
    b.cType = SQL_C_CHAR;
    b.sqlType = SQL_DECIMAL;
    b.columnSize = 38;
    b.decimalDigits = d.scale;
    b.buffer.assign(text.begin(), text.end());
    b.buffer.push_back(0);
    b.indicator = static_cast<SQLLEN>(text.size());
}

bool IsBinaryType(DataTypeEnum t) { return t == adBinary || t == adVarBinary || t == adLongVarBinary; }

}  // namespace

OdbcParamBinding BindingFor(const ProviderParameter& p, bool unlimitedLength) {
    OdbcParamBinding b;
    const ZVAdoValue& v = p.value;
    switch (v.Type()) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR: {
        b.sqlType = SqlTypeFor(p.type);
        b.cType = b.sqlType == SQL_VARBINARY ? SQL_C_BINARY : SQL_C_WCHAR;
        b.columnSize = 1;
        if (b.sqlType == SQL_DECIMAL || b.sqlType == SQL_NUMERIC) {
            b.columnSize = p.precision ? p.precision : 18;
            b.decimalDigits = static_cast<SQLSMALLINT>(p.scale <= b.columnSize ? p.scale : 0);
        } else if (b.sqlType == SQL_TYPE_TIMESTAMP) {
            b.columnSize = 23;
            b.decimalDigits = 3;
        } else if (b.sqlType == SQL_WVARCHAR) {
            b.columnSize = 4000;
        }
        b.buffer.assign(2, 0);
        b.indicator = SQL_NULL_DATA;
        return b;
    }
    case VT_BSTR: {
        const std::u16string& s = v.StringRef();
        if (s.empty() && IsBinaryType(p.type)) {
            b.cType = SQL_C_BINARY;
            b.sqlType = SQL_VARBINARY;
            b.columnSize = 1;
            b.buffer.assign(1, 0);
            b.indicator = 0;
            return b;
        }
        b.cType = SQL_C_WCHAR;
        const bool longText = s.size() > kMaxBoundChars;
        b.sqlType = longText && !unlimitedLength ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        b.columnSize = !longText ? kMaxBoundChars : unlimitedLength ? 0 : s.size();
        b.buffer.resize((s.size() + 1) * sizeof(char16_t));
        std::memcpy(b.buffer.data(), s.c_str(), b.buffer.size());
        b.indicator = static_cast<SQLLEN>(s.size() * sizeof(char16_t));
        return b;
    }
    case VT_ARRAY | VT_UI1: {
        const auto& bytes = v.BytesRef();
        b.cType = SQL_C_BINARY;
        const bool longBytes = bytes.size() > kMaxBoundBytes;
        b.sqlType = longBytes && !unlimitedLength ? SQL_LONGVARBINARY : SQL_VARBINARY;
        b.columnSize = !longBytes ? kMaxBoundBytes : unlimitedLength ? 0 : bytes.size();
        b.buffer = bytes;
        if (b.buffer.empty()) b.buffer.push_back(0);
        b.indicator = static_cast<SQLLEN>(bytes.size());
        return b;
    }
    case VT_I1: Put<std::int32_t>(b, SQL_C_SLONG, SQL_INTEGER, 10, v.GetI1()); return b;
    case VT_I2: Put<std::int32_t>(b, SQL_C_SLONG, SQL_INTEGER, 10, v.GetI2()); return b;
    case VT_I4:
    case VT_INT: Put<std::int32_t>(b, SQL_C_SLONG, SQL_INTEGER, 10, v.GetI4()); return b;
    case VT_UI1: Put<std::int32_t>(b, SQL_C_SLONG, SQL_INTEGER, 10, v.GetUI1()); return b;
    case VT_UI2: Put<std::int32_t>(b, SQL_C_SLONG, SQL_INTEGER, 10, v.GetUI2()); return b;
    case VT_UI4:
    case VT_UINT: Put<std::int64_t>(b, SQL_C_SBIGINT, SQL_BIGINT, 19, static_cast<std::int64_t>(v.GetUI4())); return b;
    case VT_I8: Put<std::int64_t>(b, SQL_C_SBIGINT, SQL_BIGINT, 19, v.GetI8()); return b;
    case VT_UI8:
        if (v.GetUI8() <= static_cast<std::uint64_t>(INT64_MAX)) {
            Put<std::int64_t>(b, SQL_C_SBIGINT, SQL_BIGINT, 19, static_cast<std::int64_t>(v.GetUI8()));
        } else {
            PutDecimalText(b, v.ChangeType(VT_DECIMAL).GetDecimal());
            b.decimalDigits = 0;
        }
        return b;
    case VT_BOOL: Put<unsigned char>(b, SQL_C_BIT, SQL_BIT, 1, v.GetBool() ? 1 : 0); return b;
    case VT_R4: Put<float>(b, SQL_C_FLOAT, SQL_REAL, 24, v.GetR4()); return b;
    case VT_R8: {
        if (!std::isfinite(v.GetR8()))
            throw CZVComError(DISP_E_OVERFLOW, u"A parameter value is not a finite number.");
        Put<double>(b, SQL_C_DOUBLE, SQL_FLOAT, 53, v.GetR8());
        return b;
    }
    case VT_CY:
        PutDecimalText(b, v.ChangeType(VT_DECIMAL).GetDecimal());
        b.columnSize = 19;
        b.decimalDigits = 4;
        return b;
    case VT_DECIMAL: PutDecimalText(b, v.GetDecimal()); return b;
    case VT_DATE: {
        // As ISO 8601 text, which the server converts to the type it is
        // compared with or stored in (so a datetime column keeps its own
        // rounding) whatever DATEFORMAT says.
        OleDateParts d;
        if (!OleDateToParts(v.GetDate(), d))
            throw CZVComError(DISP_E_OVERFLOW, u"A date parameter lies outside the years 1 to 9999.");
        char text[32];
        const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year, d.month, d.day,
                                    d.hour, d.minute, d.second, d.millisecond);
        b.cType = SQL_C_WCHAR;
        b.sqlType = SQL_WVARCHAR;
        b.columnSize = 30;
        b.buffer.assign(static_cast<std::size_t>(n + 1) * sizeof(char16_t), 0);
        for (int i = 0; i < n; ++i) {
            const char16_t c = static_cast<char16_t>(text[i]);
            std::memcpy(b.buffer.data() + static_cast<std::size_t>(i) * sizeof(char16_t), &c, sizeof c);
        }
        b.indicator = static_cast<SQLLEN>(n * sizeof(char16_t));
        return b;
    }
    default:
        throw CZVComError(DISP_E_TYPEMISMATCH,
                          Format(u"A parameter of type %s cannot be sent to the server.", VarTypeName(v.Type())));
    }
}

OdbcArrayBinding ArrayBindingFor(const ProviderParameter& shape, const std::vector<std::vector<ZVAdoValue>>& sets,
                                 std::size_t column, bool unlimitedLength) {
    std::vector<OdbcParamBinding> each;
    each.reserve(sets.size());
    ProviderParameter p = shape;
    bool wide = false;  // a 64-bit integer among 32-bit ones
    for (const auto& set : sets) {
        if (column >= set.size())
            throw CZVComError(AdoErrorCode(adErrInvalidArgument),
                              u"A parameter set holds fewer values than the statement has parameters.");
        p.value = set[column];
        each.push_back(BindingFor(p, unlimitedLength));
        if (each.back().cType == SQL_C_SBIGINT && each.back().indicator != SQL_NULL_DATA) wide = true;
    }
    OdbcArrayBinding a;
    const OdbcParamBinding* ref = nullptr;
    for (const auto& b : each)
        if (b.indicator != SQL_NULL_DATA) {
            ref = &b;
            break;
        }
    if (!ref) ref = &each.front();
    a.cType = ref->cType;
    a.sqlType = ref->sqlType;
    a.columnSize = ref->columnSize;
    a.decimalDigits = ref->decimalDigits;
    auto isLongType = [](SQLSMALLINT t) { return t == SQL_WLONGVARCHAR || t == SQL_LONGVARBINARY; };
    for (std::size_t i = 0; i < each.size(); ++i) {
        OdbcParamBinding& b = each[i];
        if (b.indicator == SQL_NULL_DATA) continue;
        if (wide && b.cType == SQL_C_SLONG) {
            std::int32_t v;
            std::memcpy(&v, b.buffer.data(), sizeof v);
            Put<std::int64_t>(b, SQL_C_SBIGINT, SQL_BIGINT, 19, v);
        }
        if (wide && a.cType == SQL_C_SLONG) {
            a.cType = SQL_C_SBIGINT;
            a.sqlType = SQL_BIGINT;
            a.columnSize = 19;
        }
        if (b.cType != a.cType)
            throw CZVComError(DISP_E_TYPEMISMATCH,
                              Format(u"Parameter %d holds values of different kinds in the parameter sets (set %d); one "
                                     u"parameter takes one kind of value in an array execution.",
                                     static_cast<int>(column + 1), static_cast<int>(i + 1)));
        if (isLongType(b.sqlType)) a.sqlType = b.sqlType;
        if (a.columnSize != 0) a.columnSize = b.columnSize == 0 ? 0 : std::max(a.columnSize, b.columnSize);
        a.decimalDigits = std::max(a.decimalDigits, b.decimalDigits);
    }
    if (isLongType(a.sqlType) && a.columnSize == 0) a.columnSize = 1;
    SQLLEN width = 1;
    for (const auto& b : each)
        if (b.indicator != SQL_NULL_DATA) width = std::max<SQLLEN>(width, static_cast<SQLLEN>(b.buffer.size()));
    a.elementBytes = width;
    a.buffer.assign(static_cast<std::size_t>(width) * each.size(), 0);
    a.indicators.resize(each.size());
    for (std::size_t i = 0; i < each.size(); ++i) {
        const OdbcParamBinding& b = each[i];
        a.indicators[i] = b.indicator;
        if (b.indicator != SQL_NULL_DATA && !b.buffer.empty())
            std::memcpy(a.buffer.data() + static_cast<std::size_t>(width) * i, b.buffer.data(), b.buffer.size());
    }
    return a;
}

}  // namespace zv
