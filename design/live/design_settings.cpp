/*
 * Builds the registry names of the per-grid settings and reads the design grids from one of two
 * sources: the pixel zoom's parameters in memory or the registry store. Both readers pass sizes
 * through GridStep and the opacity through Opacity, so the overlay gets whole steps and a byte
 * from either. The defaults in the PixelZoomSettings constructor and in the store reader are equal
 * and must stay so, or an unset value would differ with the source.
 */
#include "design/live/design_settings.h"

#include <algorithm>
#include <cmath>

namespace UI::DesignSettings {

String ShowDesignGridName(int grid) {
    return String("PixelZoomShowDesignGrid %1").Arg(grid);
}
String RulerSizeName(int grid, int axis) {
    return String("PixelZoomRulerSize %1-%2").Arg(grid).Arg(axis);
}
String LinkDesignGridName(int grid) {
    return String("LinkDesignGridDimensions %1").Arg(grid);
}

PixelZoomSettings::PixelZoomSettings(Util::ConfigFile& store)
    : zoomFactor(8.0f, {kMinZoom, kMaxZoom}, &store, String(kPixelZoomFactor)),
      showPixelGrid(false, &store, String(kPixelZoomShowGrid)),
      gridOpacity(255.0f, {0.0f, 255.0f}, &store, String(kDesignGridOpacity)),
      showGridsOnWindow(false, &store, String(kShowDesignGridsOnWindow)) {
    for (int grid = 0; grid < kGridCount; ++grid) {
        showDesignGrid[grid] = std::make_unique<Controller::BoolParamConfigFile>(true, &store, ShowDesignGridName(grid));
        linkDimensions[grid] = std::make_unique<Controller::BoolParamConfigFile>(true, &store, LinkDesignGridName(grid));
        for (int axis = 0; axis < 2; ++axis)
            gridSize[grid][axis] = std::make_unique<Controller::FloatParamConfigFile>(
                10.0f, Controller::value_range<float>{kMinGridSize, kMaxGridSize}, &store, RulerSizeName(grid, axis));
    }
}

int GridStep(float size) {
    // std::clamp lets a NaN through and rounding one has no usable result, so NaN and both
    // infinities become 4.
    if (!std::isfinite(size)) return static_cast<int>(kMinGridSize);
    const float clamped = std::clamp(size, kMinGridSize, kMaxGridSize);
    // The bounds are whole numbers, so rounding after the clamp cannot leave them: 10.5 gives 11,
    // 0 gives 4.
    return static_cast<int>(std::lround(clamped));
}

namespace {

uint8_t Opacity(float value) {
    // The cast drops the fraction, 254.9 giving 254; a value that is not finite counts as fully
    // opaque.
    return static_cast<uint8_t>(std::clamp(std::isfinite(value) ? value : 255.0f, 0.0f, 255.0f));
}

}  // namespace

DesignGrids ReadDesignGrids(const PixelZoomSettings& zoom) {
    DesignGrids grids;
    grids.shown = zoom.showGridsOnWindow.GetValue();
    for (int grid = 0; grid < kGridCount; ++grid) {
        grids.enabled[grid] = zoom.showDesignGrid[grid]->GetValue();
        for (int axis = 0; axis < 2; ++axis) grids.step[grid][axis] = GridStep(zoom.gridSize[grid][axis]->GetValue());
    }
    grids.opacity = Opacity(zoom.gridOpacity.GetValue());
    return grids;
}

DesignGrids ReadDesignGrids(const Util::ConfigFile& store) {
    DesignGrids grids;
    grids.shown = store.GetBool(String(kShowDesignGridsOnWindow), false);
    for (int grid = 0; grid < kGridCount; ++grid) {
        grids.enabled[grid] = store.GetBool(ShowDesignGridName(grid), true);
        for (int axis = 0; axis < 2; ++axis)
            grids.step[grid][axis] = GridStep(store.GetFloat(RulerSizeName(grid, axis), 10.0f));
    }
    grids.opacity = Opacity(store.GetFloat(String(kDesignGridOpacity), 255.0f));
    return grids;
}

}  // namespace UI::DesignSettings
