// Builds the Transact-SQL texts that update, delete and insert one table's rows.

#include "data/ZVRowStatements.h"

#include <algorithm>

#include "dialect/ZVSqlText.h"
#include "dialect/ZVSqlTypeFacts.h"
#include "frame/CZVVariant.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

// A value at a position of a row that may be shorter than the table.
const CZVVariant* At(const std::vector<CZVVariant>& row, std::size_t i) { return i < row.size() ? &row[i] : nullptr; }

// The first `count` code units of a text, never ending inside a surrogate pair.
std::u16string_view Head(std::u16string_view text, std::size_t count) {
    if (text.size() <= count) return text;
    // The size test above guarantees that text[count - 1] exists. With count 4 and a surrogate
    // pair at units 3 and 4, text[3] is the first half of the pair, so only 3 units are kept.
    if (count > 0 && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) --count;
    return text.substr(0, count);
}

// The joiner goes in only between terms, so a list that is still empty afterwards means that no
// term was added. Callers test for exactly that.
void Join(std::u16string& list, const std::u16string& joiner, const std::u16string& term) {
    if (!list.empty()) list += joiner;
    list += term;
}

bool HasKey(const RowTable& table) {
    for (int k : table.key)
        if (k < 0 || static_cast<std::size_t>(k) >= table.columns.size()) return false;
    return !table.key.empty();
}

// A number literal read as a float of the column's type: 0.1 alone is a
// DECIMAL that the server converts with its own rounding; 0.1E0 is the
// double nearest to 0.1, and CAST(0.1E0 AS REAL) the single a REAL holds.
std::u16string FloatLiteral(const RowColumn& c, const std::u16string& literal) {
    const SqlTypeFacts& facts = TypeFacts(c.sqlType);
    if (facts.group != SqlTypeGroup::kApproxNumber || !IsPlainNumber(literal)) return literal;
    std::u16string out = literal;
    if (out.find_first_of(u"eE") == std::u16string::npos) out += u"E0";
    return facts.single ? u"CAST(" + out + u" AS REAL)" : out;
}

// The key's own terms: what lets the server seek on the key's index.
std::u16string KeyTerm(const RowColumn& c, const std::u16string& literal) {
    if (literal.empty()) return BracketName(c.name) + u" IS NULL";
    return BracketName(c.name) + u" = " + FloatLiteral(c, literal);
}

std::vector<std::u16string> Literals(const RowTable& table, const std::vector<CZVVariant>& row) {
    std::vector<std::u16string> out(table.columns.size());
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (!IsRowVersion(table.columns[i])) out[i] = RowLiteral(At(row, i), table.columns[i]);
    return out;
}

// Without a key, several rows may hold the values a row is found by; the
// statement then changes a row only when exactly one does.
std::u16string Guarded(const RowTable& table, const std::u16string& statement, const std::u16string& where) {
    if (HasKey(table)) return statement + u" WHERE " + where + u";";
    return statement + u" WHERE " + where + u" AND (SELECT COUNT(*) FROM " + TargetName(table) + u" WHERE " +
           where + u") = 1;";
}

std::u16string SetTerm(const RowColumn& c, const std::u16string& literal) {
    return literal.empty() ? BracketName(c.name) + u" = NULL " : BracketName(c.name) + u"=" + FloatLiteral(c, literal);
}

// How a synchronisation text finds its row: by the key alone where the
// table has one (the other columns are what may differ on the other side),
// else by every comparable column, exactly.
std::u16string FindCondition(const RowTable& table, const std::vector<std::u16string>& literals) {
    if (!HasKey(table)) return RowCondition(table, literals);
    std::u16string where;
    for (int k : table.key) {
        const std::size_t i = static_cast<std::size_t>(k);
        Join(where, u" AND ", KeyTerm(table.columns[i], i < literals.size() ? literals[i] : std::u16string()));
    }
    return where;
}

// A NULL identity value counts as not supplied, which leaves the numbering of that row to the
// server.
bool Supplies(const RowColumn& c, const CZVVariant* value) { return c.identity && value && !value->IsNull(); }

}  // namespace

std::u16string TwoPartName(const RowTable& table) { return BracketName(table.schema) + u"." + BracketName(table.name); }

std::u16string ThreePartName(const RowTable& table) { return BracketName(table.database) + u"." + TwoPartName(table); }

std::u16string TargetName(const RowTable& table) {
    return table.database.empty() ? TwoPartName(table) : ThreePartName(table);
}

bool HoldsText(const CZVVariant& value) {
    return !value.IsNull() && value.GetType() == dtBinary && value.GetCharSet() == csUTF16;
}

