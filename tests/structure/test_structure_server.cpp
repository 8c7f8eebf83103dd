// Live structure objects against a real server: creating tables from descriptions, loading them back, changing members.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "StructureServerSupport.h"
#include "StructureDescriptions.h"
#include "structure/CZVMSSQLAzureField.h"
#include "structure/CZVMSSQLAzureForeignKey.h"
#include "structure/CZVMSSQLAzureIndex.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/ZVStructureBatch.h"

namespace {

using dialect_test::U8;
using namespace structure_test;

// Customers (id identity, name, city default 'Paris') with a primary key and
// a unique index; Orders (id, customer_id, total, created) with a primary
// key, a descending composite index and a foreign key to Customers that
// cascades deletes.
struct ShopDescription {
    // db holds the whole description; customers and orders are plain pointers handed back by
    // AddTable on it, and this struct never deletes them. Use them only while the ShopDescription
    // is alive.
    std::unique_ptr<CZVMSSQLAzureDatabaseInfo> db = std::make_unique<CZVMSSQLAzureDatabaseInfo>();
    CZVMSSQLAzureTableInfo* customers = nullptr;
    CZVMSSQLAzureTableInfo* orders = nullptr;

    // Both tables get the same schema, while the foreign key names its target as plain Customers.
    // The server can then hold several shops side by side, one in each schema.
    explicit ShopDescription(const std::u16string& schema) {
        db->SetVersion(u"Microsoft SQL Server 2019 ");
        customers = AddTable(*db, u"Customers", schema);
        // The numbers after the type are length, nullable and identity, followed by the default's
        // text. So id is an INT that is NOT NULL and identity, while city below is VARCHAR(30),
        // nullable, not identity, with a default.
        AddColumn(customers, u"id", u"INT", 0, 0, 1);
        AddColumn(customers, u"name", u"NVARCHAR", 50, 0);
        AddColumn(customers, u"city", u"VARCHAR", 30, 1, 0, u"('Paris')");
        AddIndex(customers, u"PK", {u"id"}, 1, 1);
        // The two numbers are primary key and unique. A leading minus asks for a descending
        // column: "-city" is loaded back as city with order 0, while name comes back with order 1.
        AddIndex(customers, u"UX_Name", {u"name", u"-city"}, 0, 1);

        orders = AddTable(*db, u"Orders", schema);
        AddColumn(orders, u"id", u"INT", 0, 0);
        AddColumn(orders, u"customer_id", u"INT", 0, 1);
        auto* total = AddColumn(orders, u"total", u"DECIMAL", 0, 1);
        // AddColumn is given just a length, so precision and scale are set on the returned column.
        // The load test expects DECIMAL(10, 2) to come back as 10 and 2.
        total->SetSQlPrec(10);
        total->SetSQLScale(2);
        AddColumn(orders, u"created", u"DATETIME", 0, 0);
        AddIndex(orders, u"PK", {u"id"}, 1, 1);
        AddIndex(orders, u"IX_Created", {u"-created", u"customer_id"}, 0, 0);
        // Each pair is the table's own column followed by the referenced one: customer_id of
        // Orders points at id of Customers.
        auto* key = AddForeignKey(orders, u"FK_Orders_Customers", u"Customers", {{u"customer_id", u"id"}});
        key->SetActionDelete(faCascade);
        key->SetEnforceIntegrity(1);
        // Binding comes after the last column, index and key were added. A test that adds members
        // later has to call BindMembers again, as FailingAddTableExLeavesNoTableBehind does.
        db->BindMembers();
        db->CollectObjects();
    }
};

// What a loaded index says, in a form that compares and prints.
struct IndexShape {
    // Empty when ShapeOf was told to leave the name out. The expected shape must then carry an
    // empty name too, because the comparison includes this field.
    std::string name;
    int primaryKey, unique;
    std::vector<std::pair<std::string, int>> columns;  // name, order (0 descending)
    // The defaulted comparison covers the columns as an ordered list, so the same columns in
    // another order, or with another direction, count as a different index.
    bool operator==(const IndexShape&) const = default;
};

// GoogleTest picks this operator up to print both shapes when an EXPECT_EQ fails. Order 0 prints
// as DESC, so the Orders index reads "(created DESC,customer_id,)".
std::ostream& operator<<(std::ostream& os, const IndexShape& s) {
    os << s.name << " pk=" << s.primaryKey << " unique=" << s.unique << " (";
    for (const auto& [c, o] : s.columns) os << c << (o ? "" : " DESC") << ",";
    return os << ")";
}

// Reads the flags and columns from the loaded index. With withName the name is lower-cased, so
// expected shapes must spell it in lower case, as "orders_pk" does.
IndexShape ShapeOf(CZVMSSQLAzureIndex* index, bool withName) {
    IndexShape s{withName ? U8(zv::ToLower(index->GetIndexName())) : "", index->GetPrimaryKey(), index->GetUnique(), {}};
    for (int i = 0; i < index->GetFieldCount(); ++i) {
        auto* entry = static_cast<CZVMSSQLAzureIndexFieldInfo*>(index->GetIndexFieldInfo(i));
        s.columns.emplace_back(U8(entry->FieldName), entry->GetOrder());
    }
    return s;
}

// Adds one question to the shared server fixture: whether a plain index keeps the name it was
// created with. Where it doesn't, tests find the index by its columns or position and compare its
// shape without the name.
class StructureServer : public structure_test::StructureServerFixture {
protected:
    // Plain index names are the server's own generated ones on the stand-in.
    bool IndexNamesKept() { return !zvtest::IsStandIn(*connection); }
};

// Creates the shop in schema A and an unrelated Orders in schema B, then loads the tables through
// fresh objects and compares them with the description. The name Orders exists twice, so a load
// that ignored the schema would show up as wrong columns.
TEST_F(StructureServer, TablesOfTwoSchemasWithOneNameLoadBackAsDescribed) {
    ShopDescription shop(schemaA);
    CZVMSSQLAzureTableSet* set = UseSchema(schemaA);
    // Customers has to exist before Orders, because SQL Server refuses a foreign key to a table
    // that isn't there.
    ASSERT_EQ(set->AddTableEx(shop.customers, 0), 1);
    ASSERT_EQ(set->AddTableEx(shop.orders, 1), 1);
    // A same-named table in the other schema with other columns.
    CZVMSSQLAzureTableSet* other = UseSchema(schemaB);
    auto lone = std::make_unique<CZVMSSQLAzureTableInfo>();
    // This description belongs to no database description; the unique_ptr owns it, and name and
    // schema are set by hand instead of through AddTable.
    lone->SetName(u"Orders");
    lone->SetTableSchema(schemaB);
    AddColumn(lone.get(), u"code", u"NVARCHAR", 10, 0);
    ASSERT_EQ(other->AddTableEx(lone.get(), 1), 1);
    // The table was created as Orders, so the lower-case name checks that the set finds its
    // entries regardless of case.
    ASSERT_EQ(other->MoveTo(u"orders"), 1);

    CZVMSSQLAzureTable orders;
    // Schema B was the last one selected, so schema A is selected again before its Orders is
    // loaded.
    orders.Create(UseSchema(schemaA), u"Orders", schemaA, 0);
    ASSERT_EQ(orders.GetFieldCount(), 4);
    std::vector<std::string> names;
    for (int i = 0; i < orders.GetFieldCount(); ++i) names.push_back(U8(orders.GetFieldName(i)));
    EXPECT_EQ(names, (std::vector<std::string>{"id", "customer_id", "total", "created"}));
    auto* total = static_cast<CZVMSSQLAzureFieldInfo*>(orders.GetField(2)->GetFieldInfo());
    EXPECT_EQ(U8(zv::ToLower(total->GetSQLType())), "decimal");
    EXPECT_EQ(total->GetSQLPrec(), 10);
    EXPECT_EQ(total->GetSQLScale(), 2);
    // In the description customer_id has nullable 1 and created has 0. Checking one column of each
    // kind catches a loader that reports the same nullability for both.
    EXPECT_EQ(orders.GetField(1)->GetNullable(), 1);
    EXPECT_EQ(orders.GetField(3)->GetNullable(), 0);
    // No default in the description: none loaded (not an empty text).
    EXPECT_TRUE(orders.GetField(3)->GetDefault()->IsNull());

    ASSERT_EQ(orders.GetIndexCount(), 2);
    const int pk = orders.GetIndexIndexByName(u"Orders_PK");
    // The order of the two indexes isn't assumed. Once the key's position is known the other index
    // is at 1 - pk, that is 1 for 0 and 0 for 1. A name that isn't found gives -1, which would
    // lead to position 2, so the test stops here in that case.
    ASSERT_GE(pk, 0);
    // The description called this index PK, yet it is found as Orders_PK: the table's name is put
    // in front when the index is created.
    EXPECT_EQ(ShapeOf(static_cast<CZVMSSQLAzureIndex*>(orders.GetIndex(pk)), true),
              (IndexShape{"orders_pk", 1, 1, {{"id", 1}}}));
    EXPECT_EQ(ShapeOf(static_cast<CZVMSSQLAzureIndex*>(orders.GetIndex(1 - pk)), false),
              (IndexShape{"", 0, 0, {{"created", 0}, {"customer_id", 1}}}));
    if (IndexNamesKept()) {
        EXPECT_EQ(U8(orders.GetIndexName(1 - pk)), "Orders_IX_Created");
    }
    ASSERT_EQ(orders.GetForeignKeyCount(), 1);
    CZVForeignKey* key = orders.GetForeignKey(0);
    EXPECT_EQ(U8(zv::ToLower(key->GetForeignKeyName())), "fk_orders_customers");
    EXPECT_EQ(key->GetActionDelete(), faCascade);
    // The description sets a delete action but no update action, so the update side must load as
    // no action.
    EXPECT_EQ(key->GetActionUpdate(), faNoAction);
    ASSERT_EQ(key->GetFieldCount(), 1);
    EXPECT_EQ(U8(key->GetForeignKeyFieldInfo(0)->FieldName), "customer_id");
    EXPECT_EQ(U8(key->GetForeignKeyFieldInfo(0)->ReferencedFieldName), "id");
    auto* keyInfo = static_cast<CZVMSSQLAzureForeignKeyInfo*>(key->GetForeignKeyInfo());
    EXPECT_EQ(U8(zv::ToLower(keyInfo->GetReferencedTable())), "customers");
    EXPECT_EQ(keyInfo->GetEnforceIntegrity(), 1);
    // Both sides are lower-cased, so this checks which schema the key refers to and not how the
    // server spells it.
    EXPECT_EQ(zv::ToLower(static_cast<CZVMSSQLAzureForeignKey*>(key)->GetReferencedSchema()), zv::ToLower(schemaA));

    CZVMSSQLAzureTable customers;
    customers.Create(set, u"Customers", schemaA, 0);
    ASSERT_EQ(customers.GetFieldCount(), 3);
    EXPECT_EQ(customers.GetField(0)->GetAutoIncrement(), 1);
    EXPECT_EQ(customers.GetField(1)->GetAutoIncrement(), 0);
    if (!zvtest::StandInLacks(*connection, "column defaults come back in the engine's own syntax")) {
        // The description holds the default as SQL text, ('Paris'). The loaded value is the bare
        // string, without parentheses and quotes.
        EXPECT_EQ(U8(customers.GetField(2)->GetDefault()->GetStringValue()), "Paris");
    }
    // Customers also has two indexes: when the key is at 0 the unique one is at 1, otherwise it is
    // at 0.
    const int unique = customers.GetIndexIndexByName(u"Customers_PK") == 0 ? 1 : 0;
    EXPECT_EQ(ShapeOf(customers.GetMSSQLIndex(unique), false),
              (IndexShape{"", 0, 1, {{"name", 1}, {"city", 0}}}));

    // The other schema's Orders is a table of its own.
    CZVMSSQLAzureTable lonely;
    lonely.Create(other, u"Orders", schemaB, 0);
    // One column, no index and no key belong to the description in schema B. Mixed-up schemas
    // would give the four columns, two indexes and one key of the other Orders.
    ASSERT_EQ(lonely.GetFieldCount(), 1);
    EXPECT_EQ(U8(lonely.GetFieldName(0)), "code");
    EXPECT_EQ(lonely.GetIndexCount(), 0);
    EXPECT_EQ(lonely.GetForeignKeyCount(), 0);

    // The description of the loaded table lists what was loaded.
    CZVTableInfo* info = orders.GetTableInfo();
    EXPECT_EQ(info->fields.size(), 4u);
    EXPECT_EQ(info->indexes.size(), 2u);
    EXPECT_EQ(info->foreignKeys.size(), 1u);
    // Unlike the name checks above, this one compares without changing case, so the schema must
    // come back exactly as it was passed to Create.
    EXPECT_EQ(static_cast<CZVMSSQLAzureTableInfo*>(info)->GetTableSchema(), schemaA);
}

// Two indexes with one name pass on the client side, so the fault appears on the server, midway
// through the work. A count of 0 afterwards shows that the table created earlier was undone along
// with the rest.
TEST_F(StructureServer, FailingAddTableExLeavesNoTableBehind) {
    ShopDescription shop(schemaA);
    // The second CREATE INDEX of the batch fails (same name as the first),
    // after CREATE TABLE ran.
    AddIndex(shop.customers, u"IX_Twice", {u"name"}, 0, 0);
    AddIndex(shop.customers, u"IX_Twice", {u"city"}, 0, 0);
    // The constructor bound the description before these two indexes existed, so it is bound
    // again.
    shop.db->BindMembers();
    CZVMSSQLAzureTableSet* set = UseSchema(schemaA);
    EXPECT_THROW(set->AddTableEx(shop.customers, 1), CZVMSSQLAzureException);
    EXPECT_EQ(CountTables(schemaA, u"Customers"), 0);
    // The session is usable and creates the table once the fault is gone.
    shop.customers->indexes.Remove(shop.customers->indexes.size() - 1);
    // Customers had four indexes: PK, UX_Name and IX_Twice two times. Removing position 3 leaves a
    // single IX_Twice, so the same description can now be created.
    EXPECT_EQ(set->AddTableEx(shop.customers, 1), 1);
    EXPECT_EQ(CountTables(schemaA, u"Customers"), 1);
}

// One description without a schema is created through two sets, first for schema B and then for
// schema A. It therefore lands in the schema of the set that was used, and the counts show that
// later changes in A leave B's table alone.
TEST_F(StructureServer, RemoveAndRenameTableTouchOnlyTheSetsSchema) {
    auto table = std::make_unique<CZVMSSQLAzureTableInfo>();
    table->SetName(u"Twin");
    AddColumn(table.get(), u"v", u"INT", 0, 1);
    ASSERT_EQ(UseSchema(schemaB)->AddTableEx(table.get(), 0), 1);
    CZVMSSQLAzureTableSet* set = UseSchema(schemaA);
    ASSERT_EQ(set->AddTableEx(table.get(), 1), 1);
    EXPECT_EQ(U8(set->GetTableSchemaByTableName(u"Twin")).empty(), false);

    // Both branches end with no Twin in schema A, either renamed and then removed or removed
    // directly, so the checks after them hold for both.
    if (!zvtest::StandInLacks(*connection, "sp_rename refuses a bracketed two-part table name")) {
        EXPECT_EQ(set->RenameTable(u"Twin", u"Twin2", 1), 1);
        EXPECT_EQ(CountTables(schemaA, u"Twin2"), 1);
        EXPECT_EQ(CountTables(schemaB, u"Twin"), 1);
        EXPECT_EQ(set->RemoveTable(u"Twin2", 1), 1);
    } else {
        EXPECT_EQ(set->RemoveTable(u"Twin", 1), 1);
    }
    EXPECT_EQ(CountTables(schemaA, u"Twin"), 0);
    EXPECT_EQ(CountTables(schemaB, u"Twin"), 1);
    // An empty name is answered with 0 instead of an exception.
    EXPECT_EQ(set->RemoveTable(u"", 1), 0);
}

// Gives each test freshly created shop tables in schema A and a loaded Orders object. Changes go
// through orders, and its getters then show what was read back.
class StructureServerChanges : public StructureServer {
protected:
    void SetUp() override {
        StructureServer::SetUp();
        // A skip in the base SetUp leaves only that function, so this one would carry on without a
        // usable connection unless it checks.
        if (IsSkipped()) return;
        shop = std::make_unique<ShopDescription>(schemaA);
        set = UseSchema(schemaA);
        set->AddTableEx(shop->customers, 0);
        set->AddTableEx(shop->orders, 1);
        orders.Create(set, u"Orders", schemaA, 0);
    }
    // Kept for the whole test because the foreign key test adds the dropped key back from this
    // description.
    std::unique_ptr<ShopDescription> shop;
    // Points to the set returned by UseSchema and is not deleted here.
    CZVMSSQLAzureTableSet* set = nullptr;
    CZVMSSQLAzureTable orders;
};

TEST_F(StructureServerChanges, ColumnsAreAddedRenamedGivenDefaultsAndDropped) {
    CZVMSSQLAzureFieldInfo note(u"note", u"NVARCHAR", u"", u"", 1);
    note.SetSQLType(u"NVARCHAR");
    note.SetSQLLength(20);
    // This form takes the default as SQL text, so the quotes are part of it. The CZVVariant used
    // further down carries the bare value instead.
    note.SetDefault(std::u16string(u"'none'"), u"");
    ASSERT_EQ(orders.AddFieldEx(&note, 1), 1);
    ASSERT_EQ(orders.GetFieldCount(), 5);
    // Lookup by name ignores case. A new column goes to the end, so with five columns its
    // zero-based position is 4.
    const int position = orders.GetFieldIndexByName(u"NOTE");
    ASSERT_EQ(position, 4);
    EXPECT_FALSE(orders.GetField(position)->GetDefault()->IsNull());
    // No column of Orders has a default in the description, so the one constraint counted must
    // belong to note. The table name sits inside a string literal here and therefore goes through
    // EscapeLiteral.
    EXPECT_EQ(zvtest::Scalar(*connection, u"SELECT COUNT(*) FROM sys.default_constraints WHERE parent_object_id = "
                                          u"OBJECT_ID(N'" + zv::EscapeLiteral(orders.GetQualifiedName()) + u"')"),
              u"1");

    // A new default replaces the old one; a NULL default drops it.
    if (!zvtest::StandInLacks(*connection, "the default constraints it lists cannot be dropped by those names")) {
    CZVVariant newDefault(u"later", dtString);
    EXPECT_EQ(orders.GetField(position)->SetDefault(&newDefault, 1), 1);
    CZVVariant none;
    EXPECT_EQ(orders.GetField(position)->SetDefault(&none, 1), 1);
    // Zero shows two things: the second default didn't pile up beside the first, and the NULL
    // default removed the one that was left.
    EXPECT_EQ(zvtest::Scalar(*connection, u"SELECT COUNT(*) FROM sys.default_constraints WHERE parent_object_id = "
                                          u"OBJECT_ID(N'" + zv::EscapeLiteral(orders.GetQualifiedName()) + u"')"),
              u"0");
    }

    // Renaming a key column sends no ALTER COLUMN (which SQL Server refuses
    // on a column an index depends on).
    EXPECT_EQ(orders.RenameField(u"created", u"created_at", 1), 1);
    // Renaming keeps the column in its place, so position 3 still leads to it. The column is part
    // of the index IX_Created.
    EXPECT_EQ(U8(orders.GetField(3)->GetFieldName()), "created_at");
    // An unknown column is answered with 0, not with an exception.
    EXPECT_EQ(orders.RenameField(u"no such column", u"x", 1), 0);

    // Orders holds no rows in this test, so the switch to NOT NULL can't be refused because of
    // existing NULLs. The type change passes 1 for nullable, and the length grows from 20 to 40.
    if (!zvtest::StandInLacks(*connection, "ALTER COLUMN with NULL or NOT NULL is not supported")) {
        EXPECT_EQ(orders.GetField(position)->SetSQLType(u"NVARCHAR", 40, 0, 1), 1);
        EXPECT_EQ(orders.GetField(position)->GetSQLLength(), 40);
        EXPECT_EQ(orders.GetField(position)->GetNullable(), 1);
        EXPECT_EQ(orders.GetField(position)->SetNullable(0, 1), 1);
        EXPECT_EQ(orders.GetField(position)->GetNullable(), 0);
    }

    // SQL Server refuses to drop a column that still has a default constraint, so the NULL default
    // above also clears the way for this step.
    EXPECT_EQ(orders.RemoveField(u"note", 1), 1);
    EXPECT_EQ(orders.GetFieldCount(), 4);
    // A position beyond the last column is answered with 0.
    EXPECT_EQ(orders.RemoveField(17, 1), 0);
}

// A column change is all or nothing: a rename that the server refuses (the
// name is taken) leaves the new type undone too.
TEST_F(StructureServerChanges, ARefusedStepOfAColumnChangeUndoesTheOthers) {
    CZVMSSQLAzureFieldInfo note(u"note", u"NVARCHAR", u"", u"", 1);
    note.SetSQLType(u"NVARCHAR");
    note.SetSQLLength(20);
    ASSERT_EQ(orders.AddFieldEx(&note, 1), 1);
    const std::u16string lengthOfNote = u"SELECT max_length FROM sys.columns WHERE object_id = OBJECT_ID(N'" +
                                        zv::EscapeLiteral(orders.GetQualifiedName()) + u"') AND name = N'note'";
    // max_length counts bytes and NVARCHAR takes two for each character, so a length of 20 shows
    // as 40.
    ASSERT_EQ(zvtest::Scalar(*connection, lengthOfNote), u"40");

    // The guard itself: a default added, then a refused statement, and the
    // default is gone again.
    const std::u16string defaults = u"SELECT COUNT(*) FROM sys.default_constraints WHERE parent_object_id = OBJECT_ID(N'" +
                                    zv::EscapeLiteral(orders.GetQualifiedName()) + u"')";
    // The count is taken first and compared afterwards, so the check doesn't depend on how many
    // defaults the table already has.
    const std::u16string before = zvtest::Scalar(*connection, defaults);
    // Orders already has a column total, so the second statement throws before Commit is reached.
    // The guard then leaves its scope uncommitted and undoes the default that the first statement
    // added.
    EXPECT_THROW(
        {
            zv::structure::TransactionGuard transaction(*connection);
            connection->RunSQL(u"ALTER TABLE " + orders.GetQualifiedName() + u" ADD DEFAULT N'x' FOR [note]");
            connection->RunSQL(u"ALTER TABLE " + orders.GetQualifiedName() + u" ADD [total] INT NULL");
            transaction.Commit();
        },
        CZVMSSQLAzureException);
    EXPECT_EQ(zvtest::Scalar(*connection, defaults), before);

    ZV_SKIP_REST_ON_STAND_IN(*connection, "ALTER COLUMN with NULL or NOT NULL is not supported");
    const int position = orders.GetFieldIndexByName(u"note");
    // Starting from a copy of the loaded description keeps every other property equal, so the
    // length and the name are the two differences.
    CZVMSSQLAzureFieldInfo changed(*static_cast<CZVMSSQLAzureFieldInfo*>(orders.GetField(position)->GetFieldInfo()));
    changed.SetSQLLength(40);
    changed.SetName(u"total");  // taken
    EXPECT_THROW(orders.GetField(position)->SetFieldInfo(&changed, 0), CZVMSSQLAzureException);
    // A length of 40 characters would show as 80 bytes. Still reading 40 means the column has its
    // old length of 20.
    EXPECT_EQ(zvtest::Scalar(*connection, lengthOfNote), u"40") << "the new length was rolled back";
    // A count above 0 would mean that the failed change left its transaction open on this session,
    // and later statements would run inside it.
    EXPECT_EQ(zvtest::Scalar(*connection, u"SELECT @@TRANCOUNT"), u"0");
}

TEST_F(StructureServerChanges, IndexesAreAddedRecreatedAndDropped) {
    auto index = std::make_unique<CZVMSSQLAzureIndexInfo>();
    index->SetName(u"IX_Total");
    // The entry names the column and direction; 0 means descending. It is handed to the index's
    // fields and not deleted here.
    auto* entry = new CZVMSSQLAzureIndexFieldInfo();
    entry->FieldName = u"total";
    entry->SetOrder(0);
    index->fields.push_back(entry);
    // A description without a table is written for this table.
    ASSERT_EQ(orders.AddIndexEx(index.get(), 1), 1);
    ASSERT_EQ(orders.GetIndexCount(), 3);
    // The server may have given the index another name, so it is found by its shape: a single
    // column called total.
    int at = -1;
    for (int i = 0; i < orders.GetIndexCount(); ++i) {
        if (orders.GetMSSQLIndex(i)->GetFieldCount() == 1 && U8(orders.GetMSSQLIndex(i)->GetIndexFieldInfo(0)->FieldName) == "total") at = i;
    }
    ASSERT_GE(at, 0);
    EXPECT_EQ(ShapeOf(orders.GetMSSQLIndex(at), false), (IndexShape{"", 0, 0, {{"total", 0}}}));

    // Made unique: dropped and created again in one transaction.
    if (!zvtest::StandInLacks(*connection, "plain indexes list generated names that DROP INDEX does not accept")) {
    EXPECT_EQ(orders.GetMSSQLIndex(at)->SetUnique(1, 1), 1);
    // The index was dropped and created again and may be listed elsewhere, so the old position
    // isn't reused.
    at = -1;
    for (int i = 0; i < orders.GetIndexCount(); ++i) {
        if (U8(orders.GetMSSQLIndex(i)->GetIndexFieldInfo(0)->FieldName) == "total") at = i;
    }
    ASSERT_GE(at, 0);
    EXPECT_EQ(orders.GetMSSQLIndex(at)->GetUnique(), 1);
    }

    // The primary key goes with ALTER TABLE ... DROP CONSTRAINT.
    const int pk = orders.GetIndexIndexByName(u"Orders_PK");
    ASSERT_GE(pk, 0);
    EXPECT_EQ(orders.RemoveIndex(pk, 1), 1);
    EXPECT_EQ(orders.GetIndexIndexByName(u"Orders_PK"), -1);
    // The fixture's two indexes plus the added one make three, and dropping the key leaves two.
    // Making an index unique replaces it and doesn't change the count.
    EXPECT_EQ(orders.GetIndexCount(), 2);
    EXPECT_EQ(orders.RemoveIndex(9, 1), 0);
}

TEST_F(StructureServerChanges, ForeignKeyActionsChangeAndTheKeyIsDropped) {
    ASSERT_EQ(orders.GetForeignKeyCount(), 1);
    // SQL Server accepts SET NULL only where the key's own columns can be NULL, which is why
    // customer_id is nullable in the description.
    orders.GetMSSQLForeignKey(0)->SetActionDelete(faSetNull, 1);
    ASSERT_EQ(orders.GetForeignKeyCount(), 1);
    EXPECT_EQ(orders.GetForeignKey(0)->GetActionDelete(), faSetNull);
    orders.GetMSSQLForeignKey(0)->SetActionUpdate(faCascade, 1);
    EXPECT_EQ(orders.GetForeignKey(0)->GetActionUpdate(), faCascade);
    // Changing an action drops the key and adds it again, so the other action must be carried
    // over. Without that, SET NULL would be lost here.
    EXPECT_EQ(orders.GetForeignKey(0)->GetActionDelete(), faSetNull);

    EXPECT_EQ(orders.RemoveForeignKey(0, 1), 1);
    EXPECT_EQ(orders.GetForeignKeyCount(), 0);
    EXPECT_EQ(orders.RemoveForeignKey(0, 1), 0);

    // Added back from the description it was created from.
    ASSERT_EQ(orders.AddForeignKeyEx(shop->orders->foreignKeys[0], 1), 1);
    EXPECT_EQ(orders.GetForeignKeyCount(), 1);
    // CASCADE comes from the shop's description. The earlier change to SET NULL was made on the
    // loaded key and didn't reach that description.
    EXPECT_EQ(orders.GetForeignKey(0)->GetActionDelete(), faCascade);
}

TEST_F(StructureServerChanges, TruncateEmptiesTheTableAndLookupsFindIt) {
    // name is the one column that needs a value: id is generated by the server and city has a
    // default.
    connection->RunSQL(u"INSERT INTO " + zv::BracketName(schemaA) + u".[Customers] (name) VALUES (N'a')");
    CZVMSSQLAzureTable customers;
    customers.Create(set, u"Customers", schemaA, 0);
    // Truncating a table that a foreign key references is refused.
    EXPECT_THROW(customers.ClearAll(), CZVMSSQLAzureException);
    // Orders refers to another table but no key refers to it, so truncating it is allowed.
    EXPECT_EQ(orders.ClearAll(), 1);
    // The id is looked up from the table and then turned back into a name, so the two lookups
    // check each other.
    const long id = orders.GetTableId();
    EXPECT_NE(id, 0);
    EXPECT_EQ(zv::ToLower(orders.GetObjectNameById(id)), u"orders");
    // Compares addresses: a column must point back to the very table object it was loaded through,
    // not to a copy.
    EXPECT_EQ(orders.GetField(0)->GetTable(), &orders);
}

}  // namespace
