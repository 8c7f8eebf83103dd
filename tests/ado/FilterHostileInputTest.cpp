// Recordset filters from outside: deep nesting fails clearly, long chains of AND and OR evaluate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdoTestSupport.h"
#include "ado/ZVAdoFilter.h"

using adotest::ErrorOf;

namespace {

std::vector<zv::ProviderColumn> Columns() {
    zv::ProviderColumn age;
    age.name = u"age";
    age.type = adInteger;
    zv::ProviderColumn name;
    name.name = u"name";
    name.type = adVarWChar;
    return {age, name};
}

bool Matches(const std::u16string& filter, const zv::ProviderRow& row) {
    return zv::AdoFilter::Parse(filter, Columns())->Matches(row);
}

std::u16string Nested(int levels, const std::u16string& inner) {
    return std::u16string(static_cast<std::size_t>(levels), u'(') + inner +
           std::u16string(static_cast<std::size_t>(levels), u')');
}

std::u16string Chain(int terms, const std::u16string& term, const std::u16string& op) {
    std::u16string s = term;
    for (int k = 1; k < terms; ++k) s += op + term;
    return s;
}

const zv::ProviderRow kAnna{ZVAdoValue(31), ZVAdoValue(u"Anna")};
const zv::ProviderRow kBert{ZVAdoValue(17), ZVAdoValue(u"bert")};

TEST(FilterNesting, UpTo128LevelsOfParenthesesAreRead) {
    EXPECT_TRUE(Matches(Nested(128, u"age = 31"), kAnna));
    EXPECT_FALSE(Matches(Nested(128, u"age = 31"), kBert));
    EXPECT_TRUE(Matches(u"age = 1 OR " + Nested(127, u"name = 'bert' AND (age < 20)"), kBert));
}

TEST(FilterNesting, DeeperNestingFailsWithAClearError) {
    // 33,700 levels overflowed the stack of an optimised build, 2,750 a
    // sanitized one.
    for (int levels : {129, 2750, 33700}) {
        std::u16string text;
        EXPECT_EQ(ErrorOf([&] { zv::AdoFilter::Parse(Nested(levels, u"age = 31"), Columns()); }, &text),
                  zv::AdoErrorCode(adErrInvalidArgument))
            << levels;
        EXPECT_NE(text.find(u"parentheses are nested more than 128 levels deep"), std::u16string::npos)
            << zv::ToUtf8(text.substr(text.size() - 80));
    }
    // Unclosed: the depth, not the missing parenthesis, is reported first.
    EXPECT_EQ(ErrorOf([&] { zv::AdoFilter::Parse(std::u16string(50000, u'('), Columns()); }),
              zv::AdoErrorCode(adErrInvalidArgument));
}

TEST(FilterChains, LongChainsOfAndAndOrEvaluate) {
    // A chain of 24,000 ANDs overflowed the stack in evaluation.
    const std::u16string all = Chain(30000, u"age > 20", u" AND ");
    EXPECT_TRUE(Matches(all, kAnna));
    EXPECT_FALSE(Matches(all, kBert));
    const std::u16string any = Chain(30000, u"age = 5", u" OR ") + u" OR name = 'bert'";
    EXPECT_FALSE(Matches(any, kAnna));
    EXPECT_TRUE(Matches(any, kBert));
    // AND still binds closer than OR inside a long mixed chain.
    const std::u16string mixed = Chain(20000, u"age = 5 AND name = 'x'", u" OR ") + u" OR age = 17 AND name = 'bert'";
    EXPECT_FALSE(Matches(mixed, kAnna));
    EXPECT_TRUE(Matches(mixed, kBert));
}

}  // namespace
