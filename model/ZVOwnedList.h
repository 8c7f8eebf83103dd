#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace zv {

// An ordered list of owned pointers. The list deletes its entries when it is
// destroyed, cleared, or when an entry is removed; Take gives an entry back
// to the caller without deleting it. Entries are appended with push_back (or
// Add), which takes over ownership of the pointer. Copying is not allowed:
// descriptions copy their lists deeply, entry by entry.
template <class T>
class OwnedList {
public:
    using value_type = T*;
    using iterator = typename std::vector<T*>::iterator;
    using const_iterator = typename std::vector<T*>::const_iterator;

    OwnedList() = default;
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    OwnedList(OwnedList&& other) noexcept : m_items(std::move(other.m_items)) { other.m_items.clear(); }
    OwnedList& operator=(OwnedList&& other) noexcept {
        if (this != &other) {
            Clear();
            m_items = std::move(other.m_items);
            other.m_items.clear();
        }
        return *this;
    }
    ~OwnedList() { Clear(); }

    // Appends an entry and takes it over; a null pointer is ignored.
    void push_back(T* item) {
        if (item) m_items.push_back(item);
    }
    void Add(T* item) { push_back(item); }
    // Inserts an entry before position index (at the end when past it).
    void Insert(std::size_t index, T* item) {
        if (!item) return;
        if (index > m_items.size()) index = m_items.size();
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), item);
    }

    std::size_t size() const { return m_items.size(); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool empty() const { return m_items.empty(); }

    T* operator[](std::size_t index) const { return m_items[index]; }
    // The entry at a 0-based position; null outside the list.
    T* At(long long index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= m_items.size()) return nullptr;
        return m_items[static_cast<std::size_t>(index)];
    }
    T* front() const { return m_items.front(); }
    T* back() const { return m_items.back(); }

    iterator begin() { return m_items.begin(); }
    iterator end() { return m_items.end(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

    // Position of an entry, -1 when it is not in the list.
    int IndexOf(const T* item) const {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == item) return static_cast<int>(i);
        return -1;
    }
    bool Contains(const T* item) const { return IndexOf(item) >= 0; }

    // Removes and deletes the entry at index; false when index is outside.
    bool Remove(std::size_t index) {
        T* item = Take(index);
        if (!item) return false;
        delete item;
        return true;
    }
    // Removes and deletes the given entry; false when it is not listed.
    bool Remove(const T* item) {
        int i = IndexOf(item);
        return i >= 0 && Remove(static_cast<std::size_t>(i));
    }
    // Removes the entry at index and gives it to the caller (null outside).
    T* Take(std::size_t index) {
        if (index >= m_items.size()) return nullptr;
        T* item = m_items[index];
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
        return item;
    }
    // Deletes every entry and empties the list.
    void Clear() {
        std::vector<T*> items;
        items.swap(m_items);
        for (T* item : items) delete item;
    }
    void clear() { Clear(); }

private:
    std::vector<T*> m_items;
};

}  // namespace zv
