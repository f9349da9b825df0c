// The atlas asset: its stored map (104-byte entries, a repeated key keeps the first value, the
// key's hash), binding checks, and the manager's choice among several atlases, its purge of
// destroyed ones and its refusal of dead ones (the script side is in the managed tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/2D/Common/SpriteAtlasManager.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Tests/Runtime/2D/SpriteTestSupport.h"
#include "Tests/Runtime/Graphics/Mesh/MeshStoredFormTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Each test runs against a fresh, empty manager: the global one is destroyed and recreated around
// it, so atlases, waiting sprites and requests of one test cannot reach the next. A manager that
// existed before is replaced afterwards by a new one, without its old registrations.
class SpriteAtlasTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        // Must be read before the destroy below, or the earlier state is lost and TearDown would
        // leave no manager behind.
        m_HadManager = GetSpriteAtlasManager() != nullptr;
        DestroySpriteAtlasManager();
        CreateSpriteAtlasManager();
    }
    void TearDown() override
    {
        // The base teardown runs first, while the manager still exists; the manager goes after it.
        SpriteTest::TearDown();
        DestroySpriteAtlasManager();
        if (m_HadManager)
            CreateSpriteAtlasManager();
    }
    bool m_HadManager = false;
    // Builds distinct but repeatable keys. Key(1) has 0xA1B2C301 in data[0], 0x5EED0001 in data[2]
    // and 0x1122334455660001 in second, so two keys differ in both halves, and equal arguments
    // give equal keys.
    static SpriteRenderDataKey Key(uint32_t a)
    {
        SpriteRenderDataKey key;
        key.first.data[0] = 0xA1B2C300u + a;
        key.first.data[2] = 0x5EED0000u + a;
        key.second = 0x1122334455660000ll + a;
        return key;
    }
    // The settings value serves as a marker: a test reads it back to see which of several records
    // was kept. The texture is left unset.
    static SpriteAtlasData Data(uint32_t settings)
    {
        SpriteAtlasData data;
        data.settingsRaw = settings;
        data.downscaleMultiplier = 1.0f;
        data.uvTransform = Vector4f(1, 0, 1, 0);
        return data;
    }
    // The tags go in as given, order and repeats included, since the lookup tests depend on both.
    Sprite* Tagged(const char* name, std::initializer_list<const char*> tags, uint32_t key)
    {
        Sprite* sprite = MakeSprite(name);
        dynamic_array<core::string> list;
        for (const char* tag : tags)
            list.push_back(core::string(tag));
        sprite->SetAtlasTags(list);
        sprite->SetRenderDataKey(Key(key));
        return sprite;
    }
};

TEST_F(SpriteAtlasTest, KeyHashCoversEveryKeyByte)
{
    const SpriteRenderDataKey key = Key(3);
    EXPECT_EQ(HashSpriteRenderDataKey(key), HashSpriteRenderDataKey(Key(3)));
    for (int b = 0; b < 24; ++b)
    {
        // Flat image of the key: bytes 0 to 15 are first, bytes 16 to 23 are second. Going through
        // it lets one loop reach both parts.
        uint8_t bytes[24];
        std::memcpy(bytes, key.first.data, 16);
        std::memcpy(bytes + 16, &key.second, 8);
        // Flips exactly one bit, so the changed key differs from the original for each b; a hash
        // that skipped a byte would return the old value there.
        bytes[b] ^= 0x40;
        SpriteRenderDataKey changed;
        std::memcpy(changed.first.data, bytes, 16);
        std::memcpy(&changed.second, bytes + 16, 8);
        EXPECT_NE(HashSpriteRenderDataKey(changed), HashSpriteRenderDataKey(key)) << b;
    }
}

