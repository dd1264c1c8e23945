// Plugin objects as the exports create and destroy them: memory from the platform, null when none
// can be had, and the object found again from the PluginObject part the host holds.
#include <gtest/gtest.h>

#include "plugin/example_plugin.h"
#include "plugin/exports.h"
#include "tests/native/support/fault_injection.h"

namespace {

int allocations = 0;
void* released = nullptr;

TEST(PluginObjectsTest, CreateGivesNullWhenNoMemoryCanBeHad) {
    ScopedPlatform platform;
    platform.services.allocate = [](size_t) noexcept -> void* {
        ++allocations;
        return nullptr;
    };
    allocations = 0;
    EXPECT_EQ(CreatePluginObject(), nullptr);
    EXPECT_EQ(allocations, 1);
}

TEST(PluginObjectsTest, DestroyReleasesExactlyTheObjectCreated) {
    ScopedPlatform platform;
    platform.services.release = [](void* memory) noexcept {
        released = memory;
        BackendServices().release(memory);
    };
    PluginObject* first = CreatePluginObject();
    PluginObject* second = CreatePluginObject();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, first);
    ExampleInternalsPlugin* firstObject = static_cast<ExampleInternalsPlugin*>(first);
    released = nullptr;
    DestroyPluginObject(first);
    EXPECT_EQ(released, static_cast<void*>(firstObject));
    EXPECT_TRUE(static_cast<ExampleInternalsPlugin*>(second)->Slot09()) << "the other object still answers";
    released = nullptr;
    DestroyPluginObject(nullptr);
    EXPECT_EQ(released, nullptr);
    DestroyPluginObject(second);
}

} // namespace
