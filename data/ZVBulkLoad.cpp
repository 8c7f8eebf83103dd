// Decides whether a batch of bulk rows takes the driver's bulk copy, stages its values in their bulk form and sends them.
#include "data/ZVBulkLoad.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "data/ZVValueConversion.h"
#include "dialect/ZVSqlText.h"
#include "frame/CZVException.h"
#include "frame/CZVVariant.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

// Finer than BulkValueKind, because driver and server limits apply to single forms: kExactText,
// kText, kLongText, kDateText, kNewDate and kXml all end up as kText but are refused for different
// reasons. kSkip leaves one column out of the load, while kNone turns the whole batch away.
enum class Form : std::uint8_t { kSkip, kInt, kDouble, kBit, kExactText, kText, kLongText, kBytes, kLongBytes, kGuid, kDateText, kNewDate, kXml, kNone };

// The bulk form of a column's type ("none": no lossless bulk form here).
Form FormOf(const RowColumn& c) {
    // Tested before the type, so a column that is not written cannot refuse the batch through a
    // type without a bulk form.
    if (!IsWritable(c)) return Form::kSkip;
    const std::u16string t = BareTypeName(c.sqlType);
    // Either mark makes the column long: VARCHAR with length 50 becomes kText, with length -1
    // kLongText.
    const bool max = c.length < 0 || t.find(u"(MAX)") != std::u16string::npos;
    if (t == u"TINYINT" || t == u"SMALLINT" || t == u"INT" || t == u"BIGINT") return Form::kInt;
    if (t == u"BIT") return Form::kBit;
    if (t == u"FLOAT" || t == u"REAL") return Form::kDouble;
    // Sent as text, so the digits do not pass through a binary float.
    if (t == u"DECIMAL" || t == u"NUMERIC" || t == u"MONEY" || t == u"SMALLMONEY") return Form::kExactText;
    if (t == u"CHAR" || t == u"NCHAR" || t == u"VARCHAR" || t == u"NVARCHAR" || t == u"VARCHAR(MAX)" ||
        t == u"NVARCHAR(MAX)")
        return max ? Form::kLongText : Form::kText;
    if (t == u"TEXT" || t == u"NTEXT") return Form::kLongText;
    if (t == u"BINARY" || t == u"VARBINARY" || t == u"VARBINARY(MAX)") return max ? Form::kLongBytes : Form::kBytes;
    if (t == u"IMAGE") return Form::kLongBytes;
    if (t == u"UNIQUEIDENTIFIER") return Form::kGuid;
    // Kept apart from the newer date types below, since this form depends on server.exactDatetime
    // and that one on driver.dateTypes.
    if (t == u"DATETIME" || t == u"SMALLDATETIME") return Form::kDateText;
    if (t == u"DATE" || t == u"TIME" || t == u"DATETIME2" || t == u"DATETIMEOFFSET") return Form::kNewDate;
    if (t == u"XML") return Form::kXml;
    return Form::kNone;  // sql_variant, geography, geometry, hierarchyid, user types
}

// The default covers every form sent as text. kSkip and kNone would land there too, but
// PlanBulkLoad leaves before it asks for their kind.
BulkValueKind KindOf(Form f) {
    switch (f) {
    case Form::kInt: return BulkValueKind::kInt64;
    case Form::kDouble: return BulkValueKind::kDouble;
    case Form::kBit: return BulkValueKind::kBit;
    case Form::kBytes:
    case Form::kLongBytes: return BulkValueKind::kBytes;
    case Form::kGuid: return BulkValueKind::kGuid;
    default: return BulkValueKind::kText;
    }
}

std::u16string Refuse(const RowColumn& c, const char16_t* why) { return Format(u"column %s: %s", BracketName(c.name), why); }

int HexDigit(char16_t ch) {
    if (ch >= u'0' && ch <= u'9') return ch - u'0';
    if (ch >= u'a' && ch <= u'f') return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F') return ch - u'A' + 10;
    return -1;
}

