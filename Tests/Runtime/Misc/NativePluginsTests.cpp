/*
 * Checks how graphics device events and render events reach the registered plugin records. The
 * callbacks write to one shared event list, so a test can compare the order across the engine's
 * own list, the records and the device. A device event goes to the engine list first and then
 * through the records; a render event goes through the current device, which brackets each plugin
 * callback.
 */
#include "Runtime/Misc/NativePlugins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Tests/Support/RecordingGfxDevice.h"

namespace NativePluginsTestsDetail
{
std::vector<std::string> g_Events;

void ListenDeviceEvent(int event)
{
    g_Events.push_back("list " + std::to_string(event));
}

void FirstDeviceEvent(void* context, int type, int event)
{
    g_Events.push_back("first " + std::to_string(type) + " " + std::to_string(event) + (context != nullptr ? " ctx" : ""));
    // Adding during the pass: the count is read again, so the new record hears this event too.
    NativePluginRecord late;
    late.deviceEvent = [](void*, int, int e) { g_Events.push_back("late " + std::to_string(e)); };
    // Adds the late record only while the list holds the original three, so a further event would
    // not add another.
    if (GetNumPlugins() == 3)
        AddNativePluginRecordForTests(late);
}

void RenderEvent(int id)
{
    g_Events.push_back("render " + std::to_string(id));
}

int32_t AudioDefinitions(void*** out)
{
    *out = nullptr;
    // Not zero, so the result differs from the 0 given when a plugin has no such callback.
    return 7;
}

class PluginRecordingDevice : public RecordingGfxDevice
{
public:
    void BeginPluginRendering() override { g_Events.push_back("begin"); }
    void EndPluginRendering() override { g_Events.push_back("end"); }
};

class NativePluginsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Events.clear();
        ClearNativePluginRecordsForTests();
        EngineCallbackLists::Get().gfxDeviceEvent.Register(&ListenDeviceEvent);
    }
    void TearDown() override
    {
        EngineCallbackLists::Get().gfxDeviceEvent.Unregister(&ListenDeviceEvent);
        ClearNativePluginRecordsForTests();
        // Event 0 stores the type, so this puts it back to -1. The listener and records are
        // already gone and hear nothing.
        PluginsSetGraphicsDevice(nullptr, -1, 0);
    }
};

TEST_F(NativePluginsTest, EmptyListStoresTheTypeAndRunsTheEngineList)
{
    PluginsSetGraphicsDevice(nullptr, 11, 0);
    EXPECT_EQ(GetPluginsCurrentDeviceType(), 11);
    PluginsSetGraphicsDevice(nullptr, 16, 1);
    EXPECT_EQ(GetPluginsCurrentDeviceType(), 11); // "about to be destroyed" keeps the stored type
    EXPECT_EQ(g_Events, (std::vector<std::string>{"list 0", "list 1"}));

    // With no records this must pass without effect.
    PluginsIssueRenderEvent(3);
    void** definitions = nullptr;
    EXPECT_EQ(GetNumPlugins(), 0);
    EXPECT_EQ(GetPluginAudioEffectDefinitions(0, &definitions), 0);
}

TEST_F(NativePluginsTest, RecordsHearEventsInListOrder)
{
    NativePluginRecord first;
    first.deviceEvent = &FirstDeviceEvent;
    first.renderEvent = &RenderEvent;
    NativePluginRecord silent; // every callback null
    NativePluginRecord audio;
    audio.getAudioEffectDefinitions = &AudioDefinitions;
    audio.renderEvent = &RenderEvent;
    AddNativePluginRecordForTests(first);
    AddNativePluginRecordForTests(silent);
    AddNativePluginRecordForTests(audio);

    int context = 0;
    PluginsSetGraphicsDevice(&context, 16, 0);
    // The two records without a device callback are skipped, and the late one, at index 3, still
    // hears the event that added it.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"list 0", "first 16 0 ctx", "late 0"}));
    ASSERT_EQ(GetNumPlugins(), 4);

    // Starts non-null, so the null found afterwards proves the plugin's callback was run.
    void** definitions = reinterpret_cast<void**>(&context);
    EXPECT_EQ(GetPluginAudioEffectDefinitions(2, &definitions), 7);
    EXPECT_EQ(definitions, nullptr);
    // The first two records have no audio callback; 4 is just past the end and -1 lies before the
    // start.
    for (int index : {0, 1, 4, -1})
        EXPECT_EQ(GetPluginAudioEffectDefinitions(index, &definitions), 0) << index;

    // Without a device nothing is issued; with one each render callback is bracketed.
    g_Events.clear();
    GfxDevice* previous = SetGfxDevice(nullptr);
    PluginsIssueRenderEvent(5);
    EXPECT_TRUE(g_Events.empty());
    {
        PluginRecordingDevice device;
        SetGfxDevice(&device);
        GfxDevice* previousReal = GetUncheckedBackendGfxDevice();
        SetRealGfxDevice(&device);
        device.IssuePluginRenderCallbacks(9);
        // Both pointers are put back before the local device is destroyed.
        SetRealGfxDevice(previousReal);
        SetGfxDevice(previous);
    }
    // Two records have a render callback, the first and the audio one, and each gets its own
    // bracket.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"begin", "render 9", "end", "begin", "render 9", "end"}));
}
} // namespace NativePluginsTestsDetail
