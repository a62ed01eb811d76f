#pragma once

// The flexbox settings of the view toolkit as smart enumerations. Their values are the layout engine's
// constants, passed on unchanged by the flex setters; their names are what stylesheets, layout files and
// the design tools read and write. FlexEdge's declaration order (Top, Right, Bottom, Left, ...) is the
// order in which edge values are written and read; its values follow the engine (Left is 0).
//
// The engine numbers JustifyContent from 1 (its 0 is Auto) and FlexPosition from 1 (its 0 is Static), so a
// value-initialised JustifyContent or FlexPosition is no enumerator of its own: give defaults by name.

#include <cstdint>

#include <yoga/Yoga.h>

#include "vnbase/util/smart_enum.h"

namespace Plexa {

VN_SMART_ENUM(FlexEdge, int32_t, Top = YGEdgeTop, Right = YGEdgeRight, Bottom = YGEdgeBottom,
              Left = YGEdgeLeft, Start = YGEdgeStart, End = YGEdgeEnd, Vertical = YGEdgeVertical,
              Horizontal = YGEdgeHorizontal, All = YGEdgeAll);

VN_SMART_ENUM(FlexDirection, int32_t, Column = YGFlexDirectionColumn,
              ColumnReverse = YGFlexDirectionColumnReverse, Row = YGFlexDirectionRow,
              RowReverse = YGFlexDirectionRowReverse);

VN_SMART_ENUM(JustifyContent, int32_t, FlexStart = YGJustifyFlexStart, Center = YGJustifyCenter,
              FlexEnd = YGJustifyFlexEnd, SpaceBetween = YGJustifySpaceBetween,
              SpaceAround = YGJustifySpaceAround, SpaceEvenly = YGJustifySpaceEvenly);

// "Nowrap", with a lower-case w, is the name stylesheets use; the engine's constant is spelt NoWrap.
VN_SMART_ENUM(FlexWrap, int32_t, Nowrap = YGWrapNoWrap, Wrap = YGWrapWrap, WrapReverse = YGWrapWrapReverse);

VN_SMART_ENUM(FlexAlignment, int32_t, Auto = YGAlignAuto, FlexStart = YGAlignFlexStart,
              Center = YGAlignCenter, FlexEnd = YGAlignFlexEnd, Stretch = YGAlignStretch,
              Baseline = YGAlignBaseline, SpaceBetween = YGAlignSpaceBetween,
              SpaceAround = YGAlignSpaceAround);

VN_SMART_ENUM(FlexPosition, int32_t, Relative = YGPositionTypeRelative, Absolute = YGPositionTypeAbsolute);

VN_SMART_ENUM(Overflow, int32_t, Visible = YGOverflowVisible, Hidden = YGOverflowHidden,
              Scroll = YGOverflowScroll);

}  // namespace Plexa