// Types without a branch keep the rule's defaults, whose 0 to 0 range does no harm because
// StageBulkRows compares minimum and maximum for integers and bits only. Each integer type
// therefore needs a branch here, or its non-zero values would be refused.
BulkColumnRule RuleOf(const RowColumn& c, const std::u16string& type, int scale) {
    BulkColumnRule r;
    if (type == u"TINYINT") r.maximum = 255;
    else if (type == u"SMALLINT") r = BulkColumnRule{-32768, 32767};
    else if (type == u"INT") r = BulkColumnRule{INT32_MIN, INT32_MAX};
    else if (type == u"BIGINT") r = BulkColumnRule{INT64_MIN, INT64_MAX};
    else if (type == u"BIT") r.maximum = 1;
    else if (type == u"MONEY" || type == u"SMALLMONEY") r.currency = true;
    else if (type == u"DECIMAL" || type == u"NUMERIC") {
        // The column's length serves as the precision, with 18 standing in when it is outside 1 to
        // 38. Length 10 and scale 2 leave 8 digits before the point.
        const int precision = c.length > 0 && c.length <= 38 ? static_cast<int>(c.length) : 18;
        // An unusable scale becomes 0, so any value with fraction digits, such as 12.5, is then
        // refused in staging.
        r.scale = scale >= 0 && scale <= precision ? scale : 0;
        r.integerDigits = precision - r.scale;
    }
    return r;
}

// The text of a value without copying it when it is held as UTF-16 (what
// hosts and the import hand in), else its converted copy in scratch.
std::u16string_view TextOf(const CZVVariant& value, std::u16string& scratch) {
    // The view points into the value's own memory, so it lasts only while the value is unchanged.
    // The length counts bytes, hence the division by two.
    if (value.GetCharSet() == csUTF16) {
        const unsigned char* data = value.GetData();
        const int bytes = value.GetLength();
        if (data && bytes >= 0)
            return std::u16string_view(reinterpret_cast<const char16_t*>(data), static_cast<std::size_t>(bytes) / 2);
    }
    // A view of scratch is overwritten by the next call that uses the same scratch, so callers
    // must finish with it first.
    scratch = CZVVariant(value).GetStringValue();
    return scratch;
}

// An optional sign and decimal digits, nothing else; false on overflow.
bool PlainInteger(std::u16string_view t, std::int64_t& out) {
    std::size_t i = 0;
    const bool negative = !t.empty() && t[0] == u'-';
    if (!t.empty() && (t[0] == u'-' || t[0] == u'+')) i = 1;
    // Nineteen digits at most keep the sum below within 64 unsigned bits. Leading zeros count as
    // digits, so a longer zero-padded number also returns false and goes to the caller's slower
    // conversion.
    if (i == t.size() || t.size() - i > 19) return false;
    std::uint64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9') return false;
        v = v * 10 + static_cast<std::uint64_t>(t[i] - u'0');
    }
    // The negative side reaches one further: 9223372036854775808 is accepted with a minus sign and
    // refused without one.
    if (negative ? v > static_cast<std::uint64_t>(INT64_MAX) + 1 : v > static_cast<std::uint64_t>(INT64_MAX)) return false;
    // Negated while still unsigned, because the lowest value has no positive counterpart in int64
    // and a signed negation would overflow.
    out = negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
    return true;
}

// A plain decimal ("-12.50"): its digits before and after the point; false
// for anything else (exponents, blanks, a comma).
bool PlainDecimal(std::u16string_view t, int& integerDigits, int& fractionDigits) {
    // Leading zeros are not counted but trailing fraction zeros are: "007.50" gives 1 and 2, and
    // "0.5" gives 0 and 1, which fits a column with no digits before the point.
    std::size_t i = (!t.empty() && (t[0] == u'-' || t[0] == u'+')) ? 1 : 0;
    integerDigits = fractionDigits = 0;
    bool point = false, any = false;
    for (; i < t.size(); ++i) {
        // A second point fails this test and is then refused as a non-digit.
        if (t[i] == u'.' && !point) {
            point = true;
            continue;
        }
        if (t[i] < u'0' || t[i] > u'9') return false;
        any = true;
        if (point) ++fractionDigits;
        else if (integerDigits > 0 || t[i] != u'0') ++integerDigits;
    }
    // At least one digit is required, so "-" and "." fail while "5." passes.
    return any;
}

// A float in plain or exponent form; finite only (the server stores no NaN
// or infinity).
bool PlainDouble(std::u16string_view t, double& out) {
    char buf[64];
    if (t.empty() || t.size() >= sizeof buf) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char16_t ch = t[i];
        // strtod alone would also accept leading blanks, hexadecimal, "inf" and "nan"; this filter
        // keeps them out.
        if (!((ch >= u'0' && ch <= u'9') || ch == u'-' || ch == u'+' || ch == u'.' || ch == u'e' || ch == u'E'))
            return false;
        buf[i] = static_cast<char>(ch);
    }
    buf[t.size()] = 0;
    char* end = nullptr;
    out = std::strtod(buf, &end);
    // The whole text must be consumed, so "1e5e" fails. "1e999" is consumed but overflows to
    // infinity and fails the second test.
    return end == buf + t.size() && std::isfinite(out);
}

}  // namespace

