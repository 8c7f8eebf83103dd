// Builds the Transact-SQL texts that update, delete and insert one table's rows.

#include "data/ZVRowStatements.h"

#include <algorithm>

#include "dialect/ZVSqlText.h"
#include "frame/CZVVariant.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

// The type tests below compare with upper-case names, while sqlType may be in any case, so they go
// through this bare name and never through sqlType itself.
std::u16string TypeOf(const RowColumn& c) { return BareTypeName(c.sqlType); }

// SQL Server does not compare these two types with =, which is why Term wraps such columns in
// SUBSTRING. The argument must come from TypeOf.
bool IsLargeText(const std::u16string& t) { return t == u"TEXT" || t == u"NTEXT"; }

// A value at a position of a row that may be shorter than the table.
const CZVVariant* At(const std::vector<CZVVariant>& row, std::size_t i) { return i < row.size() ? &row[i] : nullptr; }

// The literal of a value; empty for NULL. An empty number is written NULL
// by FormatSQLValue and counts as NULL here too, so that no term ever reads
// "[c] = NULL".
std::u16string LiteralOrEmpty(const CZVVariant* value, const RowColumn& c) {
    // A position past the end of a short row arrives here as a null pointer and is treated exactly
    // like NULL.
    if (value == nullptr || value->IsNull()) return std::u16string();
    // Text held as bytes is retyped as dtString first, so that it gets a text literal and not a
    // binary one. The work is done on a copy, leaving the caller's value as it was.
    std::u16string literal = HoldsText(*value) ? FormatSQLValue(CZVVariant(CZVVariant(*value).GetStringValue(), dtString), c.sqlType)
                                               : FormatSQLValue(*value, c.sqlType);
    if (literal == u"NULL") literal.clear();
    return literal;
}

// The first `count` code units of a text, never ending inside a surrogate pair.
std::u16string_view Head(std::u16string_view text, std::size_t count) {
    if (text.size() <= count) return text;
    // The size test above guarantees that text[count - 1] exists. With count 4 and a surrogate
    // pair at units 3 and 4, text[3] is the first half of the pair, so only 3 units are kept.
    if (count > 0 && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) --count;
    return text.substr(0, count);
}

// The literal of the first `count` characters of a text literal: what
// SUBSTRING([c],1,count) can equal. A text of 9,000 characters compared
// whole with the 4,000 that SUBSTRING gives would never find its row.
std::u16string PrefixLiteral(const std::u16string& literal, std::size_t count) {
    // The content starts after N' (index 2) or after ' (index 1).
    const bool national = !literal.empty() && literal[0] == u'N';
    std::size_t i = national ? 2 : 1;
    // Literals without quotes, such as numbers, go back unchanged. The size test comes first
    // because literal[i - 1] is read next.
    if (literal.size() < i || literal[i - 1] != u'\'') return literal;
    std::u16string content;
    // The length is measured on the content taken out of the quotes, and TextLiteral quotes the
    // shortened content again. Cutting the literal itself would lose its closing quote.
    if (!ReadQuoted(literal, i, u'\'', content) || content.size() <= count) return literal;
    return TextLiteral(Head(content, count), national);
}

// One term of a condition that finds a row: the column compared with a
// literal (empty: NULL). TEXT and NTEXT compare their first lobLength
// characters (NTEXT in an UPDATE: ntextLength).
std::u16string Term(const RowColumn& c, const std::u16string& literal, std::size_t textLength,
                    std::size_t ntextLength) {
    // An = comparison with NULL is not true in T-SQL even for a NULL column, so the row would not
    // be found without IS NULL.
    if (literal.empty()) return BracketName(c.name) + u" IS NULL";
    const std::u16string t = TypeOf(c);
    if (IsLargeText(t)) {
        // The same n limits both sides, the SUBSTRING of the column and the literal it is compared
        // with. They must stay equal for a long text to match.
        const std::size_t n = t == u"TEXT" ? textLength : ntextLength;
        return Format(u"SUBSTRING(%s,1,%d)", BracketName(c.name), n) +
               Format(u" = %s ", PrefixLiteral(literal, n));
    }
    return BracketName(c.name) + u" = " + literal;
}

