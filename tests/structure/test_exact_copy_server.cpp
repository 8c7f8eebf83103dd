// A database of two schemas through zvmssql schema and create (and the schema's script through zvmssql query), compared with its copies fact by fact on the server.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ToolFixture.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/ZVModule.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "support/ServerEnv.h"
#include "support/ToolRunner.h"

namespace {

using zvtest::ToolRun;
using ServerEnvRef = zvtest::ServerEnv;

// The source: every fact the copy must keep, in two schemas.
std::vector<std::u16string> SourceStatements(bool sequences) {
    // Three characters of prefix plus 120 give 123 of the 128 an SQL Server name may hold.
    // Prefixing even the short "Named_" would make 129, so a copy has to keep the name exactly as
    // it is.
    const std::u16string longKey = u"PK_" + std::u16string(120, u'k');
    std::vector<std::u16string> s = {
        u"CREATE SCHEMA crm",
        u"CREATE SCHEMA sales",
    };
    // The sequence has to exist before crm.Customers, whose column default calls NEXT VALUE FOR on
    // it. The same flag picks the plain column definition there when no sequence is made.
    if (sequences) s.push_back(u"CREATE SEQUENCE crm.CustomerNumbers AS int START WITH 1000 INCREMENT BY 10");
    // The key to the table itself can stand inline, but last_order_id gets its key later because
    // sales.Orders does not exist yet. The primary key is NONCLUSTERED on purpose: a table has
    // room for one clustered index, and the next statement takes it for name.
    s.push_back(
        u"CREATE TABLE crm.Customers (id INT IDENTITY(100,5) NOT NULL, code VARCHAR(20) COLLATE Latin1_General_CS_AS "
        u"NOT NULL, name NVARCHAR(80) NOT NULL CONSTRAINT DF_Customers_Name DEFAULT N'none yet', score INT NULL, twice AS (score * 2) PERSISTED, "
        u"plus_one AS (score + 1), manager_id INT NULL, last_order_id BIGINT NULL, joined DATETIME2(0) NULL, "
        u"at_time TIME(3) NULL, offset_at DATETIMEOFFSET(4) NULL, " +
        std::u16string(sequences ? u"number INT NULL DEFAULT (NEXT VALUE FOR crm.CustomerNumbers), "
                                 : u"number INT NULL, ") +
        u"CONSTRAINT PK_Customers PRIMARY KEY NONCLUSTERED (id), CONSTRAINT UQ_Customers_Code UNIQUE (code), "
        u"CONSTRAINT CK_Customers_Score CHECK (score >= 0), CONSTRAINT FK_Customers_Manager FOREIGN KEY "
        u"(manager_id) REFERENCES crm.Customers (id))");
    // The clustered index sits apart from the primary key here. A copy that fell back on SQL
    // Server's default of a clustered primary key would collide with this index.
    s.push_back(u"CREATE CLUSTERED INDEX IX_Customers_Name ON crm.Customers (name)");
    // Seed and step are both negative, so the ids run -10, -12, -14. The two defaults carry no
    // name, so the server generates one per database; the "defaults" facts therefore compare their
    // text and not their names.
    s.push_back(
        u"CREATE TABLE sales.Orders (id BIGINT IDENTITY(-10,-2) NOT NULL CONSTRAINT PK_Orders PRIMARY KEY CLUSTERED, "
        u"customer_id INT NOT NULL, ref VARCHAR(30) NULL, note NVARCHAR(200) NULL, total DECIMAL(12,2) NOT NULL "
        u"DEFAULT 0, placed DATETIME NOT NULL DEFAULT getdate(), CONSTRAINT FK_Orders_Customers FOREIGN KEY "
        u"(customer_id) REFERENCES crm.Customers (id) ON DELETE CASCADE)");
    // One index covers three facts at once: uniqueness, an included column that is not part of the
    // key, and a filter. The insert of repeated NULL references at the end of the test depends on
    // the filter.
    s.push_back(u"CREATE UNIQUE INDEX UX_Orders_Ref ON sales.Orders (ref) INCLUDE (note) WHERE ref IS NOT NULL");
    // Customers and Orders refer to each other.
    s.push_back(u"ALTER TABLE crm.Customers ADD CONSTRAINT FK_Customers_LastOrder FOREIGN KEY (last_order_id) "
                u"REFERENCES sales.Orders (id)");
    s.push_back(
        u"CREATE TABLE sales.OrderLines (order_id BIGINT NOT NULL, line_no INT NOT NULL, qty SMALLINT NOT NULL "
        u"CONSTRAINT CK_OrderLines_Qty CHECK (qty > 0), customer_id INT NULL, CONSTRAINT PK_OrderLines PRIMARY KEY "
        u"(order_id, line_no DESC), CONSTRAINT FK_OrderLines_Orders FOREIGN KEY (order_id) REFERENCES sales.Orders "
        u"(id) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT FK_OrderLines_Customers FOREIGN KEY (customer_id) "
        u"REFERENCES crm.Customers (id) ON DELETE SET NULL)");
    // NOCHECK leaves the constraint in place but switched off. The facts read this state as
    // is_disabled, so a copy that creates the constraint and forgets to disable it differs by one
    // row.
    s.push_back(u"ALTER TABLE sales.OrderLines NOCHECK CONSTRAINT FK_OrderLines_Customers");
    s.push_back(u"ALTER TABLE sales.OrderLines NOCHECK CONSTRAINT CK_OrderLines_Qty");
    // One column per type, with lengths, precisions and scales where the type takes them. The
    // "columns" facts compare type_name together with max_length, precision and scale, so
    // VARCHAR(40) and VARCHAR(MAX) count as different columns.
    s.push_back(
        u"CREATE TABLE sales.AllTypes (id INT NOT NULL CONSTRAINT PK_AllTypes PRIMARY KEY, c_bigint BIGINT NULL, "
        u"c_bit BIT NULL, c_dec DECIMAL(18,4) NULL, c_num NUMERIC(9,0) NULL, c_float FLOAT NULL, c_real REAL NULL, "
        u"c_money MONEY NULL, c_smallmoney SMALLMONEY NULL, c_tiny TINYINT NULL, c_small SMALLINT NULL, "
        u"c_char CHAR(5) NULL, c_nchar NCHAR(7) NULL, c_vc VARCHAR(MAX) NULL, c_nvc NVARCHAR(MAX) NULL, c_vc40 "
        u"VARCHAR(40) NULL, c_vb VARBINARY(MAX) NULL, c_bin BINARY(4) NULL, c_vb16 VARBINARY(16) NULL, c_date DATE "
        u"NULL, c_dt DATETIME NULL, c_sdt SMALLDATETIME NULL, c_guid UNIQUEIDENTIFIER NOT NULL DEFAULT newid())");
    // A key name near SQL Server's limit: a table prefix would pass it.
    s.push_back(u"CREATE TABLE sales.Named (id INT NOT NULL, CONSTRAINT " + zv::BracketName(longKey) +
                u" PRIMARY KEY (id))");
    // A view on a view: BigCustomers sorts before the view it selects from.
    s.push_back(u"CREATE VIEW sales.OrderTotals AS SELECT customer_id, SUM(total) AS total FROM sales.Orders GROUP BY "
                u"customer_id");
    // CREATE VIEW resolves the names it selects from, so this statement fails unless
    // sales.OrderTotals already exists. A script that lists views by name would put this one first
    // and break.
    s.push_back(u"CREATE VIEW sales.BigCustomers AS SELECT customer_id FROM sales.OrderTotals WHERE total > 100");
    s.push_back(u"CREATE VIEW crm.CustomerNames AS SELECT id, name FROM crm.Customers");
    // The test counts on these totals: five tables, three views, five foreign keys and two check
    // constraints. Adding or removing one here means changing the expected numbers and the "wrote
    // 5 tables and 3 views" text too.
    return s;
}

// The facts of one kind, as rows of one database's catalog (`db` is "[name]."
// or empty for the session's own). Names and texts are compared as bytes,
// so case and blanks count.
struct FactKind {
    // Goes into the failure message behind "create: " or "script: ", so a mismatch names both the
    // route and the kind of fact.
    const char* what;
    // A plain function pointer, so the lambdas in kFacts cannot capture anything; what they need
    // to know about the server comes in as standIn. `db` already ends in a dot and is put straight
    // before "sys.".
    std::u16string (*sql)(const std::u16string& db, bool standIn);
};

// Bytes leave no room for a collation to call two names equal: N'A' is 0x4100 and N'a' is 0x6100,
// while a case-insensitive comparison would see one name. A NULL stays NULL through the cast.
std::u16string Bin(const std::u16string& expression) { return u"CAST(" + expression + u" AS varbinary(max))"; }

// Schema and table (or view) of an object id, for the schemas of the test.
std::u16string Owner(const std::u16string& db, const std::u16string& objectId) {
    // Brings in the aliases o and s, which kOwner reads, so a query that uses this must not give
    // those names to anything else. The text starts and ends with a blank, so it can follow an
    // alias directly and be followed by WHERE or JOIN. The inner join on schema name also drops
    // objects of other schemas.
    return u" JOIN " + db + u"sys.objects AS o ON o.object_id = " + objectId + u" JOIN " + db +
           u"sys.schemas AS s ON s.schema_id = o.schema_id AND s.name IN (N'crm', N'sales') ";
}

// Object ids are handed out per database and would differ between source and copy, so each row is
// identified by schema and object name instead.
const std::u16string kOwner = u"CAST(s.name AS varbinary(max)) AS schema_name, CAST(o.name AS varbinary(max)) AS object_name";

// Each query is used as a derived table inside SELECT COUNT(*) FROM (...), which needs a name for
// every column and allows no ORDER BY. Keep both in mind when adding a kind: name each expression
// with AS and leave sorting to the comparison.
const FactKind kFacts[] = {
    {"columns", [](const std::u16string& db, bool) {
         // column_id is part of the row, so the same columns in another order count as a
         // difference. Views are included as well, which checks the types their columns end up
         // with.
         return u"SELECT " + kOwner + u", " + Bin(u"c.name") + u" AS column_name, c.column_id, ty.name AS type_name, "
                u"c.max_length, c.precision, c.scale, c.is_nullable, c.is_identity, c.is_computed, " +
                Bin(u"c.collation_name") + u" AS collation FROM " + db + u"sys.columns AS c" +
                Owner(db, u"c.object_id") + u"JOIN " + db + u"sys.types AS ty ON ty.user_type_id = c.user_type_id "
                u"WHERE o.type IN ('U', 'V')";
     }},
    {"identity seed and step", [](const std::u16string& db, bool) {
         // The catalog keeps seed and step as sql_variant, in the type of the column. Converting
         // both to bigint gives INT and BIGINT identities one comparable form.
         return u"SELECT " + kOwner + u", " + Bin(u"c.name") + u" AS column_name, CONVERT(bigint, c.seed_value) AS "
                u"seed, CONVERT(bigint, c.increment_value) AS step FROM " + db + u"sys.identity_columns AS c" +
                Owner(db, u"c.object_id");
     }},
    {"computed columns", [](const std::u16string& db, bool) {
         return u"SELECT " + kOwner + u", " + Bin(u"c.name") + u" AS column_name, " + Bin(u"c.definition") +
                u" AS definition, c.is_persisted FROM " + db + u"sys.computed_columns AS c" + Owner(db, u"c.object_id");
     }},
    {"check constraints", [](const std::u16string& db, bool) {
         return u"SELECT " + kOwner + u", " + Bin(u"k.name") + u" AS check_name, " + Bin(u"k.definition") +
                u" AS definition, k.is_disabled FROM " + db + u"sys.check_constraints AS k" +
                Owner(db, u"k.parent_object_id");
     }},
    {"defaults", [](const std::u16string& db, bool) {
         // A default the server named itself has a generated suffix that differs in each database,
         // so its name is turned into NULL. A name that was given, such as DF_Customers_Name, is
         // compared like any other fact.
         return u"SELECT " + kOwner + u", " + Bin(u"c.name") + u" AS column_name, " + Bin(u"d.definition") +
                u" AS definition, CASE WHEN d.is_system_named = 0 THEN " + Bin(u"d.name") + u" END AS name FROM " + db + u"sys.default_constraints AS d JOIN " + db +
                u"sys.columns AS c ON c.object_id = d.parent_object_id AND c.column_id = d.parent_column_id" +
                Owner(db, u"d.parent_object_id");
     }},
    {"indexes and constraints", [](const std::u16string& db, bool standIn) {
         // The stand-in gives plain indexes generated names of its own.
         const std::u16string name = standIn ? u"CASE WHEN i.is_primary_key = 1 OR i.is_unique_constraint = 1 THEN " +
                                                   Bin(u"i.name") + u" END"
                                             : Bin(u"i.name");
         // Type 0 is the heap entry that a table without a clustered index has in sys.indexes. It
         // is no index and has no name, so it is left out.
         return u"SELECT " + kOwner + u", " + name + u" AS index_name, i.type, i.is_unique, i.is_primary_key, "
                u"i.is_unique_constraint, i.has_filter, " + Bin(u"i.filter_definition") + u" AS filter FROM " + db +
                u"sys.indexes AS i" + Owner(db, u"i.object_id") + u"WHERE i.type > 0";
     }},
    {"index columns", [](const std::u16string& db, bool standIn) {
         const std::u16string name = standIn ? u"CASE WHEN i.is_primary_key = 1 OR i.is_unique_constraint = 1 THEN " +
                                                   Bin(u"i.name") + u" END"
                                             : Bin(u"i.name");
         // For UX_Orders_Ref this gives ref with key_ordinal 1 and note with key_ordinal 0 and
         // is_included_column 1. The descending flag catches a primary key on sales.OrderLines
         // that lost the DESC of line_no. The index_id is not selected, so the order in which
         // indexes were created does not count.
         return u"SELECT " + kOwner + u", " + name + u" AS index_name, i.type, " + Bin(u"c.name") +
                u" AS column_name, ic.key_ordinal, ic.is_descending_key, ic.is_included_column FROM " + db +
                u"sys.index_columns AS ic JOIN " + db + u"sys.indexes AS i ON i.object_id = ic.object_id AND "
                u"i.index_id = ic.index_id JOIN " + db + u"sys.columns AS c ON c.object_id = ic.object_id AND "
                u"c.column_id = ic.column_id" + Owner(db, u"ic.object_id");
     }},
    {"foreign keys", [](const std::u16string& db, bool) {
         // Owner supplies the table that holds the key as o and s, while r and rs are the table it
         // points to. Both schemas are needed because keys here cross from crm to sales and back.
         return u"SELECT " + kOwner + u", " + Bin(u"k.name") + u" AS key_name, " + Bin(u"rs.name") +
                u" AS referenced_schema, " + Bin(u"r.name") + u" AS referenced_table, k.delete_referential_action, "
                u"k.update_referential_action, k.is_disabled FROM " + db + u"sys.foreign_keys AS k JOIN " + db +
                u"sys.objects AS r ON r.object_id = k.referenced_object_id JOIN " + db +
                u"sys.schemas AS rs ON rs.schema_id = r.schema_id" + Owner(db, u"k.parent_object_id");
     }},
    {"foreign key columns", [](const std::u16string& db, bool) {
         // constraint_column_id keeps the position of each column pair, so a key over several
         // columns with its pairs swapped would show up as different.
         return u"SELECT " + kOwner + u", " + Bin(u"k.name") + u" AS key_name, kc.constraint_column_id, " +
                Bin(u"pc.name") + u" AS column_name, " + Bin(u"rc.name") + u" AS referenced_column FROM " + db +
                u"sys.foreign_key_columns AS kc JOIN " + db +
                u"sys.foreign_keys AS k ON k.object_id = kc.constraint_object_id JOIN " + db +
                u"sys.columns AS pc ON pc.object_id = kc.parent_object_id AND pc.column_id = kc.parent_column_id JOIN " +
                db + u"sys.columns AS rc ON rc.object_id = kc.referenced_object_id AND rc.column_id = "
                u"kc.referenced_column_id" + Owner(db, u"kc.parent_object_id");
     }},
    {"tables and views", [](const std::u16string& db, bool) {
         // The join is written out because sys.objects is itself the list here and there is no
         // other object id for Owner to join on. 'SO' adds the sequences, so a sequence missing
         // from the copy shows here too.
         return u"SELECT " + kOwner + u", o.type FROM " + db + u"sys.objects AS o JOIN " + db +
                u"sys.schemas AS s ON s.schema_id = o.schema_id AND s.name IN (N'crm', N'sales') WHERE o.type IN "
                u"('U', 'V', 'SO')";
     }},
};

std::u16string SequenceFacts(const std::u16string& db) {
    // The signature has no standIn argument, so the function can be handed to ExpectSameFacts as
    // it is, without the wrapper the entries of kFacts need. The start, step and limits are
    // converted to bigint because the catalog stores them as sql_variant.
    return u"SELECT " + Bin(u"s.name") + u" AS schema_name, " + Bin(u"q.name") + u" AS sequence_name, "
           u"TYPE_NAME(q.user_type_id) AS type_name, CONVERT(bigint, q.start_value) AS start_value, CONVERT(bigint, "
           u"q.increment) AS step, CONVERT(bigint, q.minimum_value) AS minimum, CONVERT(bigint, q.maximum_value) AS "
           u"maximum, q.is_cycling FROM " + db + u"sys.sequences AS q JOIN " + db +
           u"sys.schemas AS s ON s.schema_id = q.schema_id";
}

// The rows of `sql`, one line each, for a failure message.
std::string Rows(CZVMSSQLAzureDatabaseConnection& c, const std::u16string& sql) {
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&c, sql, CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    std::string out;
    // Fields are joined with " | " and each row ends in a line break, so a seed row reads "crm |
    // Customers | 100 | 5". A query without rows gives an empty string, which the callers use to
    // notice that nothing was found.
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
void ExpectSameFacts(CZVMSSQLAzureDatabaseConnection& c, bool byRows, const std::string& what,
                     const std::function<std::u16string(const std::u16string&)>& facts, const ServerEnvRef& env,
                     const std::u16string& a, const std::u16string& b) {
    if (byRows) {
        // Opens a session in the database itself and asks for the facts with an empty prefix, so
        // the catalog views are those of that session.
        auto listed = [&](const std::u16string& database) {
            auto settings = zvtest::SettingsFor(env, zv::ToUtf8(database));
            CZVMSSQLAzureDatabaseConnection own;
            own.Create(&settings);
            std::vector<std::string> lines;
            std::stringstream rows(Rows(own, facts(u"")));
            for (std::string line; std::getline(rows, line);) lines.push_back(line);
            // The fact queries have no ORDER BY, and two databases may return the same rows in
            // different order. Sorting the lines makes the two texts comparable.
            std::sort(lines.begin(), lines.end());
            std::string out;
            for (const std::string& line : lines) out += line + "\n";
            return out;
        };
        const std::string first = listed(a);
        // Two empty lists are equal, so a query that finds nothing would pass unnoticed. Only the
        // source needs this check, since a copy with no rows then fails the comparison below.
        EXPECT_FALSE(first.empty()) << what << ": nothing to compare";
        EXPECT_EQ(listed(b), first) << what;
        return;
    }
    // The prefix becomes "[name].", which lets the one admin connection read both catalogs in a
    // single statement.
    const std::u16string fa = facts(zv::BracketName(a) + u"."), fb = facts(zv::BracketName(b) + u".");
    EXPECT_NE(zvtest::Scalar(c, u"SELECT COUNT(*) FROM (" + fa + u") AS f"), u"0") << what << ": nothing to compare";
    // One direction is not enough. If the copy had one index too many, source EXCEPT copy would
    // still be empty and only copy EXCEPT source would return the row. EXCEPT treats two NULLs as
    // equal, so columns such as an absent collation or filter cause no false difference, but it
    // also removes duplicate rows.
    for (const auto& [first, second] : {std::pair{fa, fb}, std::pair{fb, fa}}) {
        const std::u16string diff = first + u" EXCEPT " + second;
        EXPECT_EQ(zvtest::Scalar(c, u"SELECT COUNT(*) FROM (" + diff + u") AS d"), u"0")
            << what << ", rows of one catalog the other lacks:\n" << Rows(c, diff);
    }
}

// The databases of the test are dropped however it ends.
class ExactCopyServer : public structure_test::ToolTest {
protected:
    void TearDown() override {
        // The pointer is still empty when the test ends before it connects, for example when there
        // is no server; then no database was made either.
        if (admin) {
            for (const std::u16string& database : databases) {
                // Each drop has its own try, so one that fails is reported and the remaining
                // databases are still dropped. The DB_ID test covers names that were never
                // created, such as the copy when the schema command fails first.
                try {
                    zvtest::DropWhileInUse([&] {
                        admin->RunSQL(u"IF DB_ID(" + zv::TextLiteral(database, true) + u") IS NOT NULL DROP DATABASE " +
                                      zv::BracketName(database));
                    });
                } catch (...) {
                    ADD_FAILURE() << "could not drop " << zv::ToUtf8(database);
                }
            }
        }
        admin.reset();
        ToolTest::TearDown();
    }
    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> admin;
    std::vector<std::u16string> databases;
};

TEST_F(ExactCopyServer, SchemaThenCreateKeepsEveryCatalogFactServer) {
    ZV_REQUIRE_SERVER(env);
    admin = zvtest::Connect(env);
    const bool standIn = zvtest::IsStandIn(*admin);
    const std::u16string source = zvtest::UniqueName(u"zvexacta");
    const std::u16string copy = zvtest::UniqueName(u"zvexactb");
    const std::u16string replay = zvtest::UniqueName(u"zvexactc");
    // Filled in before the first CREATE DATABASE, so TearDown knows all three names even when a
    // later step throws or an ASSERT ends the test.
    databases = {source, copy, replay};
    admin->RunSQL(u"CREATE DATABASE " + zv::BracketName(source));
    // The replay database must exist because the script run by query creates the structure only.
    // The copy is deliberately not created here: making it is the job of --create-database.
    admin->RunSQL(u"CREATE DATABASE " + zv::BracketName(replay));
    {
        auto settings = zvtest::SettingsFor(env, zv::ToUtf8(source));
        CZVMSSQLAzureDatabaseConnection c;
        c.Create(&settings);
        // The stand-in has no sys.sequences and gives a sequence default
        // in its engine's own syntax.
        const bool sequences = !zvtest::StandInLacks(*admin, "sequences (no sys.sequences; NEXT VALUE FOR defaults "
                                                             "come back in the engine's syntax)");
        // The statements name schemas but no database, so they have to run on a connection opened
        // in the source. That connection closes at the end of this block, before the tool reads
        // the structure.
        for (const std::u16string& statement : SourceStatements(sequences)) c.RunSQL(statement);
    }

    const std::string server = zvtest::ToolEnvironment(env);
    const std::string file = folder + "/exact.json";
    const std::string script = folder + "/exact.sql";
    const ToolRun read = Tool(server, "schema --database " + zv::ToUtf8(source) + " --out '" + file + "'");
    // ASSERT and not EXPECT: create reads the file written here, so going on after a failure would
    // only add misleading errors.
    ASSERT_EQ(read.rc, 0) << read.out;
    EXPECT_NE(read.out.find("wrote 5 tables and 3 views"), std::string::npos) << read.out;
    const ToolRun written = Tool(server, "schema --database " + zv::ToUtf8(source) + " --script '" + script + "'");
    ASSERT_EQ(written.rc, 0) << written.out;
    std::string scriptText;
    {
        std::ifstream in(script);
        std::stringstream text;
        text << in.rdbuf();
        scriptText = text.str();
    }
    // The copy's database does not exist yet: create makes it.
    const ToolRun created = Tool(server, "create '" + file + "' --database " + zv::ToUtf8(copy) + " --create-database");
    ASSERT_EQ(created.rc, 0) << created.out << "\nthe same structure as a script:\n" << scriptText;
    EXPECT_NE(created.out.find("created database"), std::string::npos) << created.out;
    // (The stand-in lower-cases view names in its catalog.)
    const std::u16string createdOut = zv::ToLower(zv::FromUtf8(created.out));
    EXPECT_NE(createdOut.find(u"view [sales].[ordertotals]"), std::u16string::npos) << created.out;
    // A missing view would make find return npos, the largest value, so the check above makes sure
    // OrderTotals was reported before its position is compared. It has to come before
    // BigCustomers, which selects from it.
    EXPECT_LT(createdOut.find(u"view [sales].[ordertotals]"), createdOut.find(u"view [sales].[bigcustomers]"))
        << created.out;
    const ToolRun replayed = Tool(server, "query --database " + zv::ToUtf8(replay) + " -i '" + script + "'");
    EXPECT_EQ(replayed.rc, 0) << replayed.out;
    // CREATE SCHEMA and CREATE VIEW must each be the first statement of a batch, so the script
    // only works as a whole when GO separates the batches.
    EXPECT_NE(scriptText.find("\nGO\n"), std::string::npos);
    EXPECT_NE(zv::ToLower(zv::FromUtf8(scriptText)).find(u"alter table [crm].[customers] add constraint [fk_customers_manager]"),
              std::u16string::npos)
        << "the self reference goes after the tables";

    const bool byRows = zvtest::StandInLacks(
        *admin, "set operations over another database's catalog read the session's own: each database lists its "
                "facts and the lists are compared");
    for (const std::u16string& target : {copy, replay}) {
        const std::string label = target == copy ? "create: " : "script: ";
        for (const FactKind& kind : kFacts) {
            // The lambda fixes standIn for this kind and leaves the database prefix open, since
            // ExpectSameFacts builds the text once for the source and once for the target.
            ExpectSameFacts(*admin, byRows, label + kind.what,
                            [&](const std::u16string& db) { return kind.sql(db, standIn); }, env, source, target);
        }
        if (!standIn) {
            ExpectSameFacts(*admin, byRows, label + "sequences", SequenceFacts, env, source, target);
        }
    }
    // The catalog shows what the source had, not only what both lack.
    EXPECT_EQ(zvtest::Scalar(*admin, u"SELECT COUNT(*) FROM " + zv::BracketName(copy) +
                                         u".sys.foreign_keys"),
              u"5");
    EXPECT_EQ(zvtest::Scalar(*admin, u"SELECT COUNT(*) FROM " + zv::BracketName(copy) + u".sys.check_constraints"),
              u"2");
    if (!zvtest::StandInLacks(*admin, "sys.identity_columns gives no seed and step outside dbo (and IDENT_SEED "
                                      "takes no other database's names): the seeds are compared table by table")) {
        // Two tables have an identity, but only sales.Orders has seed -10 and step -2;
        // crm.Customers has 100 and 5.
        EXPECT_EQ(zvtest::Scalar(*admin, u"SELECT COUNT(*) FROM " + zv::BracketName(copy) +
                                             u".sys.identity_columns WHERE CONVERT(bigint, seed_value) = -10 AND "
                                             u"CONVERT(bigint, increment_value) = -2"),
                  u"1");
    }
    {
        // IDENT_SEED and IDENT_INCR look a table up in the session's own database, so this text
        // runs on a separate connection for each one. QUOTENAME keeps schema and table apart as
        // [crm].[Customers], and the ORDER BY lets the results be compared as plain text.
        const std::u16string seeds =
            u"SELECT s.name, t.name, CONVERT(bigint, IDENT_SEED(QUOTENAME(s.name) + N'.' + QUOTENAME(t.name))), "
            u"CONVERT(bigint, IDENT_INCR(QUOTENAME(s.name) + N'.' + QUOTENAME(t.name))) FROM sys.tables AS t JOIN "
            u"sys.schemas AS s ON s.schema_id = t.schema_id WHERE t.object_id IN (SELECT object_id FROM sys.identity_columns) "
            u"ORDER BY s.name, t.name";
        std::vector<std::string> perDatabase;
        for (const std::u16string& database : {source, copy, replay}) {
            auto settings = zvtest::SettingsFor(env, zv::ToUtf8(database));
            CZVMSSQLAzureDatabaseConnection c;
            c.Create(&settings);
            perDatabase.push_back(Rows(c, seeds));
        }
        // The list follows the order source, copy, replay. The source is checked for its known
        // values first, so that three equally wrong answers cannot pass.
        EXPECT_NE(perDatabase[0].find("100 | 5"), std::string::npos) << perDatabase[0];
        EXPECT_NE(perDatabase[0].find("-10 | -2"), std::string::npos) << perDatabase[0];
        EXPECT_EQ(perDatabase[1], perDatabase[0]) << "create";
        EXPECT_EQ(perDatabase[2], perDatabase[0]) << "script";
    }

    // The copy behaves as the source: the case-sensitive key keeps 'A' and
    // 'a' apart, the identity starts at 100 and steps by 5, the filtered
    // unique index lets NULL references repeat.
    auto settings = zvtest::SettingsFor(env, zv::ToUtf8(copy));
    CZVMSSQLAzureDatabaseConnection target;
    target.Create(&settings);
    // Under a case-insensitive collation, UQ_Customers_Code would reject the second row. The rows
    // take ids 100 and 105, which the orders below refer to.
    target.RunSQL(u"INSERT INTO crm.Customers (code, name, score) VALUES ('A', N'upper', 1), ('a', N'lower', 2)");
    EXPECT_EQ(zvtest::Scalar(target, u"SELECT MIN(id) FROM crm.Customers"), u"100");
    EXPECT_EQ(zvtest::Scalar(target, u"SELECT MAX(id) FROM crm.Customers"), u"105");
    // The computed column works in the copy: score 2 for 'a' gives 2 * 2 = 4. The COLLATE keeps
    // the search from matching 'A' as well.
    EXPECT_EQ(zvtest::Scalar(target, u"SELECT twice FROM crm.Customers WHERE code = 'a' COLLATE Latin1_General_CS_AS"),
              u"4");
    if (!zvtest::StandInLacks(*admin, "index filters are not reported, so the copy's unique index has no filter")) {
        // SQL Server counts two NULLs as duplicates in a unique index without a filter, so 'R0' is
        // used where the filter is missing. Either branch inserts one row, which keeps the count
        // and the ids below the same.
        target.RunSQL(u"INSERT INTO sales.Orders (customer_id, ref) VALUES (100, NULL)");
    } else {
        target.RunSQL(u"INSERT INTO sales.Orders (customer_id, ref) VALUES (100, 'R0')");
    }
    target.RunSQL(u"INSERT INTO sales.Orders (customer_id, ref) VALUES (100, NULL), (105, 'R1')");
    EXPECT_EQ(zvtest::Scalar(target, u"SELECT COUNT(*) FROM sales.Orders"), u"3");
    // Three orders were inserted in all, so the ids are -10, -12 and -14, and the smallest is the
    // last one given out.
    EXPECT_EQ(zvtest::Scalar(target, u"SELECT MIN(id) FROM sales.Orders"), u"-14");
    EXPECT_EQ(zvtest::Scalar(target, u"SELECT name FROM crm.CustomerNames WHERE id = 100"), u"upper");
}

}  // namespace