BulkServerFacts BulkServerFactsFor(bool standInEngine) {
    BulkServerFacts f;
    if (standInEngine) f = BulkServerFacts{false, false, false, false};
    return f;
}

// A count of 0 means bulk loading skips no trigger; disabled ones are left out because INSERT
// would not fire them either.
std::u16string BuildEnabledTriggerCount(const RowTable& table) {
    return u"SELECT COUNT(*) FROM sys.triggers WHERE parent_id = OBJECT_ID(" + TextLiteral(TwoPartName(table), true) +
           u") AND is_disabled = 0";
}

// Conditions on the whole batch come first, then the columns in table order, and the first refusal
// ends the planning. Each row is an array indexed by table column position, not by position in the
// plan, and a non-empty supplied needs a flag for every column.
BulkPlan PlanBulkLoad(const RowTable& table, const std::vector<const CZVVariant*>& rows,
                      const std::vector<bool>& supplied, const BulkCopyFacts& driver, const BulkServerFacts& server,
                      bool tableHasTriggers, const std::vector<int>& scales) {
    BulkPlan plan;
    // Starts from a fresh plan, because earlier columns may already have filled the vectors or set
    // keepIdentity. A refused plan thus carries nothing but its reason.
    auto no = [&](std::u16string why) {
        plan = BulkPlan();
        plan.reason = std::move(why);
        return plan;
    };
    if (!driver.available) return no(u"the driver has no bulk copy");
    if (rows.empty()) return no(u"no rows");
    if (tableHasTriggers && !server.firesTriggers) return no(u"the server fires no triggers for bulk loads");
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const RowColumn& c = table.columns[i];
        // A bulk load names every column but the row version; FreeTDS's
        // would read a value for a computed column from nowhere.
        if (c.computed) return no(Refuse(c, u"computed, which a bulk load cannot leave out"));
        const Form f = FormOf(c);
        if (f == Form::kSkip) continue;
        if (c.identity) {
            // All rows supply it (kept) or none does (numbered by the server).
            std::size_t given = 0;
            // With three rows, 0 given leaves the column out, 3 given keeps the identity values,
            // and 1 or 2 refuse the batch, since keepIdentity applies to the load as a whole.
            for (const CZVVariant* row : rows) given += row[i].IsNull() ? 0 : 1;
            if (given != 0 && given != rows.size()) return no(u"some rows supply identity values, others do not");
            // Leaves before the column is added, so BulkRequestFor does not name it.
            if (given == 0) continue;
            plan.keepIdentity = true;
        } else if (!supplied.empty() && !supplied[i]) {
            return no(Refuse(c, u"left to its default, which only INSERT keeps"));
        }
        // The form alone is too coarse for the checks below: kExactText, for one, covers MONEY,
        // SMALLMONEY and DECIMAL, which have different limits.
        const std::u16string t = BareTypeName(c.sqlType);
        switch (f) {
        case Form::kNone: return no(Refuse(c, u"its type has no bulk form"));
        case Form::kLongText:
        case Form::kLongBytes:
            if (!driver.longValues) return no(Refuse(c, u"the driver's bulk copy does not carry long values"));
            break;
        case Form::kXml:
            if (!driver.xml) return no(Refuse(c, u"the driver's bulk copy does not carry xml"));
            break;
        case Form::kNewDate:
            if (!driver.dateTypes) return no(Refuse(c, u"the driver's bulk copy does not carry this date type exactly"));
            break;
        case Form::kExactText:
            if (!driver.smallMoney && t == u"SMALLMONEY")
                return no(Refuse(c, u"the driver's bulk copy does not carry negative smallmoney values exactly"));
            if (!server.exactDecimals && (t == u"DECIMAL" || t == u"NUMERIC"))
                return no(Refuse(c, u"the server stores bulk-loaded decimals wrongly"));
            break;
        case Form::kDateText:
            if (!server.exactDatetime && t == u"DATETIME")
                return no(Refuse(c, u"the server stores bulk-loaded datetime values to the millisecond below INSERT's"));
            break;
        case Form::kText:
            if (!server.fixedLengthText && (t == u"CHAR" || t == u"NCHAR"))
                return no(Refuse(c, u"the server does not store bulk-loaded char and nchar values"));
            break;
        default: break;
        }
        // The three vectors grow together: entry k of each describes the same written column, and
        // staging, the request and sending all rely on that shared index.
        plan.positions.push_back(static_cast<int>(i));
        plan.kinds.push_back(KindOf(f));
        plan.rules.push_back(RuleOf(c, t, i < scales.size() ? scales[i] : 0));
        plan.rules.back().cutsText = CutsText(c);
    }
    // Reached, for example, when the only writable column is an identity that no row supplies.
    if (plan.positions.empty()) return no(u"no column to write");
    plan.bulk = true;
    return plan;
}

