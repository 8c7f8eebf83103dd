// Reads the tables and views of the connected database into one database description.

#include "structure/ZVDatabaseReader.h"

#include <algorithm>
#include <map>
#include <vector>

#include "ado/ZVAdoCommand.h"
#include "ado/ZVAdoParameters.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "connection/ZVAccessErrors.h"
#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureQueryInfo.h"
#include "frame/ZVString.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "structure/CZVMSSQLAzureField.h"
#include "structure/CZVMSSQLAzureForeignKey.h"
#include "structure/CZVMSSQLAzureIndex.h"
#include "structure/CZVMSSQLAzureQuery.h"
#include "structure/CZVMSSQLAzureQuerySet.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "structure/ZVCatalogQueries.h"
#include "structure/ZVCatalogSetQueries.h"
#include "structure/ZVViewDefinition.h"

namespace zv {
namespace {

using Query = CZVMSSQLAzureRecordsetQuery;
using NameSet = CZVDatabaseConnectionInfo::NameSet;

// Without settings the result is an empty set, which both table readers take as "no restriction"
// and not as "no tables".
NameSet NamesOf(CZVMSSQLAzureDatabaseConnection& c) {
    CZVDatabaseConnectionInfo* settings = c.GetDatabaseConnectionInfo();
    return settings ? settings->GetNameSet() : NameSet{};
}

// The callers' table objects are locals that end with each pass of their loop, so the description
// gets a heap copy of the table info instead of the object's own. The static_cast relies on the
// table carrying a CZVMSSQLAzureTableInfo.
void AddTableCopy(CZVMSSQLAzureDatabaseInfo& db, CZVMSSQLAzureTable& table) {
    db.AddTable(new CZVMSSQLAzureTableInfo(*static_cast<CZVMSSQLAzureTableInfo*>(table.GetTableInfo()), 0));
}

// Builds the view's info through a short-lived query object and adds a copy of it, as AddTableCopy
// does for tables. Both ways of reading views end here.
void AddView(CZVMSSQLAzureDatabaseConnection& c, CZVMSSQLAzureDatabaseInfo& db, const std::u16string& name,
             const std::u16string& select) {
    CZVMSSQLAzureQuery view;
    view.Create(&c, name, select);
    auto* copy = new CZVMSSQLAzureQueryInfo(*static_cast<CZVMSSQLAzureQueryInfo*>(view.GetQueryInfo()), 0);
    // The schema comes from the settings and not from the row read, so the settings must still
    // name the schema whose views are being listed. ReadAllSchemas relies on this when it moves
    // the settings from schema to schema.
    copy->SetViewSchema(SettingsSchema(&c));
    db.AddQuery(copy);
}

// The sequences of the schema, which defaults may draw from. A server
// without sequences (before SQL Server 2012: no sys.sequences, error 208;
// servers that answer "not supported") has none to carry.
void ReadSequences(CZVMSSQLAzureDatabaseConnection& c, CZVMSSQLAzureDatabaseInfo& db) {
    Query q;
    // Only the opening of the statement is guarded. An error while the rows are read goes on to
    // the caller, so a partly read list is never taken for a server without sequences.
    try {
        q.Create(&c, catalog::SequencesSQL(SettingsSchema(&c)), Query::cadoOpenStatement);
    } catch (const CZVMSSQLAzureException& error) {
        if (error.HasNativeError(208) || catalog::IsMissingProcedure(error)) return;
        throw;
    }
    if (q.GetRecordCount() <= 0 || !q.MoveFirst()) return;
    for (; !q.GetEOF(); q.MoveNext()) {
        // Start, increment and limits stay text because a sequence may have a decimal type of up
        // to 38 digits, more than a 64-bit integer holds.
        ZVSequenceInfo sequence;
        sequence.schema = catalog::TextAt(q, u"schema_name");
        sequence.name = catalog::TextAt(q, u"name");
        sequence.type = catalog::TextAt(q, u"type_name");
        sequence.start = catalog::TextAt(q, u"start_value");
        sequence.increment = catalog::TextAt(q, u"increment");
        sequence.minimum = catalog::TextAt(q, u"minimum_value");
        sequence.maximum = catalog::TextAt(q, u"maximum_value");
        sequence.cycle = catalog::LongAt(q, u"is_cycling") != 0 ? 1 : 0;
        // Three cases share one number: 0 is no cache, -1 is a cache whose size the server does
        // not state, and a positive value is the size. For example is_cached 1 with cache_size 50
        // gives 50, and is_cached 1 with NULL gives -1.
        sequence.cache = catalog::LongAt(q, u"is_cached") == 0 ? 0
                         : catalog::IsNullAt(q, u"cache_size") ? -1
                                                                : static_cast<int>(catalog::LongAt(q, u"cache_size"));
        db.GetSequences().push_back(sequence);
    }
}

// An empty result leaves the collation of the description as it was. Unlike ReadSequences, this
// lets an error of the statement through to the caller.
void ReadCollation(CZVMSSQLAzureDatabaseConnection& c, CZVMSSQLAzureDatabaseInfo& db) {
    Query q;
    q.Create(&c, catalog::DatabaseCollationSQL(), Query::cadoOpenStatement);
    if (q.GetRecordCount() > 0 && q.MoveFirst()) db.SetCollation(catalog::TextAt(q, u"collation_name"));
}

// ---- table by table ----

void ReadTablesOneByOne(CZVMSSQLAzureDatabaseConnection& c, CZVMSSQLAzureDatabaseInfo& db, int namesOnly) {
    // An empty set lets each table of the schema pass the test in the loop below.
    const NameSet names = NamesOf(c);
    CZVMSSQLAzureTableSet* set = c.GetTableSet();
    set->Create(&c);
    for (; !set->GetEOF(); set->MoveNext()) {
        const std::u16string name = set->GetTableName();
        if (!names.empty() && names.find(name) == names.end()) continue;
        CZVMSSQLAzureTable table;
        // The flag is handed on to the table, which reads its own catalog rows. That makes the
        // number of statements grow with the number of tables, unlike in ReadTablesSetBased.
        table.Create(set, name, set->GetTableSchema(), namesOnly);
        AddTableCopy(db, table);
    }
}

// The settings' name set is not applied to views, neither here nor in ReadViewsSetBased. The
// definition is passed on as the query set delivers it, without the ViewSelectText step of the
// set-based way.
void ReadViewsOneByOne(CZVMSSQLAzureDatabaseConnection& c, CZVMSSQLAzureDatabaseInfo& db) {
    CZVMSSQLAzureQuerySet* views = c.GetQuerySet();
    views->Create(&c);
    for (; !views->GetEOF(); views->MoveNext()) AddView(c, db, views->GetQueryName(), views->GetQueryDefinition());
}

// ---- set-based ----

// A table object filled from facts read for the whole schema, so that its
// description is made by the same code as that of a table that read its
// own catalog rows.
class FilledTable : public CZVMSSQLAzureTable {
public:
    // A null pointer means that no facts were found for the table and leaves that member list
    // without additions. The index and foreign key lists are not const because Fill takes the info
    // objects out of them, so such a list can serve for one call only.
    void Fill(CZVMSSQLAzureTableSet* set, const std::u16string& name, const std::u16string& schema,
              const std::vector<catalog::ColumnFacts>* columns, std::vector<catalog::IndexFacts>* indexes,
              std::vector<catalog::ForeignKeyFacts>* keys, const std::vector<catalog::CheckFacts>* checks) {
        // The last argument is namesOnly: the table is set up without reading its own members,
        // which the code below supplies.
        Create(set, name, schema, 1);
        if (checks) {
            for (const catalog::CheckFacts& facts : *checks) m_Checks.push_back({facts.name, facts.definition, facts.enabled});
        }
        if (columns) {
            for (const catalog::ColumnFacts& facts : *columns) {
                auto field = std::make_unique<CZVMSSQLAzureField>();
                field->Create(this, facts);
                m_Fields.push_back(std::move(field));
            }
        }
        if (indexes) {
            for (catalog::IndexFacts& facts : *indexes) {
                auto index = std::make_unique<CZVMSSQLAzureIndex>();
                // release() passes the info object to the index and leaves the facts without it,
                // so it must not be read from the facts afterwards.
                index->Create(this, facts.info.release());
                index->SetIsConstraint(facts.isConstraint);
                m_Indexes.push_back(std::move(index));
            }
        }
        if (keys) {
            for (catalog::ForeignKeyFacts& facts : *keys) {
                auto key = std::make_unique<CZVMSSQLAzureForeignKey>();
                key->SetReferencedSchema(facts.referencedSchema);
                key->Create(this, facts.info.release());
                m_ForeignKeys.push_back(std::move(key));
            }
        }
    }
};

// Groups a flat list by table name and keeps the order of the rows within each table. Rows for A,
// B, A become A with its first and third row and B with one. The elements are moved and not
// copied, since index and foreign key facts own their info objects.
template <class Facts>
std::map<std::u16string, std::vector<Facts>> ByTable(std::vector<Facts> all) {
    std::map<std::u16string, std::vector<Facts>> out;
    for (Facts& f : all) {
        // The key is a copy of its own, so it does not depend on f, which is moved from in the
        // next statement.
        std::u16string table = f.table;
        out[table].push_back(std::move(f));
    }
    return out;
}

// The facts of a table. The table list and the sys views may spell a name
// differently: the local stand-in lower-cases names in its sys views
// ("customers") while INFORMATION_SCHEMA keeps them as created
// ("Customers"), and without this every index, key and identity of such a
// table was lost. Names are folded only for a table without a twin that
// differs only by case (a case-sensitive collation allows "Orders" beside
// "orders"), so such twins never take each other's facts.
template <class Map>
auto* Find(Map& map, const std::u16string& key, bool mayFold) {
    // The exact spelling goes first, so folding can only decide when the map has no entry under
    // the very name.
    if (auto it = map.find(key); it != map.end()) return &it->second;
    if (mayFold)
        for (auto& [name, facts] : map)
            if (EqualsNoCase(name, key)) return &facts;
    // The return type is deduced and must be the same in each return statement, so the null needs
    // the pointer type spelled out; a bare nullptr would not compile.
    return static_cast<decltype(&map.begin()->second)>(nullptr);
}

// The session's table of names for the time of the reading: filled with one
// parameter set per name, dropped again whatever happens.
class NameSetTable {
public:
    NameSetTable(CZVMSSQLAzureDatabaseConnection& c, const NameSet& names) : m_connection(c) {
        c.RunSQL(catalog::CreateNameSetSQL());
        ZVAdoCommand insert;
        std::vector<std::vector<ZVAdoValue>> sets;
        // One inner list per name with a single value in it: three names give three parameter
        // sets, sent by one ExecuteArray call.
        for (const auto& entry : names) sets.push_back({ZVAdoValue(entry.first)});
        AccessCall([&] {
            // The insert must run on the same session as the statement that created the table,
            // because a temporary table is visible to its own session only.
            insert.SetActiveConnection(c.GetMSSQL());
            insert.SetCommandText(catalog::InsertNameSQL());
            // 128 characters is the longest identifier SQL Server allows.
            insert.GetParameters().Append(insert.CreateParameter(u"name", adVarWChar, adParamInput, 128));
            const ZVAdoArrayResult result = insert.ExecuteArray(sets);
            // The array result carries its error as a value. Left unchecked, names that did not
            // arrive would quietly drop their tables from the reading.
            if (result.error != S_OK)
                throw CZVMSSQLAzureException(u"The names of the tables to read could not be sent", 1);
        });
    }
    // An exception leaving a destructor would end the program, so a failed drop is held back here.
    ~NameSetTable() {
        try {
            m_connection.RunSQL(catalog::DropNameSetSQL());
        } catch (const CZVMSSQLAzureException&) {
            // A lost session takes its temporary table with it.
        }
    }
    // A copy would drop the same table a second time.
    NameSetTable(const NameSetTable&) = delete;
    NameSetTable& operator=(const NameSetTable&) = delete;

private:
    CZVMSSQLAzureDatabaseConnection& m_connection;
};

void ReadTablesSetBased(CZVMSSQLAzureDatabaseConnection& c, CZVMSSQLAzureDatabaseInfo& db, int namesOnly) {
    const NameSet names = NamesOf(c);
    const bool restricted = !names.empty();
    std::unique_ptr<NameSetTable> nameTable;
    // Declared at function level so that the name table outlives each statement below that is
    // built with restricted set; it is dropped when the function ends, also by an exception.
    if (restricted) nameTable = std::make_unique<NameSetTable>(c, names);

    CZVMSSQLAzureTableSet* set = c.GetTableSet();
    // The tables' members reach the connection through the set; its own list
    // is not needed here.
    if (set->GetMSSQLConnection() != &c) set->Create(&c);
    const std::u16string schema = set->GetTableSchema();

    // The server compares names as its collation does; the name set is
    // exact, so the rows are matched exactly once more here.
    std::vector<std::u16string> tables;
    {
        Query list;
        list.Create(&c, catalog::SchemaTablesSQL(schema, restricted), Query::cadoOpenStatement);
        for (; !list.GetEOF(); list.MoveNext()) {
            const std::u16string name = catalog::TextAt(list, u"TABLE_NAME");
            if (!restricted || names.count(name)) tables.push_back(name);
        }
    }
    std::map<std::u16string, std::vector<catalog::ColumnFacts>> columns;
    std::map<std::u16string, std::vector<catalog::IndexFacts>> indexes;
    std::map<std::u16string, std::vector<catalog::ForeignKeyFacts>> keys;
    std::map<std::u16string, std::vector<catalog::CheckFacts>> checks;
    // Seven statements follow, whatever the number of tables. When they are skipped the maps stay
    // empty, Find returns null for each table, and the description gets tables without members.
    if (!namesOnly && !tables.empty()) {
        Query q;
        q.Create(&c, catalog::SchemaColumnsSQL(schema, restricted), Query::cadoOpenStatement);
        std::vector<catalog::ColumnFacts> all = catalog::ReadColumns(q);
        Query identity, computed, defaults;
        identity.Create(&c, catalog::SchemaIdentitySQL(schema, restricted), Query::cadoOpenStatement);
        computed.Create(&c, catalog::SchemaComputedSQL(schema, restricted), Query::cadoOpenStatement);
        defaults.Create(&c, catalog::SchemaDefaultsSQL(schema, restricted), Query::cadoOpenStatement);
        // The merge works on the flat list of columns, so it has to come before ByTable, which
        // empties that list.
        catalog::MergeColumnFacts(all, identity, computed, defaults);
        columns = ByTable(std::move(all));
        // The query object is used again for each further statement. That works because the facts
        // of the previous one have been read out completely before it is reopened.
        q.Create(&c, catalog::SchemaIndexesSQL(schema, restricted), Query::cadoOpenStatement);
        indexes = ByTable(catalog::ReadIndexesFromViews(q));
        q.Create(&c, catalog::SchemaForeignKeysSQL(schema, restricted), Query::cadoOpenStatement);
        keys = ByTable(catalog::ReadForeignKeysFromViews(q));
        q.Create(&c, catalog::SchemaChecksSQL(schema, restricted), Query::cadoOpenStatement);
        checks = ByTable(catalog::ReadCheckConstraints(q));
    }
    for (const std::u16string& name : tables) {
        // The count includes the name itself, so 1 means that no twin exists. "Customers" alone
        // gives 1 and may fold; "Orders" beside "orders" gives 2 for both, and each then takes
        // only facts under its exact name.
        const bool mayFold = std::count_if(tables.begin(), tables.end(), [&](const std::u16string& other) {
                                 return EqualsNoCase(other, name);
                             }) == 1;
        FilledTable table;
        table.Fill(set, name, schema, Find(columns, name, mayFold), Find(indexes, name, mayFold),
                   Find(keys, name, mayFold), Find(checks, name, mayFold));
        AddTableCopy(db, table);
    }
}

void ReadViewsSetBased(CZVMSSQLAzureDatabaseConnection& c, CZVMSSQLAzureDatabaseInfo& db) {
    Query q;
    q.Create(&c, catalog::SchemaViewsSQL(SettingsSchema(&c)), Query::cadoOpenStatement);
    // The catalog holds the view's definition; ViewSelectText turns it into the select text that
    // AddView expects.
    for (; !q.GetEOF(); q.MoveNext())
        AddView(c, db, catalog::TextAt(q, u"name"), ViewSelectText(catalog::TextAt(q, u"definition")));
}

}  // namespace

std::unique_ptr<CZVMSSQLAzureDatabaseInfo> ReadDatabase(CZVMSSQLAzureDatabaseConnection& c,
                                                        const ReadOptions& options) {
    // Held by a unique_ptr from the start, so an exception from one of the readers frees the
    // half-filled description and the caller never sees it. Members are not bound here;
    // ReadAllSchemas does that once for the combined description.
    auto db = std::make_unique<CZVMSSQLAzureDatabaseInfo>();
    db->SetGarbageSymbols(c.GetSpecialSymbols());
    db->SetGarbageReplace(u"_");
    if (options.way == ReadWay::kSetBased) {
        ReadTablesSetBased(c, *db, options.namesOnly);
        if (options.withViews) ReadViewsSetBased(c, *db);
    } else {
        ReadTablesOneByOne(c, *db, options.namesOnly);
        if (options.withViews) ReadViewsOneByOne(c, *db);
    }
    // Reading names only leaves out sequences and collation even when withSequences is 1, its
    // default.
    if (!options.namesOnly && options.withSequences) {
        ReadSequences(c, *db);
        ReadCollation(c, *db);
    }
    db->SetVersion(c.GetDBMSVersion());
    return db;
}

std::unique_ptr<CZVMSSQLAzureDatabaseInfo> ReadAllSchemas(CZVMSSQLAzureDatabaseConnection& c,
                                                          const std::u16string& onlySchema) {
    std::vector<std::u16string> schemas;
    if (!onlySchema.empty()) {
        // The given name is used as it is, without asking the server whether such a schema exists;
        // a schema without tables simply adds none.
        schemas.push_back(onlySchema);
    } else {
        Query q;
        q.Create(&c,
                 u"SELECT DISTINCT TABLE_SCHEMA FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE IN ('BASE TABLE', "
                 u"'VIEW') ORDER BY TABLE_SCHEMA",
                 Query::cadoOpenStatement);
        for (; !q.GetEOF(); q.MoveNext()) schemas.push_back(catalog::TextAt(q, u"TABLE_SCHEMA"));
    }
    // The cast also gives null when the connection has settings of another kind. The test comes
    // before the first change to the settings.
    auto* settings = dynamic_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(c.GetDatabaseConnectionInfo());
    if (settings == nullptr) throw CZVMSSQLAzureException(u"The connection has no SQL Server settings.", 0);
    // The settings' schema is the reader's; it is put back however the
    // reading ends.
    struct SchemaRestore {
        CZVMSSQLAzureDatabaseConnectionInfo* settings;
        std::u16string schema;
        // The old schema is copied into this object before the loop first changes the settings,
        // and the destructor writes it back on return as well as on an exception.
        ~SchemaRestore() { settings->SetSchema(schema); }
    } restore{settings, settings->GetSchema()};

    auto database = std::make_unique<CZVMSSQLAzureDatabaseInfo>();
    database->SetGarbageSymbols(c.GetSpecialSymbols());
    database->SetGarbageReplace(u"_");
    for (const std::u16string& schema : schemas) {
        // ReadDatabase has no schema parameter; the settings are how each pass is told which
        // schema to read.
        settings->SetSchema(schema);
        ReadOptions read;
        read.withViews = 1;
        // Take(0) removes the first entry in each step until the part's list is empty, so tables
        // and views change owner without being copied and keep their order. The part is then
        // deleted without them.
        std::unique_ptr<CZVMSSQLAzureDatabaseInfo> part = ReadDatabase(c, read);
        while (!part->tables.empty()) database->AddTable(part->tables.Take(0));
        while (!part->views.empty()) database->AddQuery(part->views.Take(0));
        for (const ZVSequenceInfo& sequence : part->GetSequences()) database->GetSequences().push_back(sequence);
        // The collation belongs to the database and not to a schema, so later passes replace it
        // with the same value.
        database->SetCollation(part->GetCollation());
    }
    database->SetVersion(c.GetDBMSVersion());
    // Comes after the loop, when the tables of each schema are in one list: a foreign key of a
    // schema read early may refer to a table of one read later.
    database->BindMembers();
    database->CollectObjects();
    return database;
}

}  // namespace zv
