#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/ZVExport.h"
#include "model/CZVFieldInfo.h"
#include "model/CZVObjectInfo.h"
#include "model/SelectItem.h"
#include "model/ZVOwnedList.h"

class CZVDatabaseInfo;
class CZVQueryInfo;

// One member of a UNION: an owned view description, a number and a text
// kept for the host.
class ZV_EXPORT CZVQueryUnionInfo {
public:
    CZVQueryUnionInfo();
    // Takes over the view.
    explicit CZVQueryUnionInfo(CZVQueryInfo* view, int number = 0);
    // Clones the view and copies the number; the text starts empty.
    CZVQueryUnionInfo(const CZVQueryUnionInfo& other);
    CZVQueryUnionInfo& operator=(const CZVQueryUnionInfo& other);
    virtual ~CZVQueryUnionInfo();

    CZVQueryInfo* view = nullptr;  // owned
    std::int32_t number = 0;
    std::u16string text;
};

// Description of a view: the common description state and the parsed form
// of its SELECT statement (one item tree per clause), with the maps that tie
// the statement's names to the tables and views of the owning database
// description. The host fills the statement structures; validation and
// name resolution look the names up through the database description.
class ZV_EXPORT CZVQueryInfo : public CZVSourceInfo {
public:
    CZVQueryInfo();
    // Deep copy of the common state (ID included) and of every statement
    // structure; the database pointer is shared; the spare value is not
    // copied. The integer is not used.
    CZVQueryInfo(const CZVQueryInfo& source, int flag = 0);
    CZVQueryInfo& operator=(const CZVQueryInfo& source);
    ~CZVQueryInfo() override;

    // Validation against the database description: are all tables, views
    // and columns the view reads present and selected? Results above 100
    // are warnings.
    ZVTypeErrors GetCorrect() override;
    // Only the common state is stored: a view's statement is not kept.
    void UnSerialize(CZVSerializer* store, CZVClassFactory* factory) override;
    CZVObjectInfo* Clone(int flag) const override;
    // Any two view descriptions are equal.
    bool operator==(CZVObjectInfo& other) override;
    bool operator!=(CZVObjectInfo& other) override;
    CZVFieldInfo* GetFieldByID(std::u16string id) override;
    CZVFieldInfo* GetFieldByName(std::u16string name) override;
    CZVFieldInfo* GetFieldBySrcName(std::u16string name) override;
    ZVTypeErrors GetCorrectAll(int allSelected) override;

    // The SELECT statement (dialect); empty here.
    virtual std::u16string BuildQuerySQL();
    virtual std::u16string GetEmptyText();
    using CZVSourceInfo::Serialize;
    // The common state only; the integer is not used.
    virtual void Serialize(CZVSerializer* store, int flag);
    // Takes over the mapping state of another view.
    virtual void Configure(CZVQueryInfo* source);
    virtual void SetDatabase(CZVDatabaseInfo* database);

    CZVDatabaseInfo* GetDatabase() const;

    // Name resolution over all clauses; run before the statement is built.
    void PrepareForBuild();

    // The statement text: CR LF pairs become one blank, trailing white
    // space is removed.
    std::u16string GetSQL() const;
    void SetSQL(std::u16string text);

    void SetTop(int mode, int count);
    void GetTop(int& mode, int& count) const;
    int IsTop() const;
    int GetTopOption() const;
    void SetTopOption(int option);
    // 1: ALL; 2 or 3: DISTINCT; other values: neither keyword.
    int GetDistinct() const;
    void SetDistinct(int mode);
    // 4: the TOP count is a percentage; other values: a row count.
    int GetTopUnit() const;
    void SetTopUnit(int unit);
    int GetSpareValue() const;
    void SetSpareValue(int value);
    short GetViewWord() const;
    void SetViewWord(short value);

    // The WHERE clause (its children are the condition's items); owned.
    SelectItem* GetWhereItem() const;
    // Deletes the current where item and takes over the new one.
    void SetWhereItem(SelectItem* item);

