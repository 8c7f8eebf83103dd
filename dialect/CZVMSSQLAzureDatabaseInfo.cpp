#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "frame/ZVString.h"
#include "frame/CZVMSSQLAzureException.h"
#include "dialect/ZVSqlText.h"

#include <unordered_map>
#include <unordered_set>

#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"

CZVMSSQLAzureDatabaseInfo::CZVMSSQLAzureDatabaseInfo() = default;

CZVMSSQLAzureDatabaseInfo::CZVMSSQLAzureDatabaseInfo(const CZVMSSQLAzureDatabaseInfo& source, int selectedOnly)
    : CZVDatabaseInfo(source, selectedOnly),
      m_supportedCharSets(source.m_supportedCharSets),
      m_sequences(source.m_sequences),
      m_strCollation(source.m_strCollation) {
    CollectAll();
}

CZVMSSQLAzureDatabaseInfo& CZVMSSQLAzureDatabaseInfo::operator=(const CZVMSSQLAzureDatabaseInfo& source) {
    if (this == &source) return *this;
    m_collectedIndexes.clear();
    m_collectedForeignKeys.clear();
    CZVDatabaseInfo::operator=(source);
    m_supportedCharSets = source.m_supportedCharSets;
    m_supportedTableTypes.clear();
    m_sequences = source.m_sequences;
    m_strCollation = source.m_strCollation;
    CollectAll();
    return *this;
}

void CZVMSSQLAzureDatabaseInfo::CollectAll() {
    m_collectedIndexes.clear();
    m_collectedForeignKeys.clear();
    for (CZVTableInfo* table : tables) {
        if (table == nullptr) continue;
        for (CZVIndexInfo* index : table->indexes) m_collectedIndexes.push_back(index);
        for (CZVForeignKeyInfo* key : table->foreignKeys) m_collectedForeignKeys.push_back(key);
    }
    MarkConstraintNameClashes();
}

void CZVMSSQLAzureDatabaseInfo::MarkConstraintNameClashes() {
    auto key = [](CZVTableInfo* table, const std::u16string& name) {
        auto* azure = dynamic_cast<CZVMSSQLAzureTableInfo*>(table);
        return zv::ToLower(azure != nullptr ? azure->GetTableSchema() : std::u16string()) + u"\x01" + zv::ToLower(name);
    };
    auto isConstraint = [](CZVIndexInfo* index) {
        auto* azure = dynamic_cast<CZVMSSQLAzureIndexInfo*>(index);
        return azure != nullptr && (azure->GetPrimaryKey() || azure->GetIsConstraint());
    };
    // How many tables of a schema have a constraint of a name.
    std::unordered_map<std::u16string, std::unordered_set<CZVTableInfo*>> owners;
    for (CZVTableInfo* table : tables) {
        if (table == nullptr) continue;
        for (CZVIndexInfo* index : table->indexes)
            if (isConstraint(index)) owners[key(table, index->CZVIndexInfo::GetName())].insert(table);
        for (CZVForeignKeyInfo* fk : table->foreignKeys)
            if (fk != nullptr) owners[key(table, fk->GetName())].insert(table);
    }
    for (CZVTableInfo* table : tables) {
        if (table == nullptr) continue;
        for (CZVIndexInfo* index : table->indexes) {
            if (!isConstraint(index)) continue;
            const auto& who = owners[key(table, index->CZVIndexInfo::GetName())];
            static_cast<CZVMSSQLAzureIndexInfo*>(index)->SetNameClash(who.size() > 1 || who.count(table) == 0 ? 1 : 0);
        }
    }
}

CZVMSSQLAzureDatabaseInfo::~CZVMSSQLAzureDatabaseInfo() {
    m_collectedIndexes.clear();
    m_collectedForeignKeys.clear();
}

DBTypes CZVMSSQLAzureDatabaseInfo::GetDBType() const { return dbMSSQLAzure; }

ZVTypeErrors CZVMSSQLAzureDatabaseInfo::GetCorrect() { return teNone; }

CZVObjectInfo* CZVMSSQLAzureDatabaseInfo::Clone(int selectedOnly) const {
    return new CZVMSSQLAzureDatabaseInfo(*this, selectedOnly);
}

bool CZVMSSQLAzureDatabaseInfo::operator==(CZVObjectInfo&) { return true; }

