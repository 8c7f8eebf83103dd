// Decides whether a batch of bulk rows takes the driver's bulk copy, stages its values in their bulk form and sends them.
#include "data/ZVBulkLoad.h"

#include "data/ZVValueConversion.h"
#include "dialect/ZVSqlText.h"
#include "frame/CZVException.h"
#include "frame/CZVVariant.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

enum class Form : std::uint8_t { kSkip, kInt, kDouble, kBit, kExactText, kText, kLongText, kBytes, kLongBytes, kGuid, kDateText, kNewDate, kXml, kNone };

// The bulk form of a column's type ("none": no lossless bulk form here).
Form FormOf(const RowColumn& c) {
    if (!IsWritable(c)) return Form::kSkip;
    const std::u16string t = BareTypeName(c.sqlType);
    const bool max = c.length < 0 || t.find(u"(MAX)") != std::u16string::npos;
    if (t == u"TINYINT" || t == u"SMALLINT" || t == u"INT" || t == u"BIGINT") return Form::kInt;
    if (t == u"BIT") return Form::kBit;
    if (t == u"FLOAT" || t == u"REAL") return Form::kDouble;
    if (t == u"DECIMAL" || t == u"NUMERIC" || t == u"MONEY" || t == u"SMALLMONEY") return Form::kExactText;
    if (t == u"CHAR" || t == u"NCHAR" || t == u"VARCHAR" || t == u"NVARCHAR" || t == u"VARCHAR(MAX)" ||
        t == u"NVARCHAR(MAX)")
        return max ? Form::kLongText : Form::kText;
    if (t == u"TEXT" || t == u"NTEXT") return Form::kLongText;
    if (t == u"BINARY" || t == u"VARBINARY" || t == u"VARBINARY(MAX)") return max ? Form::kLongBytes : Form::kBytes;
    if (t == u"IMAGE") return Form::kLongBytes;
    if (t == u"UNIQUEIDENTIFIER") return Form::kGuid;
    if (t == u"DATETIME" || t == u"SMALLDATETIME") return Form::kDateText;
    if (t == u"DATE" || t == u"TIME" || t == u"DATETIME2" || t == u"DATETIMEOFFSET") return Form::kNewDate;
    if (t == u"XML") return Form::kXml;
    return Form::kNone;  // sql_variant, geography, geometry, hierarchyid, user types
}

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

}  // namespace

BulkServerFacts BulkServerFactsFor(bool standInEngine) {
    BulkServerFacts f;
    if (standInEngine) f = BulkServerFacts{false, false, false};
    return f;
}

std::u16string BuildEnabledTriggerCount(const RowTable& table) {
    return u"SELECT COUNT(*) FROM sys.triggers WHERE parent_id = OBJECT_ID(" + TextLiteral(TwoPartName(table), true) +
           u") AND is_disabled = 0";
}

BulkPlan PlanBulkLoad(const RowTable& table, const std::vector<const CZVVariant*>& rows,
                      const std::vector<bool>& supplied, const BulkCopyFacts& driver, const BulkServerFacts& server,
                      bool tableHasTriggers) {
    BulkPlan plan;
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
            for (const CZVVariant* row : rows) given += row[i].IsNull() ? 0 : 1;
            if (given != 0 && given != rows.size()) return no(u"some rows supply identity values, others do not");
            if (given == 0) continue;
            plan.keepIdentity = true;
        } else if (!supplied.empty() && !supplied[i]) {
            return no(Refuse(c, u"left to its default, which only INSERT keeps"));
        }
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
            if (!server.exactDecimals && (t == u"DECIMAL" || t == u"NUMERIC") && c.length < 38)
                return no(Refuse(c, u"the server stores bulk-loaded decimals below precision 38 wrongly"));
            break;
        case Form::kText:
            if (!server.fixedLengthText && (t == u"CHAR" || t == u"NCHAR"))
                return no(Refuse(c, u"the server does not store bulk-loaded char and nchar values"));
            break;
        default: break;
        }
        plan.positions.push_back(static_cast<int>(i));
        plan.kinds.push_back(KindOf(f));
    }
    if (plan.positions.empty()) return no(u"no column to write");
    plan.bulk = true;
    return plan;
}

bool GuidBytes(std::u16string_view text, std::uint8_t out[16]) {
    if (text.size() == 38 && text.front() == u'{' && text.back() == u'}') text = text.substr(1, 36);
    if (text.size() != 36) return false;
    std::uint8_t raw[16];
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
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
    for (int i = 0; i < 16; ++i) out[i] = raw[order[i]];
    return true;
}