    // Source lookup through the database description: a table, else a view,
    // by ID or by source name (without regard to case); null when none.
    CZVSourceInfo* FindSourceByID(std::u16string id);
    CZVSourceInfo* FindSourceBySrcName(std::u16string name);

    // Columns the view defines itself, by lower-case column name; owned.
    std::map<std::u16string, std::unique_ptr<CZVFieldInfo>> ownColumns;
    // Each name by which the statement refers to a table or view, mapped to
    // the ID of the description it denotes.
    std::map<std::u16string, std::u16string> sources;
    // The columns the view returns; owned.
    std::map<std::u16string, std::unique_ptr<CFieldObject>> outputColumns;
    // Views nested in this one; owned.
    zv::OwnedList<CZVQueryInfo> subViews;
    zv::OwnedList<SelectItem> selectList;
    zv::OwnedList<SelectItem> fromList;
    zv::OwnedList<SelectItem> orderByList;
    zv::OwnedList<SelectItem> groupByList;
    zv::OwnedList<SelectItem> unionList;
    zv::OwnedList<SelectItem> havingList;
    // The views joined by UNION; owned.
    zv::OwnedList<CZVQueryUnionInfo> unionMembers;

protected:
    // Marks a view as being inside name resolution or validation for the
    // lifetime of the guard; a view met again while marked refers to itself.
    // What a view is inside of, one bit each.
    enum ActiveKind {
        akFieldLookup = 1,
        akResolveColumn = 2,
        akOwnColumn = 4,
        akCorrect = 8,
        akSelectList = 16,
    };
    class ActiveGuard {
    public:
        ActiveGuard(CZVQueryInfo* view, int kind);
        ~ActiveGuard();
        ActiveGuard(const ActiveGuard&) = delete;
        ActiveGuard& operator=(const ActiveGuard&) = delete;
        // False when the view was already active (a self-reference).
        bool Entered() const { return m_entered; }

    private:
        CZVQueryInfo* m_view;
        int m_kind;
        bool m_entered;
    };

    CZVFieldInfo* ResolveColumn(const std::u16string& table, const std::u16string& column);
    CZVFieldInfo* FindColumnInSources(const std::u16string& name);
    bool FindOwnColumn(const std::u16string& first, const std::u16string& second, CZVQueryInfo** found);
    SelectItemField* FindInSelectList(SelectItemField* wanted, bool tablesOnly);
    SelectItemField* FindInItems(zv::OwnedList<SelectItem>& items, SelectItemField* wanted, bool tablesOnly);
    bool ResolveThroughView(SelectItemField* item, CZVSourceInfo* src);
    bool ColumnInFromList(SelectItemField* item);
    void ResolveList(zv::OwnedList<SelectItem>& items);
    void ResolveItem(SelectItem* item);
    // Marks a self-reference found during resolution: Correct := 1.
    void ReportCycle();
    void CopyFrom(const CZVQueryInfo& source);
    void DeleteStatement();
    // The views among the sources, in map order.
    std::vector<CZVQueryInfo*> SourceViews();

    std::int16_t m_nViewWord = 0;
    SelectItem* m_pWhereItem = nullptr;      // owned
    CZVDatabaseInfo* m_pDatabase = nullptr;  // not owned
    std::u16string m_strSQL;
    std::int32_t m_nTop = 0;
    std::int32_t m_nTopOption = 0;
    std::int32_t m_nTopMode = 0;
    std::int32_t m_nTopCount = 0;
    std::int32_t m_nDistinct = 0;
    std::int32_t m_nTopUnit = 0;
    std::int32_t m_nSpareValue = 0;
    // ActiveKind bits of what the view is inside of.
    std::int32_t m_nActive = 0;
    // Set when a self-reference was met while the view was active.
    std::int32_t m_nCycle = 0;
};