TEST_F(SpriteAtlasTest, StoredMapEntriesAndRepeatedKeys)
{
    SpriteAtlas* empty = MakeAtlas("ui", "none");
    // Baseline with an empty map. Both atlases have the tag ui and a name of four letters, so
    // neither tag nor name can account for a difference in size.
    const size_t emptySize = MeshStoredFormTest::WriteObject(*empty).size();
    SpriteAtlas* atlas = MakeAtlas("ui", "full");
    EXPECT_TRUE(atlas->AddRenderData(Key(1), Data(11)));
    EXPECT_TRUE(atlas->AddRenderData(Key(2), Data(22)));
    // Key 1 is taken, so the call returns false and adds nothing; the size check below would see a
    // third entry as 312 extra bytes instead of 208.
    EXPECT_FALSE(atlas->AddRenderData(Key(1), Data(33)));
    std::vector<uint8_t> bytes = MeshStoredFormTest::WriteObject(*atlas);
    EXPECT_EQ(bytes.size(), emptySize + 2 * 104);

    // Round trip, then the same bytes with the second key made equal to the first.
    SpriteAtlas* copy = MakeAtlas("", "copy");
    // The copy starts with an empty tag, so the ui found afterwards can only have come from the
    // stored bytes.
    MeshStoredFormTest::ReadObject(*copy, bytes);
    EXPECT_EQ(MeshStoredFormTest::WriteObject(*copy), bytes);
    EXPECT_EQ(copy->GetTag(), core::string("ui"));
    ASSERT_EQ(copy->GetRenderDataMap().Size(), 2u);

    uint8_t first[24], second[24];
    const SpriteRenderDataKey k1 = Key(1), k2 = Key(2);
    std::memcpy(first, k1.first.data, 16);
    std::memcpy(first + 16, &k1.second, 8);
    std::memcpy(second, k2.first.data, 16);
    std::memcpy(second + 16, &k2.second, 8);
    // Finds key 2 as 24 consecutive bytes in memory order. Overwriting them with key 1 gives two
    // entries with one key, holding 11 and 22, a state AddRenderData refuses to build.
    auto at = std::search(bytes.begin(), bytes.end(), second, second + 24);
    // Must stop here when nothing is found, as the copy would otherwise write past the end of the
    // vector.
    ASSERT_NE(at, bytes.end());
    std::copy(first, first + 24, at);
    SpriteAtlas* repeated = MakeAtlas("", "repeated");
    MeshStoredFormTest::ReadObject(*repeated, bytes);
    ASSERT_EQ(repeated->GetRenderDataMap().Size(), 1u);
    // 11 belongs to the first stored entry; 22 here would mean that the later duplicate had
    // replaced it.
    EXPECT_EQ(repeated->GetRenderDataMap().Find(Key(1))->settingsRaw, 11u);
}

// Both sprites carry the atlas's tag, so the key alone decides between them. A null sprite is
// refused, not followed.
TEST_F(SpriteAtlasTest, CanBindToNeedsALiveSpriteWithAKnownKey)
{
    SpriteAtlas* atlas = MakeAtlas("ui");
    atlas->AddRenderData(Key(1), Data(1));
    EXPECT_TRUE(atlas->CanBindTo(Tagged("known", {"ui"}, 1)));
    EXPECT_FALSE(atlas->CanBindTo(Tagged("unknown", {"ui"}, 2)));
    EXPECT_FALSE(atlas->CanBindTo(nullptr));
}

TEST_F(SpriteAtlasTest, ManagerPicksTheLowestOfSeveralAtlasesAndPurgesDestroyedOnes)
{
    SpriteAtlasManager& manager = *GetSpriteAtlasManager();
    SpriteAtlas* a = MakeAtlas("a", "A");
    SpriteAtlas* b = MakeAtlas("b", "B");
    for (SpriteAtlas* atlas : {a, b})
        atlas->AddRenderData(Key(1), Data(7));
    // b goes in before a, so a choice by order of registration can be told apart from one by
    // identifier. Registering a twice must still list it once.
    manager.Register(b->GetInstanceID());
    manager.Register(a->GetInstanceID());
    manager.Register(a->GetInstanceID());
    EXPECT_EQ(manager.GetAtlasesForTag(core::string("a"))->size(), 1u);
    // Neither 0 nor an unused identifier names an atlas; the lookups that follow must work in
    // spite of them.
    manager.Register(0);
    manager.Register(123456); // nothing lives there

    LogCapture log;
    // Two tags, one atlas: no warning.
    Sprite* same = Tagged("same", {"a", "a"}, 1);
    EXPECT_EQ(manager.GetAtlasForSprite(same->GetInstanceID()), a);
    EXPECT_EQ(log.CountContaining("matches more than one"), 0u);
    // Tags b then a served by two atlases: the lower identifier, listed in identifier order.
    Sprite* both = Tagged("both", {"b", "a"}, 1);
    // Which object gets the lower identifier is not assumed, so both the expected atlas and the
    // expected message are derived from the actual values.
    SpriteAtlas* lower = a->GetInstanceID() < b->GetInstanceID() ? a : b;
    EXPECT_EQ(manager.GetAtlasForSprite(both->GetInstanceID()), lower);
    // The message lists the atlases' tags, not their names A and B, with a comma after each, the
    // last one included.
    const char* expected = lower == a ? "Sprite both matches more than one atlases (a,b,). Default to first atlas."
                                      : "Sprite both matches more than one atlases (b,a,). Default to first atlas.";
    EXPECT_EQ(log.Count(expected), 1u);

    // A destroyed atlas stays listed until a lookup meets it, then the update purges it.
    const int32_t bID = b->GetInstanceID();
    DeleteObjectInternal(b);
    EXPECT_FALSE(manager.IsPurgeNeeded());
    Sprite* onlyB = Tagged("onlyB", {"b"}, 1);
    // The lookup returns null for the dead atlas and marks the purge as needed, but leaves the
    // list for tag b in place; the removal is left to Update.
    EXPECT_EQ(manager.GetAtlasForSprite(onlyB->GetInstanceID()), nullptr);
    EXPECT_TRUE(manager.IsPurgeNeeded());
    EXPECT_NE(manager.GetAtlasesForTag(core::string("b")), nullptr);
    manager.Update();
    EXPECT_FALSE(manager.IsPurgeNeeded());
    // The purge emptied the list for b, and the tag goes with it: the result is null, not an empty
    // list. The list for a still has a live atlas and stays.
    EXPECT_EQ(manager.GetAtlasesForTag(core::string("b")), nullptr);
    EXPECT_NE(manager.GetAtlasesForTag(core::string("a")), nullptr);
    (void)bID;
}

