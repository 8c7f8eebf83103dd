#pragma once

// Catalog facts of two databases compared by the server: columns with their
// types and collations, identity seed and step, computed columns, checks,
// defaults, indexes and constraints with their filters and columns, foreign
// keys, tables and views, sequences. A test that copies a structure checks
// every kind of fact against the source with ExpectSameFacts.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "support/ServerEnv.h"

namespace zvtest {

// The facts of one kind, as rows of one database's catalog (`db` is "[name]."
// or empty for the session's own). Names and texts are compared as bytes,
// so case and blanks count.
struct FactKind {
    const char* what;
    std::u16string (*sql)(const std::u16string& db, bool standIn, const std::u16string& schemas);
};

inline std::u16string Bin(const std::u16string& expression) { return u"CAST(" + expression + u" AS varbinary(max))"; }

// The tool's own tables (change tracking's history store, the copy's
// state), which a copy leaves out.
inline const std::u16string kNotToolTables = u" AND o.name NOT IN (N'history_store', N'zvmssql_state') ";

// Schema and table (or view) of an object id, for the schemas of the test
// (`schemas`: a list of text literals, "N'crm', N'sales'").
inline std::u16string Owner(const std::u16string& db, const std::u16string& objectId, const std::u16string& schemas) {
    return u" JOIN " + db + u"sys.objects AS o ON o.object_id = " + objectId + kNotToolTables + u"JOIN " + db +
           u"sys.schemas AS s ON s.schema_id = o.schema_id AND s.name IN (" + schemas + u") ";
}

inline const std::u16string kOwner = u"CAST(s.name AS varbinary(max)) AS schema_name, CAST(o.name AS varbinary(max)) AS object_name";

inline const FactKind kCatalogFacts[] = {
    {"columns", [](const std::u16string& db, bool, const std::u16string& schemas) {
         return u"SELECT " + kOwner + u", " + Bin(u"c.name") + u" AS column_name, c.column_id, ty.name AS type_name, "
                u"c.max_length, c.precision, c.scale, c.is_nullable, c.is_identity, c.is_computed, " +
                Bin(u"c.collation_name") + u" AS collation FROM " + db + u"sys.columns AS c" +
                Owner(db, u"c.object_id", schemas) + u"JOIN " + db + u"sys.types AS ty ON ty.user_type_id = c.user_type_id "
                u"WHERE o.type IN ('U', 'V')";
     }},
    {"identity seed and step", [](const std::u16string& db, bool, const std::u16string& schemas) {
         return u"SELECT " + kOwner + u", " + Bin(u"c.name") + u" AS column_name, CONVERT(bigint, c.seed_value) AS "
                u"seed, CONVERT(bigint, c.increment_value) AS step FROM " + db + u"sys.identity_columns AS c" +
                Owner(db, u"c.object_id", schemas);
     }},
    {"computed columns", [](const std::u16string& db, bool, const std::u16string& schemas) {
         return u"SELECT " + kOwner + u", " + Bin(u"c.name") + u" AS column_name, " + Bin(u"c.definition") +
                u" AS definition, c.is_persisted FROM " + db + u"sys.computed_columns AS c" + Owner(db, u"c.object_id", schemas);
     }},
    {"check constraints", [](const std::u16string& db, bool, const std::u16string& schemas) {
         return u"SELECT " + kOwner + u", " + Bin(u"k.name") + u" AS check_name, " + Bin(u"k.definition") +
                u" AS definition, k.is_disabled FROM " + db + u"sys.check_constraints AS k" +
                Owner(db, u"k.parent_object_id", schemas);
     }},
    {"defaults", [](const std::u16string& db, bool, const std::u16string& schemas) {
         return u"SELECT " + kOwner + u", " + Bin(u"c.name") + u" AS column_name, " + Bin(u"d.definition") +
                u" AS definition, CASE WHEN d.is_system_named = 0 THEN " + Bin(u"d.name") + u" END AS name FROM " + db + u"sys.default_constraints AS d JOIN " + db +
                u"sys.columns AS c ON c.object_id = d.parent_object_id AND c.column_id = d.parent_column_id" +
                Owner(db, u"d.parent_object_id", schemas);
     }},
    {"indexes and constraints", [](const std::u16string& db, bool standIn, const std::u16string& schemas) {
         // The stand-in gives plain indexes generated names of its own.
         const std::u16string name = standIn ? u"CASE WHEN i.is_primary_key = 1 OR i.is_unique_constraint = 1 THEN " +
                                                   Bin(u"i.name") + u" END"
                                             : Bin(u"i.name");
         return u"SELECT " + kOwner + u", " + name + u" AS index_name, i.type, i.is_unique, i.is_primary_key, "
                u"i.is_unique_constraint, i.has_filter, " + Bin(u"i.filter_definition") + u" AS filter FROM " + db +
                u"sys.indexes AS i" + Owner(db, u"i.object_id", schemas) + u"WHERE i.type > 0";
     }},
    {"index columns", [](const std::u16string& db, bool standIn, const std::u16string& schemas) {
         const std::u16string name = standIn ? u"CASE WHEN i.is_primary_key = 1 OR i.is_unique_constraint = 1 THEN " +
                                                   Bin(u"i.name") + u" END"
                                             : Bin(u"i.name");
         return u"SELECT " + kOwner + u", " + name + u" AS index_name, i.type, " + Bin(u"c.name") +
                u" AS column_name, ic.key_ordinal, ic.is_descending_key, ic.is_included_column FROM " + db +
                u"sys.index_columns AS ic JOIN " + db + u"sys.indexes AS i ON i.object_id = ic.object_id AND "
                u"i.index_id = ic.index_id JOIN " + db + u"sys.columns AS c ON c.object_id = ic.object_id AND "
                u"c.column_id = ic.column_id" + Owner(db, u"ic.object_id", schemas);
     }},
    {"foreign keys", [](const std::u16string& db, bool, const std::u16string& schemas) {
         return u"SELECT " + kOwner + u", " + Bin(u"k.name") + u" AS key_name, " + Bin(u"rs.name") +
                u" AS referenced_schema, " + Bin(u"r.name") + u" AS referenced_table, k.delete_referential_action, "
                u"k.update_referential_action, k.is_disabled FROM " + db + u"sys.foreign_keys AS k JOIN " + db +
                u"sys.objects AS r ON r.object_id = k.referenced_object_id JOIN " + db +
                u"sys.schemas AS rs ON rs.schema_id = r.schema_id" + Owner(db, u"k.parent_object_id", schemas);
     }},
    {"foreign key columns", [](const std::u16string& db, bool, const std::u16string& schemas) {
         return u"SELECT " + kOwner + u", " + Bin(u"k.name") + u" AS key_name, kc.constraint_column_id, " +
                Bin(u"pc.name") + u" AS column_name, " + Bin(u"rc.name") + u" AS referenced_column FROM " + db +
                u"sys.foreign_key_columns AS kc JOIN " + db +
                u"sys.foreign_keys AS k ON k.object_id = kc.constraint_object_id JOIN " + db +
                u"sys.columns AS pc ON pc.object_id = kc.parent_object_id AND pc.column_id = kc.parent_column_id JOIN " +
                db + u"sys.columns AS rc ON rc.object_id = kc.referenced_object_id AND rc.column_id = "
                u"kc.referenced_column_id" + Owner(db, u"kc.parent_object_id", schemas);
     }},
    {"tables and views", [](const std::u16string& db, bool, const std::u16string& schemas) {
         return u"SELECT " + kOwner + u", o.type FROM " + db + u"sys.objects AS o JOIN " + db +
                u"sys.schemas AS s ON s.schema_id = o.schema_id AND s.name IN (" + schemas + u")" + kNotToolTables + u"WHERE o.type IN "
                u"('U', 'V', 'SO')";
     }},
};

inline std::u16string SequenceFacts(const std::u16string& db) {
    return u"SELECT " + Bin(u"s.name") + u" AS schema_name, " + Bin(u"q.name") + u" AS sequence_name, "
           u"TYPE_NAME(q.user_type_id) AS type_name, CONVERT(bigint, q.start_value) AS start_value, CONVERT(bigint, "
           u"q.increment) AS step, CONVERT(bigint, q.minimum_value) AS minimum, CONVERT(bigint, q.maximum_value) AS "
           u"maximum, q.is_cycling FROM " + db + u"sys.sequences AS q JOIN " + db +
           u"sys.schemas AS s ON s.schema_id = q.schema_id";
}

// The rows of `sql`, one line each, for a failure message.
inline std::string Rows(CZVMSSQLAzureDatabaseConnection& c, const std::u16string& sql) {
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&c, sql, CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    std::string out;
    for (; !q.GetEOF(); q.MoveNext()) {
        for (int i = 0; i < q.GetFieldCount(); ++i) {
            CZVVariant* v = q.GetFieldValue(i);
            out += (i ? " | " : "") + (v == nullptr || v->IsNull() ? std::string("NULL") : zv::ToUtf8(v->GetStringValue()));
        }
        out += "\n";
    }
    return out;
}

// The server compares: the rows of one catalog that the other lacks, both
// ways, must be none. The stand-in reads the session's own catalog in set
// operations over another database's (EXCEPT of a table list and nothing
// gives nothing): there each database lists its facts in order, and the
// lists are compared.
inline void ExpectSameFacts(CZVMSSQLAzureDatabaseConnection& c, bool byRows, const std::string& what,
                     const std::function<std::u16string(const std::u16string&)>& facts, const ServerEnv& env,
                     const std::u16string& a, const std::u16string& b) {
    if (byRows) {
        auto listed = [&](const std::u16string& database) {
            auto settings = SettingsFor(env, zv::ToUtf8(database));
            CZVMSSQLAzureDatabaseConnection own;
            own.Create(&settings);
            std::vector<std::string> lines;
            std::stringstream rows(Rows(own, facts(u"")));
            for (std::string line; std::getline(rows, line);) lines.push_back(line);
            std::sort(lines.begin(), lines.end());
            std::string out;
            for (const std::string& line : lines) out += line + "\n";
            return out;
        };
        const std::string first = listed(a);
        EXPECT_FALSE(first.empty()) << what << ": nothing to compare";
        EXPECT_EQ(listed(b), first) << what;
        return;
    }
    const std::u16string fa = facts(zv::BracketName(a) + u"."), fb = facts(zv::BracketName(b) + u".");
    EXPECT_NE(Scalar(c, u"SELECT COUNT(*) FROM (" + fa + u") AS f"), u"0") << what << ": nothing to compare";
    for (const auto& [first, second] : {std::pair{fa, fb}, std::pair{fb, fa}}) {
        const std::u16string diff = first + u" EXCEPT " + second;
        EXPECT_EQ(Scalar(c, u"SELECT COUNT(*) FROM (" + diff + u") AS d"), u"0")
            << what << ", rows of one catalog the other lacks:\n" << Rows(c, diff);
    }
}

}  // namespace zvtest