// The joiner goes in only between terms, so a list that is still empty afterwards means that no
// term was added. Callers test for exactly that.
void Join(std::u16string& list, const std::u16string& joiner, const std::u16string& term) {
    if (!list.empty()) list += joiner;
    list += term;
}

// The columns a row is found by: the key's, or every comparable one.
std::vector<int> FindingColumns(const RowTable& table) {
    std::vector<int> out;
    // Key order is kept, and positions outside the table are dropped. If none is left, the
    // comparable columns take over, including identity and computed ones.
    for (int k : table.key)
        if (k >= 0 && static_cast<std::size_t>(k) < table.columns.size()) out.push_back(k);
    if (!out.empty()) return out;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (IsComparable(table.columns[i])) out.push_back(static_cast<int>(i));
    return out;
}

// Literals are indexed by column position, not by key order. The result is empty when there is no
// column to find a row by, and the callers report that as not identifiable.
std::u16string Condition(const RowTable& table, const std::vector<std::u16string>& literals, std::size_t textLength,
                         std::size_t ntextLength) {
    std::u16string where;
    for (int i : FindingColumns(table)) {
        // This conditional yields a temporary string, which the reference keeps alive until the
        // end of the loop pass. A position without a literal becomes an IS NULL term.
        const std::u16string& literal = static_cast<std::size_t>(i) < literals.size() ? literals[i] : std::u16string();
        Join(where, u" AND ", Term(table.columns[i], literal, textLength, ntextLength));
    }
    return where;
}

// Gives one entry per table column whatever the row's length, so positions line up with
// table.columns. Row versions keep an empty entry.
std::vector<std::u16string> Literals(const RowTable& table, const std::vector<CZVVariant>& row) {
    std::vector<std::u16string> out(table.columns.size());
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (!IsRowVersion(table.columns[i])) out[i] = LiteralOrEmpty(At(row, i), table.columns[i]);
    return out;
}

// Without a key, several rows may hold the values a row is found by; the
// statement then changes a row only when exactly one does.
std::u16string Guarded(const RowTable& table, const std::u16string& statement, const std::u16string& where) {
    if (!table.key.empty()) return statement + u" WHERE " + where + u";";
    // The subquery repeats the same condition on the same table, so it counts the very rows the
    // statement would hit. If two rows hold the values, the count is 2 and the outer condition
    // fails for both.
    return statement + u" WHERE " + where + u" AND (SELECT COUNT(*) FROM " + ThreePartName(table) + u" WHERE " +
           where + u") = 1;";
}

std::u16string SetTerm(const RowColumn& c, const std::u16string& literal) {
    // In a SET list "= NULL" is an assignment and is correct, unlike in the conditions that Term
    // writes.
    return literal.empty() ? BracketName(c.name) + u" = NULL " : BracketName(c.name) + u"=" + literal;
}

// A NULL identity value counts as not supplied, which leaves the numbering of that row to the
// server.
bool Supplies(const RowColumn& c, const CZVVariant* value) { return c.identity && value && !value->IsNull(); }

}  // namespace

std::u16string TwoPartName(const RowTable& table) { return BracketName(table.schema) + u"." + BracketName(table.name); }

std::u16string ThreePartName(const RowTable& table) { return BracketName(table.database) + u"." + TwoPartName(table); }

bool HoldsText(const CZVVariant& value) {
    return !value.IsNull() && value.GetType() == dtBinary && value.GetCharSet() == csUTF16;
}

bool IsRowVersion(const RowColumn& column) {
    const std::u16string t = TypeOf(column);
    return t == u"TIMESTAMP" || t == u"ROWVERSION";
}

bool IsWritable(const RowColumn& column) { return !column.computed && !IsRowVersion(column); }

bool IsComparable(const RowColumn& column) {
    const std::u16string t = TypeOf(column);
    // TEXT and NTEXT pass this test although = does not work on them, because Term compares them
    // through SUBSTRING.
    return !IsRowVersion(column) && t != u"IMAGE" && t != u"XML" && t != u"GEOMETRY" && t != u"GEOGRAPHY";
}

