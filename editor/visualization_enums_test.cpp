#include "editor/visualization_enums.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "editor/progress_state.h"

namespace {

using ::testing::ElementsAre;

// The image values index the visualization's texture list, whose first six sprites they name.
TEST(VisualizationEnums, ImagesAreTheFirstSixTextures) {
    EXPECT_THAT(UI::VisualizationImage::Values(), ElementsAre(0, 1, 2, 3, 4, 5));
    EXPECT_EQ(UI::VisualizationModule::DefinitionText(), "Harmonizer,");
    EXPECT_EQ(UI::ProgressState::DefinitionText(), "FUTURE,WORKING,DONE,");
}

}  // namespace