bool GuidBytes(std::u16string_view text, std::uint8_t out[16]) {
    if (text.size() == 38 && text.front() == u'{' && text.back() == u'}') text = text.substr(1, 36);
    // The exact length also guards the text[i + 1] read below: the last digit pair starts at 34.
    if (text.size() != 36) return false;
    std::uint8_t raw[16];
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Each group has an even number of digits, so the steps of two land exactly on these
        // hyphens, and the remaining 32 digits fill raw completely.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != u'-') return false;
            ++i;
            continue;
        }
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        raw[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    // The first three groups are stored little-endian, the rest as written.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // "00112233-4455-6677-..." is stored as 33 22 11 00 55 44 77 66, then the rest in order. out
    // is written only once the whole text has passed.
    for (int i = 0; i < 16; ++i) out[i] = raw[order[i]];
    return true;
}

// Stops at the first value that does not fit. After false, out holds only part of the batch and
// must not be sent, and cuts, which is appended to and not cleared here, may already hold entries
// from this batch.
bool StageBulkRows(const RowTable& table, const BulkPlan& plan, const std::vector<const CZVVariant*>& rows,
                   StagedBatch& out, std::vector<TextCut>* cuts, std::u16string& error) {
    out = StagedBatch();
    out.rows = rows.size();
    out.columns = plan.positions.size();
    // Cells refer to the text and byte heaps by offset, not by pointer, because both heaps may
    // move as they grow.
    out.cells.resize(out.rows * out.columns);
    CZVVariant scratch;
    std::u16string scratchText;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t k = 0; k < out.columns; ++k) {
            const int i = plan.positions[k];
            const RowColumn& c = table.columns[static_cast<std::size_t>(i)];
            StagedCell& cell = out.cells[r * out.columns + k];
            // Only a text column cuts, and only a text held as bytes is
            // rewritten: other values are taken as they are (the column's
            // type is not looked at again for every value).
            const CZVVariant& given = rows[r][i];
            // Records the row within this batch and the column's table position; it is reported
            // only if a length has been set.
            TextCut cut{r, i};
            const CZVVariant& written =
                plan.rules[k].cutsText || HoldsText(given) ? WrittenValue(given, c, scratch, cut) : given;
            if (cut.length && cuts) cuts->push_back(cut);
            // Nulls are settled before any type check, so they pass for every kind of column.
            if (written.IsNull()) {
                cell.null = true;
                continue;
            }
            const bool bytes = written.GetType() == dtBinary && !HoldsText(written);
            switch (plan.kinds[k]) {
            case BulkValueKind::kBytes: {
                if (!bytes) {
                    error = Refuse(c, u"a text for a binary column");
                    return false;
                }
                int length = 0;
                const unsigned char* data = written.GetBinary(length);
                cell.offset = out.bytes.size();
                // An empty binary value stays a non-null cell of length 0, distinct from null.
                cell.length = length > 0 ? static_cast<std::size_t>(length) : 0;
                if (cell.length) out.bytes.insert(out.bytes.end(), data, data + cell.length);
                continue;
            }
            case BulkValueKind::kGuid: {
                std::uint8_t guid[16];
                if (bytes || !GuidBytes(TextOf(written, scratchText), guid)) {
                    error = Refuse(c, u"not a uniqueidentifier");
                    return false;
                }
                cell.offset = out.bytes.size();
                cell.length = 16;
                out.bytes.insert(out.bytes.end(), guid, guid + 16);
                continue;
            }
            // The kinds left over share the checks below: none of them takes raw bytes, and each
            // starts from the value's text.
            default: break;
            }
            if (bytes) {
                error = Refuse(c, u"bytes for a column that is not binary");
                return false;
            }
            const BulkColumnRule& rule = plan.rules[k];
            const std::u16string_view text = TextOf(written, scratchText);
            if (plan.kinds[k] == BulkValueKind::kText) {
                // Taken before appending; the length is measured afterwards, since the money
                // conversion may write a text of another length than the one given.
                cell.offset = out.text.size();
                if (rule.currency) {
                    // Money through the exact conversion, which refuses what
                    // does not fit the type.
                    CZVVariant copy(written);
                    try {
                        out.text += VariantToAdoValue(copy, c.sqlType).ToString();
                    } catch (const CZVException&) {
                        error = Refuse(c, u"not an amount of money");
                        return false;
                    }
                } else if (rule.integerDigits >= 0) {
                    int before = 0, after = 0;
                    // With 3 digits before the point and scale 2, "123.45" passes, "1234.5" has
                    // too many before the point and "1.234" too many after it.
                    if (!PlainDecimal(text, before, after) || before > rule.integerDigits || after > rule.scale) {
                        error = Refuse(c, u"not a plain number that fits its precision and scale");
                        return false;
                    }
                    out.text += text;
                } else {
                    // Character, date and xml texts go in unchecked here.
                    out.text += text;
                }
                cell.length = out.text.size() - cell.offset;
                continue;
            }
            if (plan.kinds[k] == BulkValueKind::kDouble) {
                if (!PlainDouble(text, cell.real)) {
                    error = Refuse(c, u"not a finite number");
                    return false;
                }
                continue;
            }
            // Integers and bits.
            if (!PlainInteger(text, cell.integer)) {
                CZVVariant copy(written);
                bool whole = false;
                try {
                    const ZVAdoValue v = VariantToAdoValue(copy, c.sqlType);
                    whole = !v.IsEmptyOrNull();
                    // Any non-zero boolean becomes 1, which fits the 0 to 1 range of a BIT column.
                    if (whole) cell.integer = v.Type() == VT_BOOL ? (v.ToInt64() != 0 ? 1 : 0) : v.ToInt64();
                } catch (const CZVException&) {
                }
                if (!whole) {
                    error = Refuse(c, u"not a whole number");
                    return false;
                }
            }
            // Applies to both paths above: 300 is refused for TINYINT and 2 for BIT.
            if (cell.integer < rule.minimum || cell.integer > rule.maximum) {
                error = Refuse(c, u"out of its type's range");
                return false;
            }
        }
    }
    return true;
}

