#pragma once

// The filter expressions of a recordset: field comparisons (= < > <= >= <>,
// LIKE with * or % wildcards) joined with AND and OR, with parentheses.

#include <memory>
#include <string>
#include <vector>

#include "ado/ZVProvider.h"

namespace zv {

class AdoFilter {
public:
    // Throws CZVComError(adErrInvalidArgument) describing what is wrong.
    static std::shared_ptr<AdoFilter> Parse(const std::u16string& text, const std::vector<ProviderColumn>& columns);
    bool Matches(const ProviderRow& row) const;

    struct Node;
    ~AdoFilter();

private:
    std::unique_ptr<Node> m_root;
};

// Wildcard match of text against a LIKE pattern (* and % any run of
// characters), without regard to case.
bool LikeMatch(std::u16string_view text, std::u16string_view pattern);

}  // namespace zv
