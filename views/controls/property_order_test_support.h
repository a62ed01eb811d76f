#pragma once

// Test support: a holder's property names in the order they were added.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "properties/property_holder.h"

namespace Plexa::Testing {

inline std::vector<std::string> InOrder(const Util::PropertyHolder& holder) {
    std::vector<std::pair<int32_t, std::string>> entries;
    for (const auto& [name, entry] : holder.GetProperties()) entries.emplace_back(entry.order, name.ToStdString());
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> names;
    for (const auto& [order, name] : entries) names.push_back(name);
    return names;
}

}  // namespace Plexa::Testing
