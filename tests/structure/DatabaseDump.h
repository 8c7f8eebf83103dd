#pragma once

// A database description written out as text, one line per fact, so that two
// descriptions can be compared and their difference read in a failure.

#include <string>

#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/ZVString.h"

namespace structure_test {

inline std::string DumpTable(CZVTableInfo* t) {
    auto* table = static_cast<CZVMSSQLAzureTableInfo*>(t);
    std::u16string out = u"table " + table->GetTableSchema() + u"." + table->GetName() + u" src=" +
                         table->GetSrcName() + u"\n";
    for (CZVFieldInfo* f : table->fields) {
        auto* field = static_cast<CZVMSSQLAzureFieldInfo*>(f);
        CZVVariant* d = field->GetDefault();
        out += zv::Format(u"  column %s %s len=%d prec=%d scale=%d null=%d identity=%d default=%s\n",
                          field->GetName(), field->GetSQLType(), field->GetSQLLength(), field->GetSQLPrec(),
                          field->GetSQLScale(), field->GetNULLable(), field->GetAutoIncrement(),
                          d == nullptr || d->IsNull() ? std::u16string(u"<none>") : d->GetStringValue());
    }
    for (CZVIndexInfo* i : table->indexes) {
        auto* index = static_cast<CZVMSSQLAzureIndexInfo*>(i);
        out += zv::Format(u"  index %s pk=%d unique=%d clustered=%d (", index->GetName(), index->GetPrimaryKey(),
                          index->GetUnique(), index->GetClustered());
        for (CZVIndexFieldInfo* e : index->fields)
            out += e->GetFieldName() + (static_cast<CZVMSSQLAzureIndexFieldInfo*>(e)->GetOrder() ? u" " : u" DESC ");
        out += u")\n";
    }
    for (CZVForeignKeyInfo* k : table->foreignKeys) {
        auto* key = static_cast<CZVMSSQLAzureForeignKeyInfo*>(k);
        out += zv::Format(u"  foreign key %s -> %s update=%d delete=%d enforced=%d (", key->GetName(),
                          key->GetReferencedTable(), static_cast<int>(key->GetActionUpdate()),
                          static_cast<int>(key->GetActionDelete()), key->GetEnforceIntegrity());
        for (CZVForeignKeyFieldInfo* p : key->fields) out += p->FieldName + u"=" + p->ReferencedFieldName + u" ";
        out += u")\n";
    }
    return zv::ToUtf8(out);
}

inline std::string Dump(CZVDatabaseInfo* db) {
    std::string out = "version " + zv::ToUtf8(db->GetVersion()) + " symbols " + zv::ToUtf8(db->GetGarbageSymbols()) +
                      " replace " + zv::ToUtf8(db->GetGarbageReplace()) + "\n";
    for (CZVTableInfo* t : db->tables) out += DumpTable(t);
    for (CZVQueryInfo* v : db->views)
        out += "view " + zv::ToUtf8(v->GetName()) + " src=" + zv::ToUtf8(v->GetSrcName()) + ": " +
               zv::ToUtf8(v->GetSQL()) + "\n";
    return out;
}

}  // namespace structure_test
