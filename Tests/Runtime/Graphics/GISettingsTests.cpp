// GI settings: defaults, the environment-lighting truth table, and the stored form with its
// padding and version.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Graphics/GISettings.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace
{
// Checks the reset values of the settings, the rule for realtime environment lighting and the
// exact bytes of the stored record. The holder writes an integer straight after the settings, so
// wrong padding shows up as a shifted byte in the stored data and as a wrong value after the read.
struct GISettingsHolder
{
    GISettings settings;
    int32_t after = 0x01020304; // the owner's next field, to show where the record ends
    static const char* GetTypeString() { return "GISettingsHolder"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(settings, "m_GISettings");
        t.Transfer(after, "m_After");
    }
};
}

TEST(GISettings, DefaultsAndEnvironmentLightingRealtime)
{
    GISettings settings;
    // Three fields are moved off their defaults first, so that their checks can pass only if
    // SetDefaults writes them.
    settings.m_BounceScale = 3.0f;
    settings.m_EnvironmentLightingMode = 5;
    settings.m_EnableRealtimeLightmaps = false;
    settings.SetDefaults();
    EXPECT_EQ(settings.m_BounceScale, 1.0f);
    EXPECT_EQ(settings.m_IndirectOutputScale, 1.0f);
    EXPECT_EQ(settings.m_AlbedoBoost, 1.0f);
    EXPECT_EQ(settings.m_TemporalCoherenceThreshold, 1.0f);
    EXPECT_EQ(settings.m_EnvironmentLightingMode, 0u);
    EXPECT_TRUE(settings.m_EnableBakedLightmaps);
    EXPECT_TRUE(settings.m_EnableRealtimeLightmaps);
    EXPECT_TRUE(settings.IsEnvironmentLightingRealtime());

    struct Case
    {
        uint32_t mode;
        bool baked, realtime, expected;
    };
    // Realtime lightmaps must be on in every case that expects true. Mode 0 then ignores the baked
    // flag, while the other modes tested also need baked lightmaps off. The largest value behaves
    // like 1, so it is mode 0 that is special and not mode 1.
    const Case cases[] = {
        {0, true, true, true},
        {0, false, true, true},
        {0, true, false, false},
        {0, false, false, false},
        {1, true, true, false},
        {1, false, true, true},
        {1, true, false, false},
        {1, false, false, false},
        {0xFFFFFFFFu, false, true, true},
        {0xFFFFFFFFu, true, true, false},
    };
    for (const Case& c : cases)
    {
        settings.m_EnvironmentLightingMode = c.mode;
        settings.m_EnableBakedLightmaps = c.baked;
        settings.m_EnableRealtimeLightmaps = c.realtime;
        EXPECT_EQ(settings.IsEnvironmentLightingRealtime(), c.expected) << c.mode << " " << c.baked << " " << c.realtime;
    }
}

TEST(GISettings, StoredFormIsTwentyTwoBytesPaddedToFour)
{
    GISettingsHolder holder;
    holder.settings.m_BounceScale = 2.0f;
    holder.settings.m_AlbedoBoost = 0.5f;
    holder.settings.m_EnvironmentLightingMode = 1;
    holder.settings.m_EnableBakedLightmaps = false;
    StoredObject stored = Store(holder);
    // Four floats take 16 bytes, the mode 4 and the two flags 1 each, which makes 22. Two bytes of
    // padding bring the holder's integer to offset 24.
    ASSERT_EQ(stored.bytes.size(), 22u + 2u + 4u);
    float bounce;
    std::memcpy(&bounce, stored.bytes.data(), 4);
    EXPECT_EQ(bounce, 2.0f);
    EXPECT_EQ(stored.bytes[16], 1);
    EXPECT_EQ(stored.bytes[20], 0); // baked off
    EXPECT_EQ(stored.bytes[21], 1); // realtime on
    EXPECT_EQ(stored.bytes[22], 0);
    EXPECT_EQ(stored.bytes[23], 0);
    // The lowest byte of 0x01020304 comes first, so finding 4 here confirms both the byte order
    // and the end of the padding.
    EXPECT_EQ(stored.bytes[24], 0x04);
    const auto node = stored.tree.Root().FindChild("m_GISettings");
    EXPECT_EQ(node.GetNode().m_Version, 2);
    EXPECT_STREQ(node.Type(), "GISettings");
    EXPECT_STREQ(stored.tree.Root().FindChild("m_GISettings.m_EnvironmentLightingMode").Type(), "unsigned int");
    EXPECT_STREQ(stored.tree.Root().FindChild("m_GISettings.m_EnableRealtimeLightmaps").Type(), "bool");

    GISettingsHolder read;
    // Cleared so that the last check holds only if the read skips the padding and reaches this
    // field.
    read.after = 0;
    CheckedRead(stored.tree, stored.bytes, read);
    EXPECT_EQ(read.settings.m_BounceScale, 2.0f);
    EXPECT_EQ(read.settings.m_AlbedoBoost, 0.5f);
    EXPECT_EQ(read.settings.m_EnvironmentLightingMode, 1u);
    EXPECT_FALSE(read.settings.m_EnableBakedLightmaps);
    EXPECT_TRUE(read.settings.m_EnableRealtimeLightmaps);
    // Mode 1 with baked off and realtime on is one of the true rows of the table above, here
    // reached through stored values.
    EXPECT_TRUE(read.settings.IsEnvironmentLightingRealtime());
    EXPECT_EQ(read.after, 0x01020304);
}
