// Description files: reading and writing a database description, checking it, ordering its tables for creation.

#include "structure/ZVDescriptionFile.h"

#include <set>

#include "dialect/CZVMSSQLAzureClassFactory.h"
#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/CZVFileSerializer.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "model/CZVFieldInfo.h"
#include "model/CZVForeignKeyInfo.h"
#include "model/CZVIndexInfo.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "dialect/ZVSqlText.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureQueryInfo.h"
#include "frame/CZVSerializer.h"

namespace zv::structure {

namespace {

// The description's own store layout keeps neither a table's schema nor the
// columns and kinds of its indexes and keys. The file holds them beside it,
// in the section "SqlServer": one subsection per table ("Table1" ... in list
// order, as the description's own list), with the schema and one
// subsection per column ("Field1" ...), index ("Index1" ...) and key
// ("ForeignKey1" ...).
constexpr char16_t kFactsSection[] = u"SqlServer";

class Section {
public:
    Section(CZVSerializer& store, const std::u16string& name, int create) : m_store(store) {
        m_store.OpenSection(name, create);
    }
    ~Section() { m_store.CloseSection(); }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

private:
    CZVSerializer& m_store;
};

void WriteSqlServerFacts(CZVSerializer& store, CZVMSSQLAzureDatabaseInfo& database) {
    store.DeleteSection(kFactsSection);
    Section facts(store, kFactsSection, 1);
    int tableNumber = 0;
    for (CZVTableInfo* table : database.tables) {
        auto* azure = dynamic_cast<CZVMSSQLAzureTableInfo*>(table);
        ++tableNumber;
        if (azure == nullptr) continue;
        Section t(store, zv::Format(u"Table%d", tableNumber), 1);
        int indexNumber = 0;
        int keyNumber = 0;
        store.WriteString(u"Schema", azure->GetTableSchema(), 0);
        int fieldNumber = 0;
        for (CZVFieldInfo* field : table->fields) {
            auto* own = dynamic_cast<CZVMSSQLAzureFieldInfo*>(field);
            ++fieldNumber;
            if (own == nullptr) continue;
            Section f(store, zv::Format(u"Field%d", fieldNumber), 1);
            store.WriteString(u"SQLType", own->GetSQLType(), 0);
            store.WriteInt(u"Length", static_cast<int>(own->GetSQLLength()));
            store.WriteInt(u"Precision", static_cast<int>(own->GetSQLPrec()));
            store.WriteInt(u"Scale", static_cast<int>(own->GetSQLScale()));
            store.WriteInt(u"Nullable", own->GetNULLable());
            store.WriteInt(u"AutoIncrement", own->GetAutoIncrement());
            CZVVariant* value = own->GetDefault();
            // The default as a Transact-SQL literal or expression, the form
            // SetDefault reads back.
            if (value != nullptr && !value->IsNull()) {
                store.WriteString(u"Default", FormatSQLValue(value, own->GetSQLType(), 1), 0);
            }
            // What the description's own layout has no key for; a file
            // without them reads as before (no collation, IDENTITY(1,1), a
            // stored column, seven fractional digits).
            if (!own->GetDefaultExpression().empty()) store.WriteString(u"DefaultExpression", own->GetDefaultExpression(), 0);
            if (!own->GetDefaultName().empty()) store.WriteString(u"DefaultName", own->GetDefaultName(), 0);
            if (!own->GetCollation().empty()) store.WriteString(u"Collation", own->GetCollation(), 0);
            if (own->GetAutoIncrement()) {
                store.WriteInt(u"AutoIncrementStart", static_cast<int>(own->GetAutoIncrementStartValue()));
                store.WriteInt(u"AutoIncrementStep", static_cast<int>(own->GetAutoIncrementStepValue()));
            }
            if (own->GetComputed()) {
                store.WriteString(u"Computed", own->GetComputedDefinition(), 0);
                store.WriteInt(u"Persisted", own->GetPersisted());
            }
            if (own->GetFractionDigits() >= 0) store.WriteInt(u"FractionDigits", own->GetFractionDigits());
        }
        for (CZVIndexInfo* index : table->indexes) {
            auto* own = dynamic_cast<CZVMSSQLAzureIndexInfo*>(index);
            ++indexNumber;
            if (own == nullptr) continue;
            Section i(store, zv::Format(u"Index%d", indexNumber), 1);
            store.WriteInt(u"PrimaryKey", own->GetPrimaryKey());
            store.WriteInt(u"Unique", own->GetUnique());
            store.WriteInt(u"Clustered", own->GetClustered());
            store.WriteInt(u"ClusteringKnown", own->GetClusteringKnown());
            store.WriteInt(u"IsConstraint", own->GetIsConstraint());
            store.WriteInt(u"KeepName", own->GetKeepName());
            if (!own->GetFilterDefinition().empty()) store.WriteString(u"Filter", own->GetFilterDefinition(), 0);
            int included = 0;
            for (const std::u16string& name : own->GetIncludedColumns()) {
                Section c(store, zv::Format(u"Include%d", ++included), 1);
                store.WriteString(u"Name", name, 0);
            }
            int n = 0;
            for (CZVIndexFieldInfo* entry : own->fields) {
                Section c(store, zv::Format(u"Column%d", ++n), 1);
                CZVFieldInfo* column = table->GetFieldByID(entry->GetFieldID());
                store.WriteString(u"Name", column != nullptr ? column->GetName() : entry->FieldName, 0);
                auto* ordered = dynamic_cast<CZVMSSQLAzureIndexFieldInfo*>(entry);
                store.WriteInt(u"Order", ordered != nullptr ? ordered->GetOrder() : 1);
            }
        }
        for (CZVForeignKeyInfo* key : table->foreignKeys) {
            auto* own = dynamic_cast<CZVMSSQLAzureForeignKeyInfo*>(key);
            ++keyNumber;
            if (own == nullptr) continue;
            Section k(store, zv::Format(u"ForeignKey%d", keyNumber), 1);
            CZVTableInfo* referenced = database.GetTableByID(key->GetReferencedTableID());
            store.WriteString(u"ReferencedTable", referenced != nullptr ? referenced->GetName() : own->GetReferencedTable(),
                              0);
            store.WriteInt(u"ActionUpdate", own->GetActionUpdate());
            store.WriteInt(u"ActionDelete", own->GetActionDelete());
            store.WriteInt(u"EnforceIntegrity", own->GetEnforceIntegrity());
            int n = 0;
            for (CZVForeignKeyFieldInfo* pair : own->fields) {
                Section c(store, zv::Format(u"Pair%d", ++n), 1);
                CZVFieldInfo* column = table->GetFieldByID(pair->GetFieldID());
                CZVFieldInfo* target = referenced != nullptr ? referenced->GetFieldByID(pair->GetReferencedFieldID())
                                                             : nullptr;
                store.WriteString(u"Name", column != nullptr ? column->GetName() : pair->FieldName, 0);
                store.WriteString(u"Referenced", target != nullptr ? target->GetName() : pair->ReferencedFieldName, 0);
            }
        }
        int checkNumber = 0;
        for (const ZVCheckConstraint& check : azure->GetCheckConstraints()) {
            Section c(store, zv::Format(u"Check%d", ++checkNumber), 1);
            store.WriteString(u"Name", check.name, 0);
            store.WriteString(u"Definition", check.definition, 0);
            store.WriteInt(u"Enabled", check.enabled);
        }
    }
    int viewNumber = 0;
    for (CZVQueryInfo* view : database.views) {
        auto* azure = dynamic_cast<CZVMSSQLAzureQueryInfo*>(view);
        ++viewNumber;
        if (azure == nullptr) continue;
        // The view's own layout keeps its statement trees; a view read from
        // a server has its SELECT as text only, kept here.
        Section v(store, zv::Format(u"Query%d", viewNumber), 1);
        store.WriteString(u"Schema", azure->GetViewSchema(), 0);
        if (!azure->GetSQL().empty()) store.WriteString(u"SQL", azure->GetSQL(), 0);
    }
    if (!database.GetCollation().empty()) store.WriteString(u"Collation", database.GetCollation(), 0);
    int sequenceNumber = 0;
    for (const ZVSequenceInfo& sequence : database.GetSequences()) {
        Section q(store, zv::Format(u"Sequence%d", ++sequenceNumber), 1);
        store.WriteString(u"Schema", sequence.schema, 0);
        store.WriteString(u"Name", sequence.name, 0);
        store.WriteString(u"Type", sequence.type, 0);
        store.WriteString(u"Start", sequence.start, 0);
        store.WriteString(u"Increment", sequence.increment, 0);
        store.WriteString(u"Minimum", sequence.minimum, 0);
        store.WriteString(u"Maximum", sequence.maximum, 0);
        store.WriteInt(u"Cycle", sequence.cycle);
        store.WriteInt(u"Cache", sequence.cache);
    }
}

void ReadSqlServerFacts(CZVSerializer& store, CZVMSSQLAzureDatabaseInfo& database) {
    if (!store.ExistSection(kFactsSection)) return;
    Section facts(store, kFactsSection, 0);
    int tableNumber = 0;
    for (CZVTableInfo* table : database.tables) {
        auto* azure = dynamic_cast<CZVMSSQLAzureTableInfo*>(table);
        const std::u16string tableSection = zv::Format(u"Table%d", ++tableNumber);
        if (azure == nullptr || !store.ExistSection(tableSection)) continue;
        Section t(store, tableSection, 0);
        int indexNumber = 0;
        int keyNumber = 0;
        azure->SetTableSchema(store.ReadString(u"Schema", u"", 0));
        int fieldNumber = 0;
        for (CZVFieldInfo* field : table->fields) {
            auto* own = dynamic_cast<CZVMSSQLAzureFieldInfo*>(field);
            const std::u16string fieldSection = zv::Format(u"Field%d", ++fieldNumber);
            if (own == nullptr || !store.ExistSection(fieldSection)) continue;
            Section f(store, fieldSection, 0);
            own->SetSQLType(store.ReadString(u"SQLType", own->GetSQLType(), 0));
            own->SetSQLLength(store.ReadInt(u"Length", static_cast<int>(own->GetSQLLength())));
            own->SetSQlPrec(store.ReadInt(u"Precision", static_cast<int>(own->GetSQLPrec())));
            own->SetSQLScale(store.ReadInt(u"Scale", static_cast<int>(own->GetSQLScale())));
            own->SetNULLable(store.ReadInt(u"Nullable", own->GetNULLable()));
            own->SetAutoIncrement(store.ReadInt(u"AutoIncrement", own->GetAutoIncrement()));
            if (store.ExistKey(u"Default")) {
                own->SetDefault(store.ReadString(u"Default", u"", 0), std::u16string());
            } else {
                own->SetDefault(static_cast<CZVVariant*>(nullptr), std::u16string());
            }
            own->SetDefaultExpression(store.ReadString(u"DefaultExpression", u"", 0));
            own->SetDefaultName(store.ReadString(u"DefaultName", u"", 0));
            own->SetCollation(store.ReadString(u"Collation", u"", 0));
            own->SetAutoIncrementStartValue(store.ReadInt(u"AutoIncrementStart", 1));
            own->SetAutoIncrementStepValue(store.ReadInt(u"AutoIncrementStep", 1));
            own->SetComputedDefinition(store.ReadString(u"Computed", u"", 0), store.ReadInt(u"Persisted", 0));
            own->SetFractionDigits(store.ReadInt(u"FractionDigits", -1));
        }
        for (CZVIndexInfo* index : table->indexes) {
            auto* own = dynamic_cast<CZVMSSQLAzureIndexInfo*>(index);
            const std::u16string indexSection = zv::Format(u"Index%d", ++indexNumber);
            if (own == nullptr || !store.ExistSection(indexSection)) continue;
            Section i(store, indexSection, 0);
            own->SetPrimaryKey(store.ReadInt(u"PrimaryKey", 0));
            own->SetUnique(store.ReadInt(u"Unique", 0));
            if (store.ReadInt(u"ClusteringKnown", 0)) {
                own->SetClusteredAsRead(store.ReadInt(u"Clustered", 0));
            } else {
                own->SetClustered(store.ReadInt(u"Clustered", 0));
            }
            own->SetIsConstraint(store.ReadInt(u"IsConstraint", 0));
            own->SetKeepName(store.ReadInt(u"KeepName", 0));
            own->SetFilterDefinition(store.ReadString(u"Filter", u"", 0));
            std::vector<std::u16string> included;
            for (int n = 1; store.ExistSection(zv::Format(u"Include%d", n)); ++n) {
                Section c(store, zv::Format(u"Include%d", n), 0);
                included.push_back(store.ReadString(u"Name", u"", 0));
            }
            own->SetIncludedColumns(std::move(included));
            own->fields.Clear();
            for (int n = 1; store.ExistSection(zv::Format(u"Column%d", n)); ++n) {
                Section c(store, zv::Format(u"Column%d", n), 0);
                auto* entry = new CZVMSSQLAzureIndexFieldInfo();
                entry->FieldName = store.ReadString(u"Name", u"", 0);
                entry->SetOrder(store.ReadInt(u"Order", 1));
                own->fields.push_back(entry);
            }
        }
        for (CZVForeignKeyInfo* key : table->foreignKeys) {
            auto* own = dynamic_cast<CZVMSSQLAzureForeignKeyInfo*>(key);
            const std::u16string keySection = zv::Format(u"ForeignKey%d", ++keyNumber);
            if (own == nullptr || !store.ExistSection(keySection)) continue;
            Section k(store, keySection, 0);
            own->SetReferencedTable(store.ReadString(u"ReferencedTable", u"", 0));
            own->SetActionUpdate(static_cast<ForeignActions>(store.ReadInt(u"ActionUpdate", faNoAction)));
            own->SetActionDelete(static_cast<ForeignActions>(store.ReadInt(u"ActionDelete", faNoAction)));
            own->SetEnforceIntegrity(store.ReadInt(u"EnforceIntegrity", 1));
            own->fields.Clear();
            for (int n = 1; store.ExistSection(zv::Format(u"Pair%d", n)); ++n) {
                Section c(store, zv::Format(u"Pair%d", n), 0);
                auto* pair = new CZVMSSQLAzureForeignKeyFieldInfo();
                pair->FieldName = store.ReadString(u"Name", u"", 0);
                pair->ReferencedFieldName = store.ReadString(u"Referenced", u"", 0);
                own->fields.push_back(pair);
            }
        }
        azure->GetCheckConstraints().clear();
        for (int n = 1; store.ExistSection(zv::Format(u"Check%d", n)); ++n) {
            Section c(store, zv::Format(u"Check%d", n), 0);
            azure->GetCheckConstraints().push_back(
                {store.ReadString(u"Name", u"", 0), store.ReadString(u"Definition", u"", 0), store.ReadInt(u"Enabled", 1)});
        }
    }
    int viewNumber = 0;
    for (CZVQueryInfo* view : database.views) {
        auto* azure = dynamic_cast<CZVMSSQLAzureQueryInfo*>(view);
        const std::u16string viewSection = zv::Format(u"Query%d", ++viewNumber);
        if (azure == nullptr || !store.ExistSection(viewSection)) continue;
        Section v(store, viewSection, 0);
        azure->SetViewSchema(store.ReadString(u"Schema", u"", 0));
        if (store.ExistKey(u"SQL")) azure->SetSQL(store.ReadString(u"SQL", u"", 0));
    }
    database.SetCollation(store.ReadString(u"Collation", u"", 0));
    database.GetSequences().clear();
    for (int n = 1; store.ExistSection(zv::Format(u"Sequence%d", n)); ++n) {
        Section q(store, zv::Format(u"Sequence%d", n), 0);
        ZVSequenceInfo sequence;
        sequence.schema = store.ReadString(u"Schema", u"dbo", 0);
        sequence.name = store.ReadString(u"Name", u"", 0);
        sequence.type = store.ReadString(u"Type", u"bigint", 0);
        sequence.start = store.ReadString(u"Start", u"", 0);
        sequence.increment = store.ReadString(u"Increment", u"", 0);
        sequence.minimum = store.ReadString(u"Minimum", u"", 0);
        sequence.maximum = store.ReadString(u"Maximum", u"", 0);
        sequence.cycle = store.ReadInt(u"Cycle", 0);
        sequence.cache = store.ReadInt(u"Cache", -1);
        database.GetSequences().push_back(sequence);
    }
}

}  // namespace

std::unique_ptr<CZVMSSQLAzureDatabaseInfo> ReadDatabaseFile(const std::u16string& path) {
    CZVFileSerializer store(path);
    if (!store.ExistSection(kDatabaseSection)) {
        throw CZVMSSQLAzureException(zv::Format(u"%s holds no database description.", path), 0);
    }
    auto database = std::make_unique<CZVMSSQLAzureDatabaseInfo>();
    CZVMSSQLAzureClassFactory factory;
    store.OpenSection(kDatabaseSection, 0);
    try {
        database->UnSerialize(&store, &factory);
    } catch (...) {
        store.CloseSection();
        throw;
    }
    store.CloseSection();
    ReadSqlServerFacts(store, *database);
    database->AdoptMembers();
    for (CZVTableInfo* table : database->tables) table->AdoptMembers();
    database->BindMembers();
    database->CollectObjects();
    return database;
}

void WriteDatabaseFile(CZVMSSQLAzureDatabaseInfo& database, const std::u16string& path) {
    CZVFileSerializer store(path);
    store.DeleteSection(kDatabaseSection);
    store.OpenSection(kDatabaseSection, 1);
    database.Serialize(&store);
    store.CloseSection();
    WriteSqlServerFacts(store, database);
    store.Save();
}

std::u16string TypeErrorName(ZVTypeErrors error) {
    switch (error) {
    case teNone: return u"teNone";
    case teNotSelected: return u"teNotSelected";
    case teBadName: return u"teBadName";
    case teIndexColumns: return u"teIndexColumns";
    case teForeignKeyColumns: return u"teForeignKeyColumns";
    case teForeignKeyCycle: return u"teForeignKeyCycle";
    case teForeignKeySelf: return u"teForeignKeySelf";
    case teDuplicateName: return u"teDuplicateName";
    case teForeignKeyTypeMismatch: return u"teForeignKeyTypeMismatch";
    case teIndexOnLargeObject: return u"teIndexOnLargeObject";
    case teForeignKeyNoKey: return u"teForeignKeyNoKey";
    case teAutoIncrementNotIndexed: return u"teAutoIncrementNotIndexed";
    case teRequiredColumnNotSelected: return u"teRequiredColumnNotSelected";
    case teNoClusteredIndex: return u"teNoClusteredIndex";
    case teBadExpression: return u"teBadExpression";
    }
    return zv::Format(u"%d", static_cast<int>(error));
}

std::vector<DescriptionProblem> CheckDatabase(CZVMSSQLAzureDatabaseInfo& database) {
    std::vector<DescriptionProblem> problems;
    for (CZVTableInfo* table : database.tables) {
        if (table == nullptr || !table->GetSelected()) continue;
        const std::size_t before = problems.size();
        auto note = [&](CZVObjectInfo* member, const char16_t* kind) {
            if (member == nullptr || !member->GetSelected()) return;
            const ZVTypeErrors error = member->GetCorrect();
            if (error != teNone) problems.push_back({table->GetName(), std::u16string(kind) + member->GetName(), error});
        };
        for (CZVFieldInfo* field : table->fields) note(field, u"column ");
        for (CZVIndexInfo* index : table->indexes) note(index, u"index ");
        for (CZVForeignKeyInfo* key : table->foreignKeys) note(key, u"foreign key ");
        // The table's own rules; a member fault it repeats is not listed twice.
        const ZVTypeErrors own = table->GetCorrect();
        bool repeated = false;
        for (std::size_t i = before; i < problems.size(); ++i) repeated = repeated || problems[i].error == own;
        if (own != teNone && !repeated) problems.push_back({table->GetName(), std::u16string(), own});
    }
    return problems;
}

std::vector<CZVMSSQLAzureTableInfo*> CreationOrder(CZVMSSQLAzureDatabaseInfo& database) {
    std::vector<CZVMSSQLAzureTableInfo*> pending;
    for (CZVTableInfo* table : database.tables) {
        auto* azure = dynamic_cast<CZVMSSQLAzureTableInfo*>(table);
        if (azure != nullptr && azure->GetSelected()) pending.push_back(azure);
    }
    std::vector<CZVMSSQLAzureTableInfo*> ordered;
    std::set<std::u16string> placed;
    auto ready = [&](CZVMSSQLAzureTableInfo* table) {
        for (CZVForeignKeyInfo* key : table->foreignKeys) {
            if (key == nullptr || !key->GetSelected()) continue;
            CZVTableInfo* referenced = database.GetTableByID(key->GetReferencedTableID());
            if (referenced == nullptr || referenced == table || !referenced->GetSelected()) continue;
            if (placed.count(referenced->GetID()) == 0) return false;
        }
        return true;
    };
    while (!pending.empty()) {
        bool progressed = false;
        for (auto it = pending.begin(); it != pending.end();) {
            if (ready(*it)) {
                placed.insert((*it)->GetID());
                ordered.push_back(*it);
                it = pending.erase(it);
                progressed = true;
            } else {
                ++it;
            }
        }
        if (!progressed) {
            // A cycle: the first table of it goes next.
            placed.insert(pending.front()->GetID());
            ordered.push_back(pending.front());
            pending.erase(pending.begin());
        }
    }
    return ordered;
}

std::u16string DescribeProblem(const DescriptionProblem& problem) {
    return u"table " + problem.table + (problem.member.empty() ? u"" : u", " + problem.member) + u": " +
           TypeErrorName(problem.error) + zv::Format(u" (%d)", static_cast<int>(problem.error));
}

std::u16string CreationScript(CZVMSSQLAzureDatabaseInfo& database) {
    std::u16string script;
    for (CZVMSSQLAzureTableInfo* table : CreationOrder(database)) {
        const std::u16string schema = SchemaOf(*table);
        script += u"-- " + zv::BracketName(schema) + u"." + zv::BracketName(table->GetName()) + u"\n" +
                  CZVMSSQLAzureTableSet::BuildAddTableSQL(table, schema) + u"\n";
    }
    return script;
}

std::u16string SchemaOf(const CZVMSSQLAzureTableInfo& table) {
    return zv::EffectiveSchema(table.GetTableSchema());
}

}  // namespace zv::structure
