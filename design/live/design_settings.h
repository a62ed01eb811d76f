#pragma once

// The design tools' registry settings under "SOFTWARE/Velnora" and the fixed texts they share with the
// window core and the widgets. Names, defaults and ranges are fixed here so that every tool agrees on them;
// a stored value outside its range is clamped where it is used. UI thread only.

#include <array>
#include <memory>

#include "controller/config_file.h"
#include "controller/config_file_params.h"
#include "vnbase/util/string.h"

namespace UI::DesignSettings {

inline constexpr const char* kKey = "SOFTWARE/Velnora";

inline constexpr const char* kRuntimeDesignEnable = "RuntimeDesignEnable";
inline constexpr const char* kPreventRuntimeDesign = "PreventRuntimeDesign";
inline constexpr const char* kDesignAidVisible = "DesignAidVisible";
inline constexpr const char* kDesignSnapToGuides = "DesignSnapToGuides";
inline constexpr const char* kDesignAidPropertyEditorVisible = "DesignAidPropertyEditorVisible";
inline constexpr const char* kDesignAidGuideImageOpacity = "DesignAidGuideImageOpacity";

inline constexpr const char* kPixelZoomFactor = "PixelZoomFactor";
inline constexpr const char* kPixelZoomShowGrid = "PixelZoomShowGrid";
inline constexpr const char* kDesignGridOpacity = "DesignGridOpacity";
inline constexpr const char* kShowDesignGridsOnWindow = "ShowDesignGridsOnWindow";
inline constexpr const char* kWindowTreeShowSelectionOnly = "WindowTreeShowSelectionOnly";

inline constexpr int kGridCount = 2;
inline constexpr float kMinGridSize = 4.0f, kMaxGridSize = 32.0f;
inline constexpr float kMinZoom = 4.0f, kMaxZoom = 32.0f;

/// "PixelZoomShowDesignGrid %1", grid counting from 0.
[[nodiscard]] String ShowDesignGridName(int grid);
/// "PixelZoomRulerSize %1-%2", axis 0 horizontal, 1 vertical.
[[nodiscard]] String RulerSizeName(int grid, int axis);
/// "LinkDesignGridDimensions %1".
[[nodiscard]] String LinkDesignGridName(int grid);

// Texts of the property editor and the borders (byte-exact).
inline constexpr const char* kVariablePrefix = "var(";
inline constexpr const char* kVariableSuffix = ")";
inline constexpr const char* kNoVariable = "[NONE]";
inline constexpr const char* kKeepVariable = "[\u2026]";
inline constexpr const char* kBorderStyleEnumName = "Border Style";

/// The pixel zoom's settings as parameters kept in the store (which must outlive them).
struct PixelZoomSettings {
    explicit PixelZoomSettings(Util::ConfigFile& store);

    Controller::FloatParamConfigFile zoomFactor;
    Controller::BoolParamConfigFile showPixelGrid;
    std::array<std::unique_ptr<Controller::BoolParamConfigFile>, kGridCount> showDesignGrid;
    /// [grid][axis]
    std::array<std::array<std::unique_ptr<Controller::FloatParamConfigFile>, 2>, kGridCount> gridSize;
    std::array<std::unique_ptr<Controller::BoolParamConfigFile>, kGridCount> linkDimensions;
    Controller::FloatParamConfigFile gridOpacity;
    Controller::BoolParamConfigFile showGridsOnWindow;
};

/// What the overlay draws of the design grids.
struct DesignGrids {
    bool shown = false;
    std::array<bool, kGridCount> enabled{};
    /// [grid][axis], whole pixels, always within 4..32 whatever the registry holds.
    std::array<std::array<int, 2>, kGridCount> step{};
    uint8_t opacity = 255;
};
/// From the pixel zoom's parameters, in memory.
[[nodiscard]] DesignGrids ReadDesignGrids(const PixelZoomSettings& zoom);
/// From the registry (a dozen reads: once when the mode turns on, never per paint). Nothing is written, so a
/// pixel zoom's own parameters are never overwritten with stale values.
[[nodiscard]] DesignGrids ReadDesignGrids(const Util::ConfigFile& store);

/// Rounds half away from zero and keeps the result within 4..32 (a stored 0 would never end a line loop).
[[nodiscard]] int GridStep(float size);

}  // namespace UI::DesignSettings