bool IsRowVersion(const RowColumn& column) { return TypeFacts(column.sqlType).group == SqlTypeGroup::kRowVersion; }

bool IsWritable(const RowColumn& column) { return !column.computed && !IsRowVersion(column); }

bool IsComparable(const RowColumn& column) { return TypeFacts(column.sqlType).comparable; }

bool CutsText(const RowColumn& column) {
    const SqlTypeFacts& facts = TypeFacts(column.sqlType);
    return column.length > 0 && facts.group == SqlTypeGroup::kText && facts.comparable;
}

std::u16string RowLiteral(const CZVVariant* value, const RowColumn& c) {
    // An empty number is written NULL by FormatSQLValue and counts as NULL
    // here too, so that no term ever reads "[c] = NULL".
    if (value == nullptr || value->IsNull()) return std::u16string();
    std::u16string literal = HoldsText(*value) ? FormatSQLValue(CZVVariant(CZVVariant(*value).GetStringValue(), dtString), c.sqlType)
                                               : FormatSQLValue(*value, c.sqlType);
    if (literal == u"NULL") literal.clear();
    return literal;
}

std::u16string ExactTerm(const RowColumn& c, const std::u16string& literal) {
    const std::u16string name = BracketName(c.name);
    if (literal.empty()) return name + u" IS NULL";
    switch (TypeFacts(c.sqlType).group) {
    case SqlTypeGroup::kText:
        // "a" = "A" and "a" = "a " under the usual case-insensitive
        // collations: a binary collation and the length in bytes tell them
        // apart.
        return u"(" + name + u" COLLATE Latin1_General_BIN2 = " + literal + u" AND DATALENGTH(" + name +
               u") = DATALENGTH(" + literal + u"))";
    case SqlTypeGroup::kBinary:
        // 0x01 = 0x0100 holds: the server pads the shorter value with zeros.
        if (literal.size() >= 2 && literal[0] == u'0' && (literal[1] == u'x' || literal[1] == u'X'))
            return Format(u"(%s = %s AND DATALENGTH(%s) = %d)", name, literal, name,
                          static_cast<long long>((literal.size() - 2) / 2));
        return name + u" = " + literal;
    default: return name + u" = " + FloatLiteral(c, literal);
    }
}

std::u16string RowCondition(const RowTable& table, const std::vector<std::u16string>& literals) {
    auto literalAt = [&](std::size_t i) { return i < literals.size() ? literals[i] : std::u16string(); };
    std::u16string where;
    std::vector<bool> done(table.columns.size(), false);
    if (HasKey(table))
        for (int k : table.key) {
            const RowColumn& c = table.columns[static_cast<std::size_t>(k)];
            const std::u16string term = KeyTerm(c, literalAt(static_cast<std::size_t>(k)));
            Join(where, u" AND ", term);
            // A key term that is exact already is not said twice.
            done[static_cast<std::size_t>(k)] = term == ExactTerm(c, literalAt(static_cast<std::size_t>(k)));
        }
    // A computed column follows the columns it is computed from, and one
    // computed from the clock (getdate()) would never compare equal again.
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (!done[i] && !table.columns[i].computed && IsComparable(table.columns[i]))
            Join(where, u" AND ", ExactTerm(table.columns[i], literalAt(i)));
    return where;
}

UpdateText BuildUpdate(const RowTable& table, const std::vector<CZVVariant>& asRead,
                       const std::vector<CZVVariant>& values, UpdateLiterals* literals,
                       const std::vector<bool>& changed) {
    UpdateText out;
    const std::vector<std::u16string> before = Literals(table, asRead);
    const std::vector<std::u16string> after = Literals(table, values);
    std::u16string set;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const RowColumn& c = table.columns[i];
        const bool hostChanged = changed.empty() || (i < changed.size() && changed[i]);
        if (hostChanged && IsWritable(c) && !c.identity) Join(set, u",", SetTerm(c, after[i]));
    }
    const std::u16string where = RowCondition(table, before);
    out.apply = !set.empty();
    out.identifiable = !where.empty();
    // Nothing changed, nothing to say: "SET  WHERE" would be no statement.
    if (out.apply) out.text = Guarded(table, u"UPDATE " + TargetName(table) + u" SET " + set, where);
    if (literals) {
        literals->asRead = before;
        literals->newValue = after;
    }
    return out;
}

DeleteText BuildDelete(const RowTable& table, const std::vector<CZVVariant>& asRead) {
    DeleteText out;
    const std::u16string where = RowCondition(table, Literals(table, asRead));
    out.identifiable = !where.empty();
    out.runText = Guarded(table, u"DELETE FROM " + TargetName(table), where);
    return out;
}

