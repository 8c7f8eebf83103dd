#pragma once

#include <string>
#include <vector>

#include "frame/ZVExport.h"

// The host's settings store: a tree of named sections holding keyed integer
// and string values. One section is current; opening a subsection makes it
// current and closing returns to the enclosing one.
class ZV_EXPORT CZVSerializer {
public:
    virtual ~CZVSerializer();
    // Names of the current section's subsections, in the order written.
    virtual std::vector<std::u16string> GetSectionNames() = 0;
    // Keys of the current section's values, in the order written.
    virtual std::vector<std::u16string> GetKeyNames() = 0;
    virtual int ExistSection(std::u16string name) = 0;
    virtual int ExistKey(std::u16string key) = 0;
    // create: non-zero when writing. A section opened without create that
    // does not exist is current but empty, and disappears when closed.
    virtual void OpenSection(std::u16string name, int create) = 0;
    virtual void CloseSection() = 0;
    virtual void DeleteSection(std::u16string name) = 0;
    virtual void DeleteKey(std::u16string key) = 0;
    virtual int ReadInt(std::u16string key, int defaultValue) = 0;
    // Protected values (credentials) are kept protected by the store and
    // returned in clear.
    virtual std::u16string ReadString(std::u16string key, std::u16string defaultValue, int isProtected) = 0;
    virtual void WriteInt(std::u16string key, int value) = 0;
    virtual void WriteString(std::u16string key, std::u16string value, int isProtected) = 0;
};
