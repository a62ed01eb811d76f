/*
 * Checks when each kind of stored parameter writes its value and what it reads back. The
 * parameters work through one store object, and the results are read through a second one on the
 * same path, so an expectation sees what reached the registry and not what a parameter holds in
 * memory.
 */
#include "controller/config_file_params.h"

#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "controller/param_test_support.h"
#include "platform/registry/scratch_hives.h"

namespace Controller {
namespace {

using Testing::SignalRecorder;

// Lies outside the 0 to 1 range used by the float tests, so it can't be mistaken for a value a
// parameter wrote.
constexpr float kMissing = -1.0f;

// A settings key in scratch hives; `reader` sees what the parameters wrote.
class ConfigFileParamsTest : public testing::Test {
protected:
    float StoredFloat(const char* name) const { return reader.GetFloat(name, kMissing); }
    int32_t StoredDword(const char* name) const { return reader.GetInt(name, -1); }

    // Declared before the two stores, so the scratch hives exist before either store is built and
    // go after both.
    Platform::Registry::ScratchHives hives;
    Util::ConfigFile settings{"SOFTWARE/Velnora/Tests"};
    Util::ConfigFile reader{"SOFTWARE/Velnora/Tests"};
};

TEST_F(ConfigFileParamsTest, FloatIsWrittenAtEveryChange) {
    FloatParamConfigFile param(0.5f, {0.0f, 1.0f}, &settings, "Editor/Zoom");
    EXPECT_EQ(param.GetValue(), 0.5f);
    // Building the parameter with nothing stored gives the default but doesn't write it.
    EXPECT_EQ(StoredFloat("Editor/Zoom"), kMissing);

    param.SetValue(0.7f);
    EXPECT_EQ(StoredFloat("Editor/Zoom"), 0.7f);
    // Deleting the value behind the parameter's back exposes a needless write: a second write of
    // 0.7 would bring it back.
    reader.DeleteValue("Editor/Zoom");
    param.SetValue(0.7f);  // no change, no write
    EXPECT_EQ(StoredFloat("Editor/Zoom"), kMissing);
}

struct StoredFloatCase {
    const char* name;
    float stored;
    float read;
    float writtenBack;
};

const StoredFloatCase kStoredFloatCases[] = {
    {"inside the range", 0.25f, 0.25f, 0.25f},
    // Used to be reported unclamped until the next write.
    {"above the range", 3.0f, 1.0f, 1.0f},
    {"below the range", -2.0f, 0.0f, 0.0f},
    // The stored bytes stay and keep reading as missing.
    {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.5f, kMissing},
};

TEST_F(ConfigFileParamsTest, StoredFloatIsReadInsideTheRange) {
    for (const auto& c : kStoredFloatCases) {
        SCOPED_TRACE(c.name);
        // The rows share one value name, so what the previous row left is removed first.
        reader.DeleteValue("Level");
        settings.SetFloat("Level", c.stored);
        FloatParamConfigFile param(0.5f, {0.0f, 1.0f}, &settings, "Level");
        EXPECT_EQ(param.GetValue(), c.read);
        // Read while the parameter still lives, so a clamped value found here was not written by
        // its destruction.
        EXPECT_EQ(StoredFloat("Level"), c.writtenBack);
    }
}

TEST_F(ConfigFileParamsTest, BoolIsWrittenAtDestruction) {
    {
        BoolParamConfigFile changed(false, &settings, "Solo");
        changed.SetValue(true);
        EXPECT_EQ(StoredDword("Solo"), -1);
    }
    EXPECT_EQ(StoredDword("Solo"), 1);
    { BoolParamConfigFile unchanged(false, &settings, "Untouched"); }
    // Destruction writes even a value nobody set: the default false is stored as dword 0.
    EXPECT_EQ(StoredDword("Untouched"), 0);
    BoolParamConfigFile again(false, &settings, "Solo");
    EXPECT_TRUE(again.GetValue());
}

TEST_F(ConfigFileParamsTest, StringWritesWhenItsCreatorAsks) {
    {
        StringParamConfigFile atChange(&settings, "Name", ConfigWriteMode::AtChange, "");
        StringParamConfigFile atEnd(&settings, "Later", ConfigWriteMode::AtDestruction, "none");
        SignalRecorder<String> changes(atChange.GetChangedSignal());
        atChange.SetValue("Canvas");
        atEnd.SetValue("Grid");
        EXPECT_EQ(changes.values, std::vector<String>{"Canvas"});
        EXPECT_EQ(reader.GetString("Name", "missing"), "Canvas");
        // Both strings have changed by now, but the one written at destruction is still absent
        // until the scope closes.
        EXPECT_EQ(reader.GetString("Later", "missing"), "missing");
    }
    EXPECT_EQ(reader.GetString("Later", "missing"), "Grid");
    StringParamConfigFile reread(&settings, "Name", ConfigWriteMode::AtChange, "");
    EXPECT_EQ(reread.GetValue(), "Canvas");
}

}  // namespace
}  // namespace Controller