std::u16string BuildTableSelect(const TableSelect& query) {
    std::u16string text = u"SELECT " + query.columns + u" FROM " + query.from;
    if (!query.where.empty()) text += u" WHERE " + query.where;
    for (std::size_t i = 0; i < query.order.size(); ++i)
        text += (i == 0 ? u" ORDER BY " : u", ") + BracketName(query.order[i].name) +
                (query.order[i].ascending ? u" ASC" : u" DESC");
    return text;
}

PageSelect BuildPageSelect(const PageQuery& query) {
    PageSelect out;
    std::u16string condition;
    const std::vector<PagePart>& order = query.order;
    const bool hasLast = !order.empty() && query.lastIsNull.size() == order.size();
    if (hasLast) {
        bool any = false;
        for (std::size_t i = 0; i < order.size(); ++i) {
            std::u16string term;
            std::vector<int> markers;
            bool possible = true;
            for (std::size_t j = 0; j <= i && possible; ++j) {
                const std::u16string column = BracketName(order[j].name);
                const bool null = query.lastIsNull[j];
                std::u16string piece;
                if (j < i) {
                    piece = null ? column + u" IS NULL" : column + u" = ?";
                } else if (null) {
                    // Descending, nothing but NULLs follows a NULL.
                    possible = order[j].ascending;
                    piece = column + u" IS NOT NULL";
                } else {
                    piece = order[j].ascending ? column + u" > ?" : u"(" + column + u" < ? OR " + column + u" IS NULL)";
                }
                if (!null) markers.push_back(static_cast<int>(j));
                Join(term, u" AND ", piece);
            }
            if (!possible) continue;
            condition += (any ? u" OR (" : u"(") + term + u")";
            any = true;
            out.parameters.insert(out.parameters.end(), markers.begin(), markers.end());
        }
        if (!any) {
            condition = u"1 = 0";
        } else if (order.size() > 1 && order.front().ascending && !query.lastIsNull.front()) {
            // The OR alone hides the range from the optimiser; the bound on
            // the first column said once more as a plain range lets the
            // server seek on the index instead of scanning from the start.
            condition = BracketName(order.front().name) + u" >= ? AND (" + condition + u")";
            out.parameters.insert(out.parameters.begin(), 0);
        } else {
            condition = u"(" + condition + u")";
        }
    }
    std::u16string orderList;
    for (const PagePart& part : order)
        Join(orderList, u", ", BracketName(part.name) + (part.ascending ? u"" : u" DESC"));
    std::u16string tail;
    if (!condition.empty() && query.where.empty()) tail = u" WHERE " + condition + u" ";
    else if (!condition.empty()) tail = u" WHERE " + query.where + u" AND " + condition + u" ";
    else if (!query.where.empty()) tail = u" WHERE " + query.where + u" ";
    tail = u" " + tail + u" ORDER BY " + orderList + u" ";
    out.text = Format(u"select top %d %s from %s %s", static_cast<long long>(query.pageSize), query.columns, query.from,
                      tail);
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
    return Format(u"SET IDENTITY_INSERT %s ON ", TargetName(table));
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
        const std::u16string literal = RowLiteral(At(row, i), c);
        Join(values, u",", literal.empty() ? std::u16string(u"NULL") : literal);
    }
    const std::u16string insert = names.empty()
                                      ? u"INSERT INTO " + TargetName(table) + u" DEFAULT VALUES"
                                      : Format(u"INSERT INTO %s (%s) VALUES (%s)", TargetName(table), names, values);
    if (!identityInserted) return u" " + insert;
    return IdentityInsertOnText(table) + u" " + insert + Format(u" SET IDENTITY_INSERT %s OFF", TargetName(table));
}

std::u16string BuildDeleteDiff(const RowTable& table, const std::vector<CZVVariant>& row) {
    return Format(u"DELETE FROM %s WHERE %s", TargetName(table), FindCondition(table, Literals(table, row)));
}

std::u16string BuildUnUpdateDiff(const RowTable& table, const UpdateLiterals& literals) {
    std::u16string set;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const RowColumn& c = table.columns[i];
        if (!IsWritable(c) || c.identity) continue;
        Join(set, u",", SetTerm(c, i < literals.asRead.size() ? literals.asRead[i] : std::u16string()));
    }
    return Format(u"UPDATE %s SET %s WHERE %s;", TargetName(table), set, FindCondition(table, literals.newValue));
}

}  // namespace zv