bool CutsText(const RowColumn& column) {
    const std::u16string t = TypeOf(column);
    // A MAX column has length -1 and so is never cut.
    return column.length > 0 && (t == u"CHAR" || t == u"VARCHAR" || t == u"NCHAR" || t == u"NVARCHAR");
}

// The values as read go into the WHERE list and the new ones into the SET list, so a changed key
// still finds the old row: id 1 edited to 2 gives SET [id]=2 WHERE [id] = 1.
UpdateText BuildUpdate(const RowTable& table, const std::vector<CZVVariant>& asRead,
                       const std::vector<CZVVariant>& values, UpdateLiterals* literals) {
    UpdateText out;
    const std::vector<std::u16string> before = Literals(table, asRead);
    const std::vector<std::u16string> after = Literals(table, values);
    std::u16string set;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const RowColumn& c = table.columns[i];
        // Unchanged columns are written too. Identity columns are left out because SQL Server
        // refuses to update them.
        if (IsWritable(c) && !c.identity) Join(set, u",", SetTerm(c, after[i]));
    }
    // SUBSTRING returns at most 8,000 characters of a TEXT and 4,000 of an NTEXT, so longer
    // prefixes could not match.
    const std::u16string where = Condition(table, before, 8000, 4000);
    // Both texts are built even when a list is empty and are then not valid SQL. The caller has to
    // check apply and identifiable before running either.
    out.apply = !set.empty();
    out.identifiable = !where.empty();
    out.text = Format(u"UPDATE %s SET %s WHERE %s;", ThreePartName(table), set, where);
    out.runText = Guarded(table, u"UPDATE " + ThreePartName(table) + u" SET " + set, where);
    if (literals) {
        literals->asRead = before;
        literals->newValue = after;
    }
    return out;
}

DeleteText BuildDelete(const RowTable& table, const std::vector<CZVVariant>& asRead) {
    DeleteText out;
    const std::u16string where = Condition(table, Literals(table, asRead), 8000, 4000);
    // When this is false, runText has an empty condition and must not be run.
    out.identifiable = !where.empty();
    out.runText = Guarded(table, u"DELETE FROM " + ThreePartName(table), where);
    return out;
}

std::u16string BuildParamInsert(const RowTable& table, const std::vector<int>& columns) {
    // T-SQL has no INSERT with an empty column list, so a row without supplied columns needs this
    // form.
    if (columns.empty()) return u"INSERT INTO " + TwoPartName(table) + u" DEFAULT VALUES";
    std::u16string names, markers;
    // Names and markers are added in step, so parameters must be bound in the order of columns.
    // The positions are not checked and must lie inside the table.
    for (int i : columns) {
        Join(names, u",", BracketName(table.columns[i].name));
        Join(markers, u",", u"?");
    }
    return Format(u"INSERT INTO %s (%s) VALUES (%s)", TwoPartName(table), names, markers);
}

std::u16string IdentityInsertOn(const RowTable& table) {
    return Format(u"SET IDENTITY_INSERT %s ON ", TwoPartName(table));
}

// SQL Server allows IDENTITY_INSERT to be on for only one table per session, so this has to follow
// the ON before another table can use it.
std::u16string IdentityInsertOff(const RowTable& table) {
    return Format(u"SET IDENTITY_INSERT %s OFF", TwoPartName(table));
}

std::u16string IdentityInsertOnText(const RowTable& table) {
    return Format(u"SET IDENTITY_INSERT %s ON ", ThreePartName(table));
}

// The result refers either to value or to scratch, so it must be used before scratch is filled
// again. The row and column of cut belong to the caller and are not touched.
const CZVVariant& WrittenValue(const CZVVariant& value, const RowColumn& column, CZVVariant& scratch, TextCut& cut) {
    cut.length = cut.cutTo = 0;
    if (value.IsNull()) return value;
    if (HoldsText(value)) {
        scratch = CZVVariant(CZVVariant(value).GetStringValue(), dtString);
        return scratch;
    }
    if (value.GetType() != dtString || !CutsText(column)) return value;
    const std::u16string text = CZVVariant(value).GetStringValue();
    // Length is counted in UTF-16 code units, so a surrogate pair counts as two.
    if (text.size() <= static_cast<std::size_t>(column.length)) return value;
    const std::u16string_view head = Head(text, static_cast<std::size_t>(column.length));
    scratch = CZVVariant(std::u16string(head), dtString);
    // A text of 25 units for an NVARCHAR of 20 reports length 25 and cutTo 20, or 19 when the cut
    // would have split a surrogate pair. A non-zero length tells the caller that a cut took place.
    cut.length = text.size();
    cut.cutTo = head.size();
    return scratch;
}

