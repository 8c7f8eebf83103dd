#include "frame/CZVMemorySerializer.h"

#include <charconv>

#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"

using Section = CZVMemorySerializer::Section;
using Value = CZVMemorySerializer::Value;

Value* Section::FindValue(std::u16string_view key) {
    for (auto& v : values)
        if (zv::EqualsNoCase(v.key, key)) return &v;
    return nullptr;
}

Section* Section::FindSection(std::u16string_view name) {
    for (auto& s : sections)
        if (zv::EqualsNoCase(s.first, name)) return s.second.get();
    return nullptr;
}

std::unique_ptr<Section> Section::Clone() const {
    auto copy = std::make_unique<Section>();
    copy->values = values;
    for (const auto& s : sections) copy->sections.emplace_back(s.first, s.second->Clone());
    return copy;
}

CZVMemorySerializer::CZVMemorySerializer() : m_root(std::make_unique<Section>()) {}

CZVMemorySerializer::CZVMemorySerializer(const CZVMemorySerializer& other)
    : CZVSerializer(), m_root(other.m_root->Clone()) {}

CZVMemorySerializer& CZVMemorySerializer::operator=(const CZVMemorySerializer& other) {
    if (this != &other) SetRoot(other.m_root->Clone());
    return *this;
}

CZVMemorySerializer::~CZVMemorySerializer() = default;

Section& CZVMemorySerializer::Root() { return *m_root; }
const Section& CZVMemorySerializer::Root() const { return *m_root; }

void CZVMemorySerializer::SetRoot(std::unique_ptr<Section> root) {
    m_levels.clear();
    m_root = root ? std::move(root) : std::make_unique<Section>();
}

Section& CZVMemorySerializer::Current() { return m_levels.empty() ? *m_root : *m_levels.back().section; }

Section& CZVMemorySerializer::CurrentForWrite() {
    // Attach detached sections from the outermost inwards; the Section
    // objects themselves do not move, so the level pointers stay valid.
    Section* parent = m_root.get();
    for (auto& level : m_levels) {
        if (level.detached) parent->sections.emplace_back(level.name, std::move(level.detached));
        parent = level.section;
    }
    return Current();
}

Value& CZVMemorySerializer::ValueForWrite(std::u16string key) {
    Section& section = CurrentForWrite();
    Value fresh;
    if (Value* v = section.FindValue(key)) {
        fresh.key = std::move(v->key);
        *v = std::move(fresh);
        return *v;
    }
    fresh.key = std::move(key);
    section.values.push_back(std::move(fresh));
    return section.values.back();
}

std::vector<std::u16string> CZVMemorySerializer::GetSectionNames() {
    std::vector<std::u16string> names;
    for (const auto& s : Current().sections) names.push_back(s.first);
    return names;
}

std::vector<std::u16string> CZVMemorySerializer::GetKeyNames() {
    std::vector<std::u16string> names;
    for (const auto& v : Current().values) names.push_back(v.key);
    return names;
}

int CZVMemorySerializer::ExistSection(std::u16string name) { return Current().FindSection(name) ? 1 : 0; }

int CZVMemorySerializer::ExistKey(std::u16string key) { return Current().FindValue(key) ? 1 : 0; }

void CZVMemorySerializer::OpenSection(std::u16string name, int create) {
    Level level;
    if (Section* existing = Current().FindSection(name)) {
        level.section = existing;
    } else if (create) {
        Section& parent = CurrentForWrite();
        parent.sections.emplace_back(name, std::make_unique<Section>());
        level.section = parent.sections.back().second.get();
    } else {
        // Opened for reading: kept only if something is written into it.
        level.detached = std::make_unique<Section>();
        level.section = level.detached.get();
    }
    level.name = std::move(name);
    m_levels.push_back(std::move(level));
}

void CZVMemorySerializer::CloseSection() {
    if (m_levels.empty())
        throw CZVMSSQLAzureException(u"Settings store: CloseSection without an open section", 0);
    m_levels.pop_back();
}

void CZVMemorySerializer::DeleteSection(std::u16string name) {
    auto& sections = Current().sections;
    for (auto it = sections.begin(); it != sections.end(); ++it)
        if (zv::EqualsNoCase(it->first, name)) {
            // Deleting a section that is open further down is not possible
            // from here: only the current section's children are reachable.
            sections.erase(it);
            return;
        }
}

void CZVMemorySerializer::DeleteKey(std::u16string key) {
    auto& values = Current().values;
    for (auto it = values.begin(); it != values.end(); ++it)
        if (zv::EqualsNoCase(it->key, key)) {
            values.erase(it);
            return;
        }
}

namespace {
bool ParseInt(std::u16string_view text, std::int32_t& out) {
    std::string ascii;
    for (char16_t c : zv::Trim(text)) {
        if (c > 0x7F) return false;
        ascii.push_back(static_cast<char>(c));
    }
    if (ascii.empty()) return false;
    const char* first = ascii.data();
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, ascii.data() + ascii.size(), out);
    return ec == std::errc() && ptr == ascii.data() + ascii.size();
}

[[noreturn]] void ThrowLocked(const std::u16string& key) {
    throw CZVMSSQLAzureException(
        zv::Format(u"Settings store: the protected value \"%s\" cannot be opened (no key or a wrong key)", key), 0);
}
}  // namespace

int CZVMemorySerializer::ReadInt(std::u16string key, int defaultValue) {
    const Value* v = Current().FindValue(key);
    if (!v) return defaultValue;
    if (v->locked) ThrowLocked(v->key);
    if (v->isInt) return v->intValue;
    std::int32_t parsed = 0;
    return ParseInt(v->text, parsed) ? parsed : defaultValue;
}

std::u16string CZVMemorySerializer::ReadString(std::u16string key, std::u16string defaultValue, int) {
    const Value* v = Current().FindValue(key);
    if (!v) return defaultValue;
    if (v->locked) ThrowLocked(v->key);
    if (v->isInt) return zv::Format(u"%d", v->intValue);
    return v->text;
}

void CZVMemorySerializer::WriteInt(std::u16string key, int value) {
    Value& v = ValueForWrite(std::move(key));
    v.isInt = true;
    v.intValue = value;
}

void CZVMemorySerializer::WriteString(std::u16string key, std::u16string value, int isProtected) {
    Value& v = ValueForWrite(std::move(key));
    v.text = std::move(value);
    v.isProtected = isProtected != 0;
}

void CZVMemorySerializer::Clear() { SetRoot(nullptr); }

int CZVMemorySerializer::GetDepth() const { return static_cast<int>(m_levels.size()); }

std::vector<std::u16string> CZVMemorySerializer::GetCurrentPath() const {
    std::vector<std::u16string> path;
    for (const auto& level : m_levels) path.push_back(level.name);
    return path;
}