TEST_F(SpriteAtlasTest, RegisteringBindsWaitingSpritesOnceAndLaterAtlasesBindNothing)
{
    SpriteAtlasManager& manager = *GetSpriteAtlasManager();
    Texture2D* page = Make(64, 64);
    Sprite* first = Tagged("first", {"ui"}, 1);
    Sprite* second = Tagged("second", {"ui"}, 2);
    Sprite* gone = Tagged("gone", {"ui"}, 1);
    // Loading without a matching atlas puts each sprite on the waiting list. Three sprites wait,
    // but they share one tag, so a single request is queued.
    for (Sprite* s : {first, second, gone})
        s->AfterLoad(0);
    EXPECT_EQ(manager.GetWaitingSprites(core::string("ui"))->size(), 3u);
    EXPECT_EQ(manager.GetRequestQueue().size(), 1u);
    // Destroyed after it was listed: registration has to bind the other two regardless.
    DeleteObjectInternal(gone);

    SpriteAtlas* atlas = MakeAtlas("ui", "one");
    SpriteAtlasData data = Data(1);
    data.texture = PPtr<Texture2D>(page);
    // Only key 1 is in the atlas, so first receives render data with the page texture, while
    // second matches by tag alone.
    atlas->AddRenderData(Key(1), data);
    manager.Register(atlas->GetInstanceID());
    EXPECT_EQ(manager.GetWaitingSprites(core::string("ui")), nullptr);
    EXPECT_EQ(first->GetSpriteAtlas().GetInstanceID(), atlas->GetInstanceID());
    EXPECT_EQ(first->GetRenderData().texture.GetInstanceID(), page->GetInstanceID());
    // Bound to the atlas even without its key: the sprite keeps its own data.
    EXPECT_EQ(second->GetSpriteAtlas().GetInstanceID(), atlas->GetInstanceID());
    EXPECT_EQ(second->GetRenderData().texture.GetInstanceID(), 0);

    // Same tag and same key as the first atlas, yet first stays with the atlas it was bound to.
    SpriteAtlas* later = MakeAtlas("ui", "two");
    later->AddRenderData(Key(1), Data(2));
    manager.Register(later->GetInstanceID());
    EXPECT_EQ(first->GetSpriteAtlas().GetInstanceID(), atlas->GetInstanceID());
}
} // namespace

namespace
{
// Runs outside the fixture, so it saves and restores the manager's existence itself. The callback
// slot must be filled exactly while the instance lives, or the player loop would call into a
// destroyed manager.
TEST(SpriteAtlasManagerLifetime, TheInstanceFillsItsPlayerLoopPhaseWhileItLives)
{
    const bool had = GetSpriteAtlasManager() != nullptr;
    DestroySpriteAtlasManager();
    EXPECT_EQ(GetSpriteAtlasManager(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().phases[kPlayerLoopSpriteAtlasSlot], nullptr);
    CreateSpriteAtlasManager();
    ASSERT_NE(GetSpriteAtlasManager(), nullptr);
    // An assert, because the next line calls through this pointer.
    ASSERT_NE(GetPlayerLoopCallbacks().phases[kPlayerLoopSpriteAtlasSlot], nullptr);
    GetPlayerLoopCallbacks().phases[kPlayerLoopSpriteAtlasSlot](); // an update with nothing to do
    DestroySpriteAtlasManager();
    EXPECT_EQ(GetSpriteAtlasManager(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().phases[kPlayerLoopSpriteAtlasSlot], nullptr);
    if (had)
        CreateSpriteAtlasManager();
}
} // namespace
