#pragma once

// The window tree's model, apart from its tree list: the live-design hierarchy in depth-first pre-order,
// the colour each row gets from its object's state, and the pairing of row ids with objects. The pairing
// keeps each row's parent row, so dropping a row drops the rows below it without asking their objects,
// which may be gone already by then. UI thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "vnbase/util/string.h"

namespace Tamsel {
class DesignInterface;
}

namespace UI::WindowTreeRows {

/// The legend's swatches, in the order the legend lists them, and the row colours they explain.
inline constexpr uint32_t kHiddenColor = 0xFF777777;
inline constexpr uint32_t kDisabledColor = 0xFFBB0000;
inline constexpr uint32_t kDynamicColor = 0xFF0000BB;
inline constexpr uint32_t kLayoutColor = 0xFF00BB00;

struct LegendItem {
    uint32_t color;
    const char* label;
};
inline constexpr LegendItem kLegend[] = {
    {kHiddenColor, "Hidden"},
    {kDisabledColor, "Disabled"},
    {kDynamicColor, "Created dynamically"},
    {kLayoutColor, "Has Layout"},
};

/// The top-level objects in their order, each followed by its descendants depth first, so every object
/// comes after its parent. Null entries are skipped.
[[nodiscard]] std::vector<Tamsel::DesignInterface*> PreOrder(
    std::span<Tamsel::DesignInterface* const> topLevel);

/// The first rule that applies: a layout key (green, even when hidden or disabled), hidden (grey), disabled
/// (red), made at run time (blue); none: the row keeps the tree list's default colour.
[[nodiscard]] std::optional<uint32_t> RowColor(const Tamsel::DesignInterface& object);

/// Row ids and objects, one pair per row the tree list accepted, both ways. Ids are the tree list's; 0
/// never names a row.
class RowMap {
public:
    /// Records a row under `parentRow` (0: top level). False, and nothing recorded, for id 0, a taken id or
    /// object, or a parent row that is not recorded.
    bool Add(uint32_t row, Tamsel::DesignInterface* object, uint32_t parentRow);

    /// Drops the object's row and every row below it; the ids dropped, the object's first. Empty when the
    /// object has no row. The objects of the rows below are not touched.
    std::vector<uint32_t> RemoveSubtree(const Tamsel::DesignInterface* object);

    void Clear();

    /// 0 for an object without a row.
    [[nodiscard]] uint32_t RowOf(const Tamsel::DesignInterface* object) const;
    /// Null for an id without an object.
    [[nodiscard]] Tamsel::DesignInterface* ObjectOf(uint32_t row) const;
    /// The rows of the objects (0 for those without one), in their order.
    [[nodiscard]] std::vector<uint32_t> RowsOf(std::span<Tamsel::DesignInterface* const> objects) const;
    /// The objects of the rows, skipping ids without one, in the ids' order.
    [[nodiscard]] std::vector<Tamsel::DesignInterface*> ObjectsOf(std::span<const uint32_t> rows) const;
    [[nodiscard]] std::size_t Size() const noexcept { return rows.size(); }

private:
    struct Node {
        Tamsel::DesignInterface* object = nullptr;
        uint32_t parent = 0;
        std::vector<uint32_t> children;
    };

    std::map<uint32_t, Node> rows;
    std::map<const Tamsel::DesignInterface*, uint32_t> objects;
};

/// The window tree's filter switches between its edits and its tree list. Name and lineage filtering never
/// apply together, and a property name committed again changes nothing (no second rebuild).
class Filters {
public:
    /// What the tree list and the search edit take when the lineage switch changes.
    struct LineageChange {
        bool searchEnabled;
        bool clearSearch;  ///< empty the search edit and the tree list's filter text
    };
    [[nodiscard]] static LineageChange LineageSwitched(bool selectionOnly) {
        return {!selectionOnly, selectionOnly};
    }

    /// What the tree list takes for a committed property name.
    struct PropertyFilter {
        String name;
        bool on;  ///< false for an empty name: the value filter then has no effect
    };
    /// None when the text repeats the last committed one, or when the tree list already filters on it.
    [[nodiscard]] std::optional<PropertyFilter> PropertyNameCommitted(const String& text,
                                                                      const String& treeListName);

private:
    std::optional<String> lastPropertyName;  // none until the first commit
};

}  // namespace UI::WindowTreeRows