bool StageBulkRows(const RowTable& table, const BulkPlan& plan, const std::vector<const CZVVariant*>& rows,
                   StagedBatch& out, std::vector<TextCut>* cuts, std::u16string& error) {
    out = StagedBatch();
    out.rows = rows.size();
    out.columns = plan.positions.size();
    out.cells.resize(out.rows * out.columns);
    CZVVariant scratch;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t k = 0; k < out.columns; ++k) {
            const int i = plan.positions[k];
            const RowColumn& c = table.columns[static_cast<std::size_t>(i)];
            StagedCell& cell = out.cells[r * out.columns + k];
            TextCut cut{r, i};
            const CZVVariant& written = WrittenValue(rows[r][i], c, scratch, cut);
            if (cut.length && cuts) cuts->push_back(cut);
            if (written.IsNull()) {
                cell.null = true;
                continue;
            }
            CZVVariant value(written);
            const bool bytes = value.GetType() == dtBinary && !HoldsText(value);
            switch (plan.kinds[k]) {
            case BulkValueKind::kBytes: {
                if (!bytes) {
                    error = Refuse(c, u"a text for a binary column");
                    return false;
                }
                int length = 0;
                const unsigned char* data = value.GetBinary(length);
                cell.offset = out.bytes.size();
                cell.length = length > 0 ? static_cast<std::size_t>(length) : 0;
                if (cell.length) out.bytes.insert(out.bytes.end(), data, data + cell.length);
                continue;
            }
            case BulkValueKind::kGuid: {
                std::uint8_t guid[16];
                if (bytes || !GuidBytes(value.GetStringValue(), guid)) {
                    error = Refuse(c, u"not a uniqueidentifier");
                    return false;
                }
                cell.offset = out.bytes.size();
                cell.length = 16;
                out.bytes.insert(out.bytes.end(), guid, guid + 16);
                continue;
            }
            default: break;
            }
            if (bytes) {
                error = Refuse(c, u"bytes for a column that is not binary");
                return false;
            }
            if (plan.kinds[k] == BulkValueKind::kText) {
                // Exact numbers as the exact text of their value (a "," as
                // the decimal separator becomes "."), other texts as they are.
                std::u16string text;
                if (FormOf(c) == Form::kExactText) {
                    try {
                        text = VariantToAdoValue(value, c.sqlType).ToString();
                    } catch (const CZVException&) {
                        error = Refuse(c, u"not a number");
                        return false;
                    }
                } else {
                    text = value.GetStringValue();
                }
                cell.offset = out.text.size();
                cell.length = text.size();
                out.text += text;
                continue;
            }
            try {
                const ZVAdoValue v = VariantToAdoValue(value, c.sqlType);
                if (v.IsEmptyOrNull()) {
                    error = Refuse(c, u"not a value of its type");
                    return false;
                }
                if (plan.kinds[k] == BulkValueKind::kDouble) cell.real = v.ToDouble();
                else cell.integer = v.ToInt64();
            } catch (const CZVException&) {
                error = Refuse(c, u"not a number of its type");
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
    for (std::size_t k = 0; k < plan.positions.size(); ++k)
        request.columns.push_back(BulkColumn{plan.positions[k] + 1, plan.kinds[k]});
    return request;
}

long SendStaged(ProviderBulkCopy& copy, const BulkPlan& plan, const StagedBatch& batch) {
    for (std::size_t r = 0; r < batch.rows; ++r) {
        for (std::size_t k = 0; k < batch.columns; ++k) {
            const StagedCell& cell = batch.cells[r * batch.columns + k];
            if (cell.null) {
                copy.SetNull(k);
                continue;
            }
            switch (plan.kinds[k]) {
            case BulkValueKind::kInt64: copy.SetInt64(k, cell.integer); break;
            case BulkValueKind::kDouble: copy.SetDouble(k, cell.real); break;
            case BulkValueKind::kBit: copy.SetBit(k, cell.integer != 0); break;
            case BulkValueKind::kText:
                copy.SetText(k, std::u16string_view(batch.text).substr(cell.offset, cell.length));
                break;
            case BulkValueKind::kBytes:
            case BulkValueKind::kGuid: copy.SetBytes(k, batch.bytes.data() + cell.offset, cell.length); break;
            }
        }
        copy.SendRow();
    }
    return copy.Finish();
}

}  // namespace zv
