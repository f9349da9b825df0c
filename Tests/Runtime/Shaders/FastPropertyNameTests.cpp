#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Terrain/TerrainPropertyNames.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

TEST(PropertyNameRegistry, HandsOutIdsInFirstSeenOrderAndMapsThemBack)
{
    PropertyNameRegistry registry;
    EXPECT_EQ(registry.Register(""), 0);
    EXPECT_EQ(registry.Register("_MainTex"), 1);
    EXPECT_EQ(registry.Register("_Color"), 2);
    EXPECT_EQ(registry.Register("_MainTex"), 1);
    EXPECT_EQ(registry.GetCount(), 3u);
    EXPECT_STREQ(registry.GetName(2), "_Color");

    // The not-initialised name and unknown ids never become registered names.
    EXPECT_EQ(registry.Register("<noninit>"), -1);
    EXPECT_EQ(registry.Register(nullptr), -1);
    for (int32_t id : {-1, 3, 0x3FFFFFFF})
        EXPECT_STREQ(registry.GetName(id), "<noninit>") << id;
    EXPECT_EQ(registry.GetCount(), 3u);
}

TEST(PropertyNameRegistry, CopiesNamesSoCallersMayReuseTheirBuffers)
{
    PropertyNameRegistry registry;
    char buffer[16];
    std::strcpy(buffer, "_Glossiness");
    const int32_t id = registry.Register(buffer);
    std::strcpy(buffer, "_Other");
    EXPECT_STREQ(registry.GetName(id), "_Glossiness");
    EXPECT_NE(registry.Register(buffer), id);
}

TEST(FastPropertyName, StaticRequestsResolveAtStartUp)
{
    // The terrain units asked during static initialisation; the start-up pass resolves them.
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    ASSERT_NE(GetPropertyNameRegistry(), nullptr);

    struct Case
    {
        const FastPropertyName* id;
        const char* name;
    };
    const Case cases[] = {
        {&TerrainDetailProperties::kCutoff, "_Cutoff"},
        {&TerrainDetailProperties::kCameraUp, "_CameraUp"},
        {&TreeWindProperties::kIds[0], "_ST_WindVector"},
        {&TreeWindProperties::kIds[15], "_ST_WindAnimation"},
        {&TerrainSplatProperties::kSmoothness[3], "_Smoothness3"},
        {&TreeBillboardProperties::kTreeBillboardDistances, "_TreeBillboardDistances"},
        {&TerrainTextureProperties::kMainTexTexelSize, "_MainTex_TexelSize"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.id->IsValid()) << c.name;
        EXPECT_STREQ(c.id->GetName(), c.name);
        EXPECT_EQ(GetPropertyNameId(c.name), c.id->index);
    }
    // One name is one id across units.
    EXPECT_EQ(TerrainDetailProperties::kMainTex, TerrainDetailProperties::kGrassMainTex);
    EXPECT_EQ(TerrainDetailProperties::kMainTex, TerrainSplatProperties::kMainTex);
    EXPECT_EQ(TreeWindProperties::kIds[16], TerrainProperties::kWindEnabled);
    EXPECT_EQ(TerrainProperties::kWindQuality, TreeBillboardProperties::kWindQuality);
    // Names new to the registry get ids in the order a unit asked for them.
    EXPECT_LT(TerrainSplatProperties::kSplat[0].index, TerrainSplatProperties::kSplat[3].index);
    EXPECT_LT(TerrainSplatProperties::kSplat[3].index, TerrainSplatProperties::kNormal[0].index);

    FastPropertyName unset;
    EXPECT_STREQ(unset.GetName(), "<noninit>");
    unset.Init("<noninit>");
    EXPECT_EQ(unset.index, -1);
}

namespace
{
// Asked for during static initialisation, before the registry exists, in this order.
FastPropertyName s_GrabTexture;
FastPropertyName s_GrabTextureAfter;
const bool s_GrabTextureRequested = (s_GrabTexture.Init("_GrabTexture"), s_GrabTextureAfter.Init("_GrabTextureQueuedAfter"), true);

} // namespace