bool CZVMSSQLAzureDatabaseInfo::operator!=(CZVObjectInfo&) { return false; }

int CZVMSSQLAzureDatabaseInfo::GetHaveTriggers() const { return 1; }

int CZVMSSQLAzureDatabaseInfo::GetHaveBidirectional() const { return 1; }

std::vector<std::u16string>* CZVMSSQLAzureDatabaseInfo::GetSupportedCharSets() { return &m_supportedCharSets; }

std::vector<std::u16string>* CZVMSSQLAzureDatabaseInfo::GetSupportedTableTypes() {
    m_supportedTableTypes.clear();
    return &m_supportedTableTypes;
}

CZVMSSQLAzureTableInfo* CZVMSSQLAzureDatabaseInfo::NewTableInfo() { return new CZVMSSQLAzureTableInfo(); }

void CZVMSSQLAzureDatabaseInfo::CollectObjects() {
    m_collectedForeignKeys.clear();
    m_collectedIndexes.clear();
    for (CZVTableInfo* table : tables) {
        if (table == nullptr) continue;
        if (CZVIndexInfo* primaryKey = table->GetPrimaryKeyIndex()) m_collectedIndexes.push_back(primaryKey);
        for (CZVForeignKeyInfo* key : table->foreignKeys) m_collectedForeignKeys.push_back(key);
    }
    MarkConstraintNameClashes();
}

std::vector<CZVIndexInfo*> CZVMSSQLAzureDatabaseInfo::GetLiveCollectedIndexes() const {
    std::unordered_set<const CZVIndexInfo*> live;
    for (CZVTableInfo* table : tables) {
        if (table == nullptr) continue;
        for (CZVIndexInfo* index : table->indexes) live.insert(index);
    }
    std::vector<CZVIndexInfo*> out;
    for (CZVIndexInfo* index : m_collectedIndexes) {
        if (live.count(index) != 0) out.push_back(index);
    }
    return out;
}

std::vector<CZVForeignKeyInfo*> CZVMSSQLAzureDatabaseInfo::GetLiveCollectedForeignKeys() const {
    std::unordered_set<const CZVForeignKeyInfo*> live;
    for (CZVTableInfo* table : tables) {
        if (table == nullptr) continue;
        for (CZVForeignKeyInfo* key : table->foreignKeys) live.insert(key);
    }
    std::vector<CZVForeignKeyInfo*> out;
    for (CZVForeignKeyInfo* key : m_collectedForeignKeys) {
        if (live.count(key) != 0) out.push_back(key);
    }
    return out;
}

std::u16string zv::CreateSequenceSQL(const ZVSequenceInfo& sequence) {
    auto number = [&](const std::u16string& text, const char16_t* what) {
        const std::u16string t = zv::Trim(text);
        bool digits = !t.empty();
        for (size_t i = (t.size() > 1 && (t[0] == u'-' || t[0] == u'+')) ? 1 : 0; i < t.size(); ++i)
            digits = digits && t[i] >= u'0' && t[i] <= u'9';
        if (!digits) {
            throw CZVMSSQLAzureException(
                u"The " + std::u16string(what) + u" of sequence " + sequence.name + u" is no integer: " + text, 0);
        }
        return t;
    };
    if (!zv::IsPlainIdentifier(sequence.type)) {
        throw CZVMSSQLAzureException(u"The type of sequence " + sequence.name + u" is no type name: " + sequence.type, 0);
    }
    std::u16string sql = u"CREATE SEQUENCE " + zv::BracketName(zv::EffectiveSchema(sequence.schema)) +
                         u"." + zv::BracketName(sequence.name) + u" AS " + zv::BracketName(sequence.type);
    if (!sequence.start.empty()) sql += u" START WITH " + number(sequence.start, u"start");
    if (!sequence.increment.empty()) sql += u" INCREMENT BY " + number(sequence.increment, u"increment");
    if (!sequence.minimum.empty()) sql += u" MINVALUE " + number(sequence.minimum, u"minimum");
    if (!sequence.maximum.empty()) sql += u" MAXVALUE " + number(sequence.maximum, u"maximum");
    sql += sequence.cycle ? u" CYCLE" : u" NO CYCLE";
    if (sequence.cache == 0) sql += u" NO CACHE";
    if (sequence.cache > 0) sql += zv::Format(u" CACHE %d", sequence.cache);
    return sql + u";";
}