// Rows are taken greedily in their given order: identity values 5, NULL, NULL, 7 give three runs
// of 1, 2 and 1 rows. Each row must point to at least as many values as the table has columns.
std::vector<BulkRun> BulkRuns(const RowTable& table, const std::vector<const CZVVariant*>& rows,
                              const std::vector<bool>& supplied) {
    std::vector<BulkRun> out;
    const std::size_t n = table.columns.size();
    auto suppliesIdentity = [&](const CZVVariant* row) {
        for (std::size_t i = 0; i < n; ++i)
            if (Supplies(table.columns[i], &row[i])) return true;
        return false;
    };
    for (std::size_t r = 0; r < rows.size();) {
        BulkRun run;
        run.firstRow = r;
        run.identityInsert = suppliesIdentity(rows[r]);
        // An identity column is named only in runs that supply it. When supplied is not empty, a
        // column beyond its end counts as not supplied.
        for (std::size_t i = 0; i < n; ++i)
            if (IsWritable(table.columns[i]) && (!table.columns[i].identity || run.identityInsert) &&
                (supplied.empty() || (i < supplied.size() && supplied[i])))
                run.columns.push_back(static_cast<int>(i));
        // DEFAULT VALUES inserts exactly one row, so each such row becomes a run of its own, with
        // no identity value to write.
        if (run.columns.empty()) {
            run.identityInsert = false;
            run.rowCount = 1;
        } else {
            // The first test compares the run's first row with itself, so rowCount reaches at
            // least 1 and the outer loop always advances.
            while (r + run.rowCount < rows.size() && suppliesIdentity(rows[r + run.rowCount]) == run.identityInsert)
                ++run.rowCount;
        }
        r += run.rowCount;
        out.push_back(std::move(run));
    }
    return out;
}

std::vector<BulkText> BuildBulkInsert(const RowTable& table, const std::vector<const CZVVariant*>& rows,
                                      std::vector<TextCut>* cuts, const std::vector<bool>& supplied,
                                      std::size_t valuesUpTo) {
    std::vector<BulkText> out;
    CZVVariant scratch;
    for (const BulkRun& run : BulkRuns(table, rows, supplied)) {
        if (run.columns.empty()) {
            out.push_back({u"INSERT INTO " + TwoPartName(table) + u" DEFAULT VALUES", false, run.firstRow, 1});
            continue;
        }
        std::u16string names;
        // These names are in double quotes, which SQL Server reads as identifiers only while
        // QUOTED_IDENTIFIER is on.
        for (int i : run.columns) Join(names, u",", QuotedName(table.columns[i].name));
        BulkText statement{Format(u" INSERT INTO %s (%s) ", TwoPartName(table), names), run.identityInsert,
                           run.firstRow, run.rowCount};
        // A run has at least one row, so valuesUpTo 0 always selects the SELECT form. With
        // valuesUpTo 5000, a run of 1,200 rows still uses it because of the 1,000-row limit.
        const bool values = run.rowCount <= std::min(valuesUpTo, kMaxValuesRows);
        if (values) statement.text += u"VALUES ";
        for (std::size_t r = run.firstRow; r < run.firstRow + run.rowCount; ++r) {
            // Each later row closes the bracket of the row before it; the last bracket is closed
            // after the loop.
            if (values) statement.text += r == run.firstRow ? u"(" : u"),(";
            else statement.text += r == run.firstRow ? u"select " : u" union all select ";
            for (std::size_t k = 0; k < run.columns.size(); ++k) {
                const int i = run.columns[k];
                // r counts from the start of the batch, not of the run, so the reported cuts can
                // be matched with rows directly.
                TextCut cut{r, i};
                // v may refer to scratch, which the next column reuses, so it is formatted within
                // this same pass.
                const CZVVariant& v = WrittenValue(rows[r][i], table.columns[i], scratch, cut);
                if (cut.length && cuts) cuts->push_back(cut);
                if (k) statement.text += u",";
                statement.text += FormatSQLValue(v, table.columns[i].sqlType);
            }
            // Rows of a batch are alike in length: room for all of them at
            // once keeps building a statement linear in its rows.
            if (r == run.firstRow) statement.text.reserve(statement.text.size() * (run.rowCount + run.rowCount / 8) + 64);
        }
        if (values) statement.text += u")";
        out.push_back(std::move(statement));
    }
    return out;
}