TEST(FastPropertyName, NamesToIdsToNames)
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    struct Case
    {
        const char* name;
        uint32_t id;
        const char* back; // GetName of the id
    };
    const Case cases[] = {
        {"", 0u, ""},
        {"<noninit>", 0xFFFFFFFFu, "<noninit>"},
        {"white", 0xC0000000u, "white"},
        {"grey", 0xC0000004u, "grey"},
        {"glstate_matrix_projection", 0x80000000u, "glstate_matrix_projection"},
        {"ondrel_LightmapST", 0x40000041u, "ondrel_LightmapST"},
        {"glstate_light2_position", 0x4000000Au, "ondrel_LightPosition2"}, // alias
        {"ondrel_LightPosition", 0x40000008u, "ondrel_LightPosition0"},    // array name
        {"_World2Shadow2", 0x80000008u, "ondrel_WorldToShadow2"},
        {"_Object2World", 0u, nullptr}, // the per-object table is never consulted: an ordinary name
    };
    for (const Case& c : cases)
    {
        FastPropertyName id;
        id.Init(c.name);
        if (c.back == nullptr)
        {
            EXPECT_TRUE(id.IsRegistered()) << c.name;
            EXPECT_GT(id.index, 0) << c.name;
            EXPECT_STREQ(id.GetName(), c.name);
            continue;
        }
        EXPECT_EQ(static_cast<uint32_t>(id.index), c.id) << c.name;
        EXPECT_STREQ(id.GetName(), c.back) << c.name;
        EXPECT_EQ(GetPropertyNameId(c.name), id.index) << c.name;
    }
    for (uint32_t unknown : {0x40000075u, 0x80000016u, 0xC0000017u, 0x3FFFFFFFu, 0xFFFFFFFEu})
        EXPECT_STREQ(FastPropertyName(static_cast<int32_t>(unknown)).GetName(), "<noninit>") << std::hex << unknown;
    EXPECT_STREQ(FastPropertyName().GetName(), "<noninit>");
    {
        LogCapture log;
        FastPropertyName fromNull;
        fromNull.Init(nullptr);
        EXPECT_EQ(fromNull.index, -1);
        EXPECT_EQ(log.Entries().size(), 1u);
    }

    // A holder that held a built-in id gets an ordinary index for an ordinary name.
    FastPropertyName holder;
    holder.Init("white");
    holder.Init("_HolderReusedForAnOrdinaryName");
    EXPECT_TRUE(holder.IsRegistered());
    EXPECT_STREQ(holder.GetName(), "_HolderReusedForAnOrdinaryName");
}

TEST(PropertyNameRegistry, BuiltinNamesEnterTheMapButNotTheArray)
{
    PropertyNameRegistry registry;
    EXPECT_EQ(registry.Register("white"), static_cast<int32_t>(0xC0000000u));
    EXPECT_EQ(registry.Register("ondrel_LightColor"), 0x40000000);
    EXPECT_EQ(registry.GetCount(), 1u); // only ""
    EXPECT_EQ(registry.Register("_First"), 1);
    EXPECT_STREQ(registry.GetName(0x40000000), "ondrel_LightColor0");

    // Requested built-ins answer hash searches; the last name in byte order wins.
    EXPECT_EQ(registry.FindByNameHash(ComputePropertyNameHash("white")), static_cast<int32_t>(0xC0000000u));
    EXPECT_EQ(registry.FindByNameHash(ComputePropertyNameHash("black")), -1);
    const int32_t later = registry.Register("_Prop4420602");
    registry.Register("_Prop3985819"); // same 28-bit hash, earlier in byte order
    EXPECT_EQ(ComputePropertyNameHash("_Prop4420602"), ComputePropertyNameHash("_Prop3985819"));
    EXPECT_EQ(registry.FindByNameHash(0x0FC87D9Au), later);
    EXPECT_EQ(registry.FindByNameHash(0x0FFFFFFFu), -1);
}

TEST(FastPropertyName, NameHashIsZlibCrc32In28Bits)
{
    EXPECT_EQ(ComputePropertyNameHash("_MainTex"), 0x0D6A83C9u);
    EXPECT_EQ(ComputePropertyNameHash(""), 0u);
    std::string all;
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    for (const std::string& name : {std::string("_Color"), std::string("glstate_light0_position"), all})
    {
        const uLong expected = crc32(0L, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())) & 0x0FFFFFFFu;
        EXPECT_EQ(ComputePropertyNameHash(name.c_str()), expected) << name.size();
    }
}

TEST(FastPropertyName, StaticRequestsKeepTheirArrivalOrder)
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    ASSERT_TRUE(s_GrabTexture.IsRegistered());
    EXPECT_LT(s_GrabTexture.index, 200);
    EXPECT_EQ(s_GrabTextureAfter.index, s_GrabTexture.index + 1);
    EXPECT_EQ(GetPropertyNameId("_GrabTexture"), s_GrabTexture.index);
    EXPECT_STREQ(s_GrabTexture.GetName(), "_GrabTexture");
}

