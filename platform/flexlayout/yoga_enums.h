#pragma once

// The layout engine's public constants, with the values the view toolkit's enumerations are declared
// against: flex direction, justification, wrapping, alignment, position type, overflow and edges; and the
// units and the undefined length of the toolkit's layout values. Plain unscoped enumerations, as the toolkit
// names them bare ("Row = YGFlexDirectionRow").

#include <cstdint>

enum YGEdge : int32_t {
    YGEdgeLeft = 0,
    YGEdgeTop = 1,
    YGEdgeRight = 2,
    YGEdgeBottom = 3,
    YGEdgeStart = 4,
    YGEdgeEnd = 5,
    YGEdgeHorizontal = 6,
    YGEdgeVertical = 7,
    YGEdgeAll = 8,
};

enum YGFlexDirection : int32_t {
    YGFlexDirectionColumn = 0,
    YGFlexDirectionColumnReverse = 1,
    YGFlexDirectionRow = 2,
    YGFlexDirectionRowReverse = 3,
};

enum YGJustify : int32_t {
    YGJustifyFlexStart = 0,
    YGJustifyCenter = 1,
    YGJustifyFlexEnd = 2,
    YGJustifySpaceBetween = 3,
    YGJustifySpaceAround = 4,
    YGJustifySpaceEvenly = 5,
};

enum YGWrap : int32_t {
    YGWrapNoWrap = 0,
    YGWrapWrap = 1,
    YGWrapWrapReverse = 2,
};

enum YGAlign : int32_t {
    YGAlignAuto = 0,
    YGAlignFlexStart = 1,
    YGAlignCenter = 2,
    YGAlignFlexEnd = 3,
    YGAlignStretch = 4,
    YGAlignBaseline = 5,
    YGAlignSpaceBetween = 6,
    YGAlignSpaceAround = 7,
};

enum YGPositionType : int32_t {
    YGPositionTypeRelative = 0,
    YGPositionTypeAbsolute = 1,
};

enum YGOverflow : int32_t {
    YGOverflowVisible = 0,
    YGOverflowHidden = 1,
    YGOverflowScroll = 2,
};

enum YGUnit : int32_t {
    YGUnitUndefined = 0,
    YGUnitPoint = 1,
    YGUnitPercent = 2,
    YGUnitAuto = 3,
};

/// The undefined length of the toolkit's layout values; the engine takes any magnitude of 1e9 or more as
/// undefined.
inline constexpr float YGUndefined = 1e21f;
