#pragma once

#include <string>

class CZVClassFactory;
class CZVSerializer;

namespace zv {

// Opens a section of a store and closes it again when the scope ends, also
// when reading throws, so that the store is left at the section it was in.
class SectionScope {
public:
    SectionScope(CZVSerializer* store, const std::u16string& name, int create);
    ~SectionScope();
    SectionScope(const SectionScope&) = delete;
    SectionScope& operator=(const SectionScope&) = delete;

private:
    CZVSerializer* m_store;
};

// Throws CZVMSSQLAzureException when a description that a settings store
// asks for cannot be made: no class factory, or the factory gave nothing.
void RequireFactory(CZVClassFactory* factory, const char16_t* what);
template <class T>
T* RequireMade(T* made, const char16_t* what, const std::u16string& section);
void ThrowNotMade(const char16_t* what, const std::u16string& section);

// Called in a list section just written with the members prefix1 ..
// prefixCount: deletes every other subsection, so that the members of an
// earlier, longer list written into the same store are not read back.
void DeleteStaleMembers(CZVSerializer* store, const std::u16string& prefix, int count);

template <class T>
T* RequireMade(T* made, const char16_t* what, const std::u16string& section) {
    if (!made) ThrowNotMade(what, section);
    return made;
}

}  // namespace zv