TEST(PropertyNameRegistry, ThreadsRegisteringTheSameNamesShareOneIdEach)
{
    constexpr int kNames = 1000;
    constexpr int kThreads = 8;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back("_Threaded" + std::to_string(i));
    PropertyNameRegistry registry;
    std::vector<std::vector<int32_t>> ids(kThreads, std::vector<int32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            // Each thread starts elsewhere in the list, so first registrations race.
            for (int k = 0; k < kNames; ++k)
            {
                const int i = (k + t * 125) % kNames;
                ids[t][i] = registry.Register(names[i].c_str());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<int> uses(kNames + 1, 0);
    for (int i = 0; i < kNames; ++i)
    {
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(ids[t][i], ids[0][i]) << names[i];
        ASSERT_GE(ids[0][i], 1);
        ASSERT_LE(ids[0][i], kNames);
        ++uses[ids[0][i]];
        EXPECT_STREQ(registry.GetName(ids[0][i]), names[i].c_str());
    }
    for (int id = 1; id <= kNames; ++id)
        EXPECT_EQ(uses[id], 1) << id;
    EXPECT_EQ(registry.GetCount(), static_cast<uint32_t>(kNames + 1));
}

// Process-wide start-up state runs in a child process, so other tests keep their ids.
TEST(FastPropertyNameDeathTest, QueueLimitAndRestart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The child starts before the registry exists: requests queue up to the limit. An
            // id asked for by value cannot wait in the queue, so it answers -1 and takes no slot
            // (asked as often as the queue holds, it would otherwise leave none for the holders).
            bool early = true;
            for (uint32_t i = 0; i < kMaxPendingPropertyNames; ++i)
                early = early && GetPropertyNameId("_TooEarly") == -1;
            static FastPropertyName holders[kMaxPendingPropertyNames + 1];
            static std::string names[kMaxPendingPropertyNames + 1];
            for (uint32_t i = 0; i <= kMaxPendingPropertyNames; ++i)
            {
                names[i] = "_Queued" + std::to_string(i);
                holders[i].Init(names[i].c_str());
            }
            InitializePropertyNames(nullptr);
            bool ok = early && holders[0].IsRegistered() && holders[kMaxPendingPropertyNames].index == -1;
            // A holder given another name since start-up is its new owner's: a restart leaves it.
            holders[1].Init("_Renamed");
            CleanupPropertyNames(nullptr);
            ok = ok && holders[0].index == -1 && holders[1].index != -1;
            holders[1].index = 12345;
            InitializePropertyNames(nullptr);
            // The restarted registry counts from 0 again, the queued holders' names first, so
            // static holders keep naming what they named instead of an old registry's numbers.
            ok = ok && GetPropertyNameId("") == 0 && std::strcmp(holders[0].GetName(), "_Queued0") == 0 &&
                 std::strcmp(holders[2].GetName(), "_Queued2") == 0 && holders[1].index == 12345 &&
                 GetPropertyNameId("_AfterRestart") > holders[2].index &&
                 GetPropertyNameId("ondrel_LightmapST") == 0x40000041;
            std::fprintf(stderr, ok ? "restart ok\n" : "restart wrong\n");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Too many shader property names requested before start-up(.|\n)*restart ok");
}

// A name set on a local before start-up is not queued: start-up would write its id into a stack
// frame that is gone (here, on the frames of the calls after it).
TEST(FastPropertyNameDeathTest, LocalsBeforeStartUpQueueNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto fromALocal = [](const char* name) {
                FastPropertyName local;
                local.Init(name);
                return local.index;
            };
            bool ok = fromALocal("_SetOnALocal") == -1;
            static FastPropertyName held;
            held.Init("_HeldInStaticStorage");
            InitializePropertyNames(nullptr);
            FastPropertyName probe;
            probe.FindByNameHash(ComputePropertyNameHash("_SetOnALocal"));
            ok = ok && probe.index == -1 && held.IsRegistered() && fromALocal("_SetOnALocal") > 0;
            std::fprintf(stderr, ok ? "locals ok\n" : "locals wrong\n");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "locals ok");
}

TEST(ReadWriteSpinLock, WordCountsReadersAndMarksTheWriter)
{
    ReadWriteSpinLock lock;
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(lock.GetWord(), 2u);
    lock.ReadUnlock();
    lock.ReadUnlock();
    {
        ReadWriteSpinLock::AutoWriteLock write(lock);
        EXPECT_EQ(lock.GetWord(), 0xFFFFFFF1u);
    }
    EXPECT_EQ(lock.GetWord(), 0u);
}
