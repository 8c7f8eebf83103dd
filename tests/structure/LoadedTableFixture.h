#pragma once

// A table loaded from scripted catalog results in the shapes SQL Server
// returns them: Or]d'er x of schema sa'l]es with five columns (an identity,
// a default, a computed column), three indexes (a clustered primary key, a
// descending composite index, a UNIQUE constraint) and a disabled foreign
// key whose delete rule is SET DEFAULT.

#include "StructureScriptedSupport.h"
#include "structure/CZVMSSQLAzureTable.h"

namespace structure_test {

namespace cat = zv::catalog;

// The table every test loads: its schema and name need quoting in brackets
// and in literals.
inline const char16_t kSchema[] = u"sa'l]es";
inline const char16_t kTable[] = u"Or]d'er x";

inline ResultSet OrdersColumns() {
    return ColumnRows({
        {kTable, u"int", u"id", u"NO", 0, nullptr, 10, 0, 1, 1},
        {kTable, u"int", u"customer_id", u"YES", 0, nullptr, 10, 0, 0, 2},
        {kTable, u"nvarchar", u"note", u"YES", 40, u"(N'n/a')", 0, 0, 0, 3},
        {kTable, u"datetime", u"created", u"NO", 0, u"(getdate())", 0, 0, 0, 4},
        {kTable, u"int", u"twice", u"YES", 0, nullptr, 10, 0, 0, 5, u"([id]*(2))"},
    });
}

// sp_helpindex: one row per index.
inline ResultSet HelpIndex(std::initializer_list<std::pair<const char16_t*, const char16_t*>> rows) {
    ResultSet r;
    r.Column(u"index_name", adVarWChar, 128).Column(u"index_description", adVarWChar, 210).Column(u"index_keys",
                                                                                                   adVarWChar, 2126);
    for (const auto& [name, description] : rows) r.Row({ZVAdoValue(name), ZVAdoValue(description), ZVAdoValue(u"")});
    return r;
}

struct IndexRowsetRow {
    const char16_t* index;
    int primaryKey, unique, clustered, ordinal;
    const char16_t* column;
    int collation;  // 1 ascending, 2 descending
};

// sp_indexes_100_rowset: the OLE DB INDEXES rowset, one row per key column.
inline ResultSet IndexRowset(std::initializer_list<IndexRowsetRow> rows) {
    ResultSet r;
    r.Column(u"TABLE_CATALOG", adVarWChar, 128)
        .Column(u"TABLE_SCHEMA", adVarWChar, 128)
        .Column(u"TABLE_NAME", adVarWChar, 128)
        .Column(u"INDEX_CATALOG", adVarWChar, 128)
        .Column(u"INDEX_SCHEMA", adVarWChar, 128)
        .Column(u"INDEX_NAME", adVarWChar, 128)
        .Column(u"PRIMARY_KEY", adBoolean)
        .Column(u"UNIQUE", adBoolean)
        .Column(u"CLUSTERED", adBoolean)
        .Column(u"TYPE", adSmallInt)
        .Column(u"ORDINAL_POSITION", adInteger)
        .Column(u"COLUMN_NAME", adVarWChar, 128)
        .Column(u"COLLATION", adSmallInt)
        .Column(u"FILTER_CONDITION", adVarWChar, 4000);
    for (const IndexRowsetRow& x : rows) {
        r.Row({ZVAdoValue(u"db"), ZVAdoValue(kSchema), ZVAdoValue(kTable), ZVAdoValue(u"db"), ZVAdoValue(kSchema),
               ZVAdoValue(x.index), ZVAdoValue(x.primaryKey), ZVAdoValue(x.unique), ZVAdoValue(x.clustered),
               ZVAdoValue(1), ZVAdoValue(x.ordinal), ZVAdoValue(x.column), ZVAdoValue(x.collation), ZVAdoValue::Null()});
    }
    return r;
}

inline ResultSet ConstraintNames(std::initializer_list<const char16_t*> names) {
    ResultSet r;
    r.Column(u"CONSTRAINT_NAME", adVarWChar, 128);
    for (const char16_t* n : names) r.Row({ZVAdoValue(n)});
    return r;
}

struct FkeysRow {
    const char16_t* pkTable;
    const char16_t* pkColumn;
    const char16_t* fkColumn;
    int seq, updateRule, deleteRule;
    const char16_t* name;
};

// sp_fkeys, as SQL Server and the local server return it.
inline ResultSet Fkeys(std::initializer_list<FkeysRow> rows) {
    ResultSet r;
    r.Column(u"PKTABLE_QUALIFIER", adVarWChar, 128)
        .Column(u"PKTABLE_OWNER", adVarWChar, 128)
        .Column(u"PKTABLE_NAME", adVarWChar, 128)
        .Column(u"PKCOLUMN_NAME", adVarWChar, 128)
        .Column(u"FKTABLE_QUALIFIER", adVarWChar, 128)
        .Column(u"FKTABLE_OWNER", adVarWChar, 128)
        .Column(u"FKTABLE_NAME", adVarWChar, 128)
        .Column(u"FKCOLUMN_NAME", adVarWChar, 128)
        .Column(u"KEY_SEQ", adSmallInt)
        .Column(u"UPDATE_RULE", adSmallInt)
        .Column(u"DELETE_RULE", adSmallInt)
        .Column(u"FK_NAME", adVarWChar, 128)
        .Column(u"PK_NAME", adVarWChar, 128)
        .Column(u"DEFERRABILITY", adSmallInt);
    for (const FkeysRow& x : rows) {
        r.Row({ZVAdoValue(u"db"), ZVAdoValue(u"crm"), ZVAdoValue(x.pkTable), ZVAdoValue(x.pkColumn), ZVAdoValue(u"db"),
               ZVAdoValue(kSchema), ZVAdoValue(kTable), ZVAdoValue(x.fkColumn), ZVAdoValue(x.seq),
               ZVAdoValue(x.updateRule), ZVAdoValue(x.deleteRule), ZVAdoValue(x.name), ZVAdoValue(u"PK_x"),
               ZVAdoValue(7)});
    }
    return r;
}

// sp_helpconstraint with 'nomsg': the constraint list.
inline ResultSet HelpConstraint(std::initializer_list<std::pair<const char16_t*, const char16_t*>> rows) {
    ResultSet r;
    r.Column(u"constraint_type", adVarWChar, 146)
        .Column(u"constraint_name", adVarWChar, 128)
        .Column(u"delete_action", adVarWChar, 9)
        .Column(u"update_action", adVarWChar, 9)
        .Column(u"status_enabled", adVarWChar, 8)
        .Column(u"status_for_replication", adVarWChar, 19)
        .Column(u"constraint_keys", adVarWChar, 2126);
    for (const auto& [name, status] : rows) {
        r.Row({ZVAdoValue(u"FOREIGN KEY"), ZVAdoValue(name), ZVAdoValue(u"Cascade"), ZVAdoValue(u"No Action"),
               ZVAdoValue(status), ZVAdoValue(u"Is_For_Replication"), ZVAdoValue(u"customer_id")});
    }
    return r;
}

class LoadedTableTest : public ScriptedStructureTest {
protected:
    void SetUp() override {
        ScriptedStructureTest::SetUp();
        provider->ExpectQuery(cat::ColumnsSQL(kSchema, kTable), OrdersColumns());
    }
    void ScriptProcedures() {
        provider->ExpectQuery(cat::HelpIndexSQL(kSchema, kTable),
                              HelpIndex({{u"PK_Orders", u"clustered, unique, primary key located on PRIMARY"},
                                         {u"IX_Created", u"nonclustered located on PRIMARY"},
                                         {u"UQ_Note", u"nonclustered, unique, unique key located on PRIMARY"}}));
        provider->ExpectQuery(cat::IndexRowsetSQL(kSchema, kTable),
                              IndexRowset({{u"IX_Created", 0, 0, 0, 1, u"created", 2},
                                           {u"IX_Created", 0, 0, 0, 2, u"customer_id", 1},
                                           {u"PK_Orders", 1, 1, 1, 1, u"id", 1},
                                           {u"UQ_Note", 0, 1, 0, 1, u"note", 1}}));
        provider->ExpectQuery(cat::ForeignKeyNamesSQL(kSchema, kTable), ConstraintNames({u"FK_O'C"}));
        provider->ExpectQuery(cat::ForeignKeyColumnsSQL(kSchema, kTable),
                              Fkeys({{u"Customers", u"id", u"customer_id", 1, 1, 3, u"FK_O'C"},
                                     {u"Other", u"id", u"id", 1, 0, 0, u"FK_Other"}}));
        provider->ExpectQuery(cat::HelpConstraintSQL(kSchema, kTable),
                              HelpConstraint({{u"FK_Other", u"Enabled"}, {u"FK_O'C", u"Disabled"}}));
    }
    CZVMSSQLAzureTable table;
};

}  // namespace structure_test
