#pragma once

// The lookup shared by the descriptions that bind to a table's columns
// (index entries, foreign-key pairs): the binding of a column ID.

#include <string>

#include "model/ZVOwnedList.h"

namespace zv {

template <class Binding>
Binding* FindBindingByFieldID(const OwnedList<Binding>& bindings, const std::u16string& id) {
    if (id.empty()) return nullptr;
    for (Binding* binding : bindings)
        if (binding->GetFieldID() == id) return binding;
    return nullptr;
}

}  // namespace zv