BulkCopyRequest BulkRequestFor(const RowTable& table, const BulkPlan& plan) {
    BulkCopyRequest request;
    request.table = TwoPartName(table);
    request.keepIdentity = plan.keepIdentity;
    // Request columns are numbered from 1: positions 0, 2, 3 become 1, 3, 4. Their order must stay
    // the plan's, because SendStaged addresses them by k, here 0, 1, 2.
    for (std::size_t k = 0; k < plan.positions.size(); ++k)
        request.columns.push_back(BulkColumn{plan.positions[k] + 1, plan.kinds[k]});
    return request;
}

// The batch must have been staged from this same plan, since cells carry no kind of their own and
// are read by plan.kinds[k].
long SendStaged(ProviderBulkCopy& copy, const BulkPlan& plan, const StagedBatch& batch) {
    for (std::size_t r = 0; r < batch.rows; ++r) {
        for (std::size_t k = 0; k < batch.columns; ++k) {
            const StagedCell& cell = batch.cells[r * batch.columns + k];
            if (cell.null) {
                // Every column is set for every row, null or not, so no value from the previous
                // row can carry over.
                copy.SetNull(k);
                continue;
            }
            switch (plan.kinds[k]) {
            case BulkValueKind::kInt64: copy.SetInt64(k, cell.integer); break;
            case BulkValueKind::kDouble: copy.SetDouble(k, cell.real); break;
            case BulkValueKind::kBit: copy.SetBit(k, cell.integer != 0); break;
            case BulkValueKind::kText:
                // The view is made first so that substr does not copy the text. An empty text at
                // the very end of the heap is still a valid position.
                copy.SetText(k, std::u16string_view(batch.text).substr(cell.offset, cell.length));
                break;
            case BulkValueKind::kBytes:
            case BulkValueKind::kGuid: copy.SetBytes(k, batch.bytes.data() + cell.offset, cell.length); break;
            }
        }
        copy.SendRow();
    }
    return copy.Batch();
}

}  // namespace zv
