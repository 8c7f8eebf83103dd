#pragma once

#include <string>

class CZVClassFactory;

namespace zv {

// Throws CZVMSSQLAzureException when a description that a settings store
// asks for cannot be made: no class factory, or the factory gave nothing.
void RequireFactory(CZVClassFactory* factory, const char16_t* what);
template <class T>
T* RequireMade(T* made, const char16_t* what, const std::u16string& section);
void ThrowNotMade(const char16_t* what, const std::u16string& section);

template <class T>
T* RequireMade(T* made, const char16_t* what, const std::u16string& section) {
    if (!made) ThrowNotMade(what, section);
    return made;
}

}  // namespace zv
