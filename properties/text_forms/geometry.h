#pragma once

// Points, sizes and rectangles of the view toolkit. Plain values, copied whole.

#include <array>

#include <boost/variant.hpp>

namespace Plexa {
namespace Geometry {

template <class T>
struct PointType {
    T x{};
    T y{};
    friend bool operator==(const PointType&, const PointType&) = default;
};

template <class T>
struct SizeType {
    T width{};
    T height{};
    friend bool operator==(const SizeType&, const SizeType&) = default;
};

template <class T>
struct RectType {
    PointType<T> origin;
    SizeType<T> size;
    friend bool operator==(const RectType&, const RectType&) = default;
};

}  // namespace Geometry

/// Corner radii: one value for all four corners (alternative 0) or one per corner (alternative 1).
using Float4Dim = boost::variant<float, std::array<float, 4>>;

}  // namespace Plexa
