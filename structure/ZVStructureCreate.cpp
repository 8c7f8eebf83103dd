// Creating a described structure whole: schemas, sequences, tables, then their foreign keys, then views in dependency order.

#include "structure/ZVStructureCreate.h"

#include <set>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureQueryInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureQuery.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "structure/ZVDescriptionFile.h"
#include "dialect/ZVSqlText.h"
#include "structure/ZVStructureBatch.h"

namespace zv::structure {

namespace {

std::u16string ViewSchema(CZVQueryInfo* view) {
    auto* azure = dynamic_cast<CZVMSSQLAzureQueryInfo*>(view);
    return zv::EffectiveSchema(azure != nullptr ? azure->GetViewSchema() : std::u16string());
}

std::u16string QualifiedName(const std::u16string& schema, const std::u16string& name) {
    return zv::BracketName(schema) + u"." + zv::BracketName(name);
}

bool IsNameChar(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'@' || c == u'#' || c == u'$' || c > 0x7f;
}

// Whether the SELECT text names the view: as a whole word, bare or between
// brackets or double quotes (a schema in front changes neither form).
bool Mentions(const std::u16string& text, const std::u16string& name) {
    const std::u16string haystack = zv::ToLower(text);
    const std::u16string needle = zv::ToLower(name);
    if (needle.empty()) return false;
    for (std::size_t at = haystack.find(needle); at != std::u16string::npos; at = haystack.find(needle, at + 1)) {
        const char16_t before = at == 0 ? u' ' : haystack[at - 1];
        const std::size_t end = at + needle.size();
        const char16_t after = end >= haystack.size() ? u' ' : haystack[end];
        const bool bracketed = (before == u'[' && after == u']') || (before == u'"' && after == u'"');
        if (bracketed || (!IsNameChar(before) && !IsNameChar(after))) return true;
    }
    return false;
}

std::u16string SelectTextOf(CZVQueryInfo* view) {
    return view->selectList.size() != 0 ? view->BuildQuerySQL() : view->GetSQL();
}

std::u16string EnsureSchemaSQL(const std::u16string& schema) {
    return u"IF SCHEMA_ID(" + zv::TextLiteral(schema, true) + u") IS NULL EXEC (" +
           zv::TextLiteral(u"CREATE SCHEMA " + zv::BracketName(schema), true) + u");";
}

}  // namespace

std::vector<CZVQueryInfo*> ViewCreationOrder(CZVMSSQLAzureDatabaseInfo& database) {
    std::vector<CZVQueryInfo*> pending;
    for (CZVQueryInfo* view : database.views)
        if (view != nullptr && view->GetSelected()) pending.push_back(view);
    std::vector<CZVQueryInfo*> ordered;
    std::set<CZVQueryInfo*> placed;
    auto ready = [&](CZVQueryInfo* view) {
        const std::u16string text = SelectTextOf(view);
        for (CZVQueryInfo* other : pending) {
            if (other != view && placed.count(other) == 0 && Mentions(text, other->GetName())) return false;
        }
        return true;
    };
    while (placed.size() < pending.size()) {
        bool progressed = false;
        for (CZVQueryInfo* view : pending) {
            if (placed.count(view) == 0 && ready(view)) {
                placed.insert(view);
                ordered.push_back(view);
                progressed = true;
            }
        }
        if (!progressed) {
            // A cycle (or a name that only looks like a reference): the
            // first view left goes next.
            for (CZVQueryInfo* view : pending) {
                if (placed.count(view) == 0) {
                    placed.insert(view);
                    ordered.push_back(view);
                    break;
                }
            }
        }
    }
    return ordered;
}

std::vector<StructureBatch> StructureBatches(CZVMSSQLAzureDatabaseInfo& database, const StructureOptions& options) {
    std::vector<StructureBatch> batches;
    const std::vector<CZVMSSQLAzureTableInfo*> tables = CreationOrder(database);
    const std::vector<CZVQueryInfo*> views =
        options.withViews ? ViewCreationOrder(database) : std::vector<CZVQueryInfo*>();

    // Schemas in the order they are first used.
    std::vector<std::u16string> schemas;
    auto useSchema = [&](const std::u16string& schema) {
        for (const std::u16string& known : schemas)
            if (zv::EqualsNoCase(known, schema)) return;
        schemas.push_back(schema);
    };
    if (options.withSequences)
        for (const ZVSequenceInfo& sequence : database.GetSequences())
            useSchema(zv::EffectiveSchema(sequence.schema));
    for (CZVMSSQLAzureTableInfo* table : tables) useSchema(SchemaOf(*table));
    for (CZVQueryInfo* view : views) useSchema(ViewSchema(view));
    for (const std::u16string& schema : schemas) batches.push_back({u"schema " + zv::BracketName(schema), EnsureSchemaSQL(schema)});

    if (options.withSequences) {
        for (const ZVSequenceInfo& sequence : database.GetSequences()) {
            batches.push_back({u"sequence " + QualifiedName(zv::EffectiveSchema(sequence.schema), sequence.name),
                               CreateSequenceSQL(sequence)});
        }
    }
    // Every table first, without its foreign keys; then the keys, when
    // every table they may reference (itself, one created later, one of a
    // cycle) exists.
    std::vector<StructureBatch> keys;
    for (CZVMSSQLAzureTableInfo* table : tables) {
        const std::u16string schema = SchemaOf(*table);
        const CZVMSSQLAzureTableSet::TableStatements parts =
            CZVMSSQLAzureTableSet::BuildTableStatements(table, schema, false);
        const std::u16string name = QualifiedName(schema, table->GetName());
        batches.push_back({u"table " + name, parts.createTable + parts.indexes + parts.checkStates});
        if (!parts.keys.empty()) keys.push_back({u"foreign keys of " + name, parts.keys + parts.keyStates});
    }
    batches.insert(batches.end(), keys.begin(), keys.end());
    for (CZVQueryInfo* view : views) {
        const std::u16string schema = ViewSchema(view);
        batches.push_back({u"view " + QualifiedName(schema, view->GetName()), CZVMSSQLAzureQuery::BuildCreateSQL(view, schema)});
    }
    return batches;
}

StructureReport CreateStructure(CZVMSSQLAzureDatabaseConnection& connection, CZVMSSQLAzureDatabaseInfo& database,
                                const StructureOptions& options) {
    const std::vector<StructureBatch> batches = StructureBatches(database, options);
    StructureReport report;
    TransactionGuard transaction(connection);
    for (const StructureBatch& batch : batches) {
        if (!connection.RunSQL(batch.sql)) {
            throw CZVMSSQLAzureException(u"Error in creating " + batch.what + u": the statement gave a result back", 1);
        }
        report.created.push_back(batch.what);
    }
    transaction.Commit();
    return report;
}

std::u16string StructureScript(CZVMSSQLAzureDatabaseInfo& database, const StructureOptions& options) {
    std::u16string script;
    for (const StructureBatch& batch : StructureBatches(database, options)) {
        script += u"-- " + batch.what + u"\n" + batch.sql + u"\nGO\n";
    }
    return script;
}

bool CreateDatabaseIfMissing(CZVMSSQLAzureDatabaseConnection& connection, const std::u16string& name,
                             const std::u16string& collation) {
    if (connection.ExistDB(name)) {
        connection.SelectDB(name);
        return false;
    }
    if (collation.empty()) {
        connection.NewDB(name);
    } else {
        if (!zv::IsPlainIdentifier(collation)) {
            throw CZVMSSQLAzureException(u"The collation of database " + name + u" is no collation name: " + collation, 0);
        }
        connection.RunSQL(u"CREATE DATABASE " + zv::BracketName(name) + u" COLLATE " + collation);
    }
    connection.SelectDB(name);
    return true;
}

}  // namespace zv::structure
