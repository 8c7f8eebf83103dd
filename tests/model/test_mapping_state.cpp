#include <gtest/gtest.h>

#include <functional>

#include "ModelTestSupport.h"

using namespace modeltest;

namespace {

// One member of the mapping state: how to set it, how to read it, the store
// section and key it lives under, and the value a new object has.
struct MappingCase {
    const char* member;
    std::function<void(CZVObjectInfo&, int)> set;
    std::function<int(CZVObjectInfo&)> get;
    const char16_t* section;
    const char16_t* key;
    int initial;
    int value = 42;
};

class MappingState : public ::testing::TestWithParam<MappingCase> {};

TEST_P(MappingState, InitialValueStoreKeyRestoreAndConfigure) {
    const MappingCase& c = GetParam();
    CZVGenericFieldInfo object;
    EXPECT_EQ(c.get(object), c.initial) << c.member;

    c.set(object, c.value);
    EXPECT_EQ(c.get(object), c.value) << c.member;
    CZVMemorySerializer store;
    object.Serialize(&store);
    store.OpenSection(c.section, 0);
    EXPECT_EQ(store.ReadInt(c.key, -999), c.value) << c.member;
    store.CloseSection();

    CZVGenericFieldInfo restored;
    restored.UnSerialize(&store, nullptr);
    EXPECT_EQ(c.get(restored), c.value) << c.member;

    CZVGenericFieldInfo configured;
    configured.ConfigureFrom(&object);
    EXPECT_EQ(c.get(configured), c.value) << c.member;

    std::unique_ptr<CZVObjectInfo> clone(object.Clone(0));
    EXPECT_EQ(c.get(*clone), c.value) << c.member;
}

#define MEMBER(name, section, initial)                                                             \
    MappingCase {                                                                                  \
        #name, [](CZVObjectInfo& o, int v) { o.Set##name(static_cast<decltype(o.Get##name())>(v)); }, \
            [](CZVObjectInfo& o) { return static_cast<int>(o.Get##name()); }, section, u## #name, initial \
    }

const MappingCase kMappingCases[] = {
    MEMBER(Length, u"Common", -1),
    MEMBER(LengthMapped, u"Common", -1),
    MEMBER(Scale, u"Common", 0),
    MEMBER(ScaleMapped, u"Common", 0),
    MEMBER(State, u"Common", 1),
    MEMBER(Correct, u"Common", 0),
    MEMBER(DbTypeSrcLast, u"Common", 0),
    MEMBER(DbTypeSrcCur, u"Common", 0),
    MEMBER(AutoIncrMapped, u"Common", 0),
    MEMBER(UnsignedMapped, u"Common", 0),
    MEMBER(IndexOff, u"Common", 0),
    MEMBER(Selected, u"Options", 1),
    MEMBER(LowerCase, u"Options", 0),
    MappingCase{"DataType", [](CZVObjectInfo& o, int v) { o.SetStoredDataType(static_cast<DataTypes>(v)); },
                [](CZVObjectInfo& o) { return static_cast<int>(o.GetStoredDataType()); }, u"Common", u"DataType", 0,
                dtDateTime},
};

#undef MEMBER

INSTANTIATE_TEST_SUITE_P(Members, MappingState, ::testing::ValuesIn(kMappingCases),
                         [](const ::testing::TestParamInfo<MappingCase>& info) { return info.param.member; });

}  // namespace