std::u16string BuildInsertDiff(const RowTable& table, const std::vector<CZVVariant>& row, bool identityInserted) {
    std::u16string names, values;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const RowColumn& c = table.columns[i];
        if (!IsWritable(c) || (c.identity && !identityInserted)) continue;
        Join(names, u",", QuotedName(c.name));
        const std::u16string literal = LiteralOrEmpty(At(row, i), c);
        // LiteralOrEmpty turns NULL into an empty text, which would leave a gap in the VALUES
        // list, so the word is put back here.
        Join(values, u",", literal.empty() ? std::u16string(u"NULL") : literal);
    }
    const std::u16string insert = names.empty()
                                      ? u"INSERT INTO " + ThreePartName(table) + u" DEFAULT VALUES"
                                      : Format(u"INSERT INTO %s (%s) VALUES (%s)", ThreePartName(table), names, values);
    if (!identityInserted) return u" " + insert;
    // The ON, the INSERT and the OFF form one text, so the setting is switched back in the same
    // batch.
    return IdentityInsertOnText(table) + u" " + insert + Format(u" SET IDENTITY_INSERT %s OFF", ThreePartName(table));
}

std::u16string BuildDeleteDiff(const RowTable& table, const std::vector<CZVVariant>& row) {
    const bool keyed = !table.key.empty();
    std::u16string where;
    for (int i : FindingColumns(table)) {
        const RowColumn& c = table.columns[i];
        const CZVVariant* v = At(row, i);
        std::u16string literal = LiteralOrEmpty(v, c);
        // A null v gives an empty literal and ends in this branch, which is why the next one can
        // use v without a test.
        if (literal.empty()) {
            Join(where, u" AND ", BracketName(c.name) + u" IS NULL");
        } else if (!keyed && v->GetType() == dtString) {
            // LIKE compares the text itself once its wildcards are escaped:
            // 50% is written N'50[%]'.
            std::u16string text = CZVVariant(*v).GetStringValue();
            // The opening bracket must be escaped first, as the next two steps add brackets of
            // their own. a[b% becomes a[[]b% and then a[[]b[%]; in the other order the bracket of
            // [%] would be escaped again.
            text = ReplaceAll(std::move(text), u"[", u"[[]");
            text = ReplaceAll(std::move(text), u"%", u"[%]");
            text = ReplaceAll(std::move(text), u"_", u"[_]");
            Join(where, u" AND ", BracketName(c.name) + u" LIKE " + FormatSQLValue(CZVVariant(text, dtString), c.sqlType));
        } else {
            // Reached for key columns and for values that are not typed as text, where = compares
            // the literal as it stands.
            Join(where, u" AND ", BracketName(c.name) + u" = " + literal);
        }
    }
    return Format(u"DELETE FROM %s WHERE %s", ThreePartName(table), where);
}

std::u16string BuildUnUpdateDiff(const RowTable& table, const UpdateLiterals& literals) {
    std::u16string set;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const RowColumn& c = table.columns[i];
        if (!IsWritable(c) || c.identity) continue;
        // asRead is indexed by column position, so the literals must come from a BuildUpdate on
        // the same table description. A missing entry sets the column to NULL.
        Join(set, u",", SetTerm(c, i < literals.asRead.size() ? literals.asRead[i] : std::u16string()));
    }
    // The row now holds what the UPDATE wrote, so it is looked up by the new values: after id 1
    // was changed to 2, this gives SET [id]=1 WHERE [id] = 2.
    const std::u16string where = Condition(table, literals.newValue, 8000, 8000);
    return Format(u"UPDATE %s SET %s WHERE %s;", ThreePartName(table), set, where);
}

}  // namespace zv
