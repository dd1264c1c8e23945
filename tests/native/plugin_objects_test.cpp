// Plugin objects as the exports create and destroy them: memory from the platform, null when none
// can be had, and the object found again from the PluginObject part the host holds.
#include <gtest/gtest.h>

#include <vector>

#include "plugin/exports.h"
#include "plugin/plugin_class.h"
#include "tests/native/support/fake_platform.h"

namespace {

TEST(PluginObjectsTest, CreateGivesNullWhenNoMemoryCanBeHad) {
    FakePlatform platform;
    platform.RefuseMemory();
    EXPECT_EQ(CreatePluginObject(), nullptr);
    EXPECT_EQ(platform.allocations(), 1);
}

TEST(PluginObjectsTest, DestroyReleasesExactlyTheObjectCreated) {
    FakePlatform platform;
    PluginObject* first = CreatePluginObject();
    PluginObject* second = CreatePluginObject();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, first);
    ExampleInternalsPlugin* firstObject = static_cast<ExampleInternalsPlugin*>(first);
    DestroyPluginObject(first);
    EXPECT_EQ(platform.released(), std::vector<void*>{firstObject});
    EXPECT_TRUE(static_cast<ExampleInternalsPlugin*>(second)->Slot09()) << "the other object still answers";
    DestroyPluginObject(nullptr);
    EXPECT_EQ(platform.released(), std::vector<void*>{firstObject}) << "nothing released for null";
    void* secondObject = static_cast<ExampleInternalsPlugin*>(second);
    DestroyPluginObject(second);
    EXPECT_EQ(platform.released(), (std::vector<void*>{firstObject, secondObject}));
}

} // namespace
