#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/CZVSerializer.h"
#include "frame/ZVExport.h"

// A settings store kept in memory: a tree of sections holding integer and
// string values, in the order they were written.
//
// Behaviour the library and hosts can rely on:
// - Section names and keys are found without regard to case; the spelling
//   of the first write is kept.
// - OpenSection with create keeps an existing section as it is.
// - A section opened without create that does not exist is current and
//   empty; it disappears when closed unless something was written into it
//   (then it is kept, with every enclosing section that was missing).
// - Writing a key that exists replaces its value in place (order kept).
// - ReadInt of a text value parses it as a decimal integer, ReadString of an
//   integer value gives its decimal text; anything else gives the default.
// - CloseSection at the top section throws CZVMSSQLAzureException.
// - Protected values are held in clear in memory; stores that persist
//   (CZVFileSerializer) protect them on their way out.
class ZV_EXPORT CZVMemorySerializer : public CZVSerializer {
public:
    // One stored value.
    struct Value {
        std::u16string key;
        bool isInt = false;
        std::int32_t intValue = 0;
        std::u16string text;
        bool isProtected = false;
        // A protected value that could not be opened (no key or a wrong
        // key): it is kept as stored and reading it throws.
        bool locked = false;
        std::string sealed;
    };
    // One section with its values and subsections, in written order.
    struct Section {
        std::vector<Value> values;
        std::vector<std::pair<std::u16string, std::unique_ptr<Section>>> sections;

        Value* FindValue(std::u16string_view key);
        Section* FindSection(std::u16string_view name);
        std::unique_ptr<Section> Clone() const;
    };

    CZVMemorySerializer();
    CZVMemorySerializer(const CZVMemorySerializer& other);
    CZVMemorySerializer& operator=(const CZVMemorySerializer& other);
    ~CZVMemorySerializer() override;

    std::vector<std::u16string> GetSectionNames() override;
    std::vector<std::u16string> GetKeyNames() override;
    int ExistSection(std::u16string name) override;
    int ExistKey(std::u16string key) override;
    void OpenSection(std::u16string name, int create) override;
    void CloseSection() override;
    void DeleteSection(std::u16string name) override;
    void DeleteKey(std::u16string key) override;
    int ReadInt(std::u16string key, int defaultValue) override;
    std::u16string ReadString(std::u16string key, std::u16string defaultValue, int isProtected) override;
    void WriteInt(std::u16string key, int value) override;
    void WriteString(std::u16string key, std::u16string value, int isProtected) override;

    // Removes every section and value and returns to the top section.
    void Clear();
    // Depth of the current section (0 at the top).
    int GetDepth() const;
    // Names of the open sections from the top, e.g. {"Connection", "Tables"}.
    std::vector<std::u16string> GetCurrentPath() const;

protected:
    Section& Root();
    const Section& Root() const;
    // Replaces the whole tree (and returns to the top section).
    void SetRoot(std::unique_ptr<Section> root);
    // The section that is current; writes go there.
    Section& Current();
    // Makes the current section (and its missing ancestors) part of the tree.
    Section& CurrentForWrite();
    Value& ValueForWrite(std::u16string key);

private:
    struct Level {
        std::u16string name;
        Section* section = nullptr;
        // Set while the section is not (yet) part of the tree.
        std::unique_ptr<Section> detached;
    };
    std::unique_ptr<Section> m_root;
    std::vector<Level> m_levels;
};
