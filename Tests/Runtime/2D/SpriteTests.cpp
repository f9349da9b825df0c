// The sprite asset: its stored form (fields, version, flags, byte round trip, bad pixels per
// unit), bounds, UV rectangles and padding, atlas binding on load and the runtime identifier,
// users, and the script API's natives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/2D/Common/SpriteAtlasManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Runtime/2D/SpriteTestSupport.h"
#include "Tests/Runtime/Graphics/Mesh/MeshStoredFormTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Links itself into the sprite's user list on construction and counts the callbacks it gets. It
// drops its sprite pointer when told of the destruction, so a test can see from the null that the
// notice arrived.
class RecordingUser : public SpriteUser
{
public:
    explicit RecordingUser(Sprite& s) : node(this), sprite(&s) { s.AddUser(node); }
    void OnSpriteDestroyed() override
    {
        ++destroyed;
        sprite = nullptr;
    }
    void OnSpriteRenderDataChanged() override { ++changed; }
    Sprite::UserNode node;
    Sprite* sprite;
    int destroyed = 0;
    int changed = 0;
};

class SpriteAssetTest : public SpriteTest
{
protected:
    // Starts each test with a fresh atlas manager, so atlases registered or tags requested earlier
    // can't answer a lookup here. Whether one existed is noted first, because TearDown restores
    // that state.
    void SetUp() override
    {
        SpriteTest::SetUp();
        m_HadManager = GetSpriteAtlasManager() != nullptr;
        DestroySpriteAtlasManager();
        CreateSpriteAtlasManager();
    }
    void TearDown() override
    {
        // The base TearDown deletes sprites and atlases while the manager still exists; the
        // manager goes afterwards. A new one is made only if there was one before the test.
        SpriteTest::TearDown();
        DestroySpriteAtlasManager();
        if (m_HadManager)
            CreateSpriteAtlasManager();
    }
    bool m_HadManager = false;
    // A sprite with a packed atlas entry under its key, and the atlas.
    SpriteAtlasData PackedData(Texture2D* page) const
    {
        SpriteAtlasData data;
        data.texture = PPtr<Texture2D>(page);
        data.textureRect = Rectf{10, 20, 30, 40};
        data.textureRectOffset = Vector2f(1, 2);
        data.atlasRectOffset = Vector2f(3, 4);
        data.uvTransform = Vector4f(100, 5, 100, 6);
        data.downscaleMultiplier = 1.0f;
        // A non-zero value that marks the atlas data: a sprite whose settingsRaw reads 3 has taken
        // this entry, and one that reads 0 has not.
        data.settingsRaw = 3;
        return data;
    }
    // Different arguments give keys that differ in both halves, so Key(2, 2) can't match an entry
    // stored under Key(1, 1).
    static SpriteRenderDataKey Key(uint32_t a, SInt64 b)
    {
        SpriteRenderDataKey key;
        key.first.data[0] = a;
        key.first.data[3] = a * 7;
        key.second = b;
        return key;
    }
};

TEST_F(SpriteAssetTest, StoredFormFieldsVersionAndFlags)
{
    Sprite* sprite = MakeSprite();
    TypeTree tree;
    GenerateTypeTree(*sprite, tree, 0);
    const TypeTreeCursor base = tree.Root();
    EXPECT_STREQ(base.Type(), "Sprite");
    EXPECT_EQ(base.GetNode().m_Version, 1);
    std::vector<std::string> names;
    for (TypeTreeCursor c = base.Children(); !c.IsNull(); c = c.Next())
        names.push_back(c.Name());
    // Compared as a whole list, so a field that is added, dropped or moved fails the test. Stored
    // data is read in this order, which makes the order part of the format.
    const std::vector<std::string> expected = {"m_Name", "m_Rect", "m_Offset", "m_Border", "m_PixelsToUnits", "m_Pivot", "m_Extrude",
        "m_IsPolygon", "m_RenderDataKey", "m_AtlasTags", "m_SpriteAtlas", "m_RD", "m_PhysicsShape"};
    EXPECT_EQ(names, expected);
    EXPECT_NE(base.FindChild("m_Offset").GetNode().m_MetaFlag & kMetaVectorValue, 0u);
    EXPECT_NE(base.FindChild("m_Pivot").GetNode().m_MetaFlag & kMetaVectorValue, 0u);
    // The first child of the reference is its file ID. Masking and comparing with the same value
    // demands both bits; a plain non-zero test would pass with one.
    EXPECT_EQ(base.FindChild("m_SpriteAtlas").Children().GetNode().m_MetaFlag & 0x800001u, 0x800001u); // "m_FileID"
    EXPECT_STREQ(base.FindChild("m_SpriteAtlas").Type(), "PPtr<SpriteAtlas>");
    EXPECT_STREQ(base.FindChild("m_RenderDataKey").Type(), "pair");
    const TypeTreeCursor rd = base.FindChild("m_RD");
    EXPECT_STREQ(rd.Type(), "SpriteRenderData");
    EXPECT_EQ(rd.GetNode().m_Version, 2);
    EXPECT_NE(rd.FindChild("m_VertexData").GetNode().m_MetaFlag & kMetaInternalField, 0u);
    EXPECT_NE(rd.FindChild("textureRectOffset").GetNode().m_MetaFlag & kMetaVectorValue, 0u);
    // The points of the physics outlines carry the flow-mapping flag too.
    TypeTreeCursor point = base.FindChild("m_PhysicsShape").Children().Children().Next();
    // Each list level is crossed by taking the child, its first child and then that one's sibling,
    // which is the element. The line above goes from the list of outlines to one outline, and this
    // one goes from the outline to a point.
    point = point.Children().Children().Next();
    EXPECT_STREQ(point.Type(), "Vector2f");
    EXPECT_NE(point.GetNode().m_MetaFlag & kMetaVectorValue, 0u);
}

TEST_F(SpriteAssetTest, BinaryRoundTripIsByteForByte)
{
    Texture2D* texture = Make(64, 32);
    Sprite* sprite = MakeSprite("hero");
    sprite->SetRect(Rectf{1, 2, 30, 20});
    sprite->SetOffset(Vector2f(3, -4));
    sprite->SetBorder(Vector4f(1, 2, 3, 4));
    sprite->SetPivot(Vector2f(0.25f, 0.75f));
    sprite->SetPixelsToUnits(32);
    sprite->SetRenderDataKey(Key(9, -77));
    dynamic_array<core::string> tags;
    tags.push_back(core::string("ui"));
    tags.push_back(core::string("hud5"));
    sprite->SetAtlasTags(tags);
    SpriteRenderData& rd = sprite->GetRenderData();
    FillQuad(rd, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    rd.texture = PPtr<Texture2D>(texture);
    rd.settingsRaw = 0x45;
    rd.textureRect = Rectf{5, 6, 7, 8};

    // Writing the copy again and comparing bytes covers the fields that are stored, without a
    // getter for each. A field left out of both reading and writing would still compare equal,
    // which is why some values are also checked directly below.
    const std::vector<uint8_t> bytes = MeshStoredFormTest::WriteObject(*sprite);
    Sprite* copy = MakeSprite("copy");
    MeshStoredFormTest::ReadObject(*copy, bytes);
    EXPECT_EQ(MeshStoredFormTest::WriteObject(*copy), bytes);
    // The copy was made under another name, so this shows the name came from the bytes.
    EXPECT_STREQ(copy->GetName(), "hero");
    EXPECT_EQ(copy->GetAtlasTags().size(), 2u);
    EXPECT_EQ(copy->GetRenderData().settingsRaw, 0x45u);
    EXPECT_EQ(copy->GetRenderData().GetSharedMeshData()->GetIndexCount(), 6u);
    EXPECT_EQ(copy->GetRenderDataKey().second, -77);
}

TEST_F(SpriteAssetTest, InvalidPixelsPerUnitReadsAsOneHundred)
{
    // Zero, a negative number, NaN and infinity each take the same path. NaN needs care in such a
    // check, because each ordered comparison with it is false: a test for "value <= 0" alone would
    // let it through.
    for (float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        Sprite* sprite = MakeSprite("bad");
        // The setter stores the bad value as given, so it reaches the bytes and the correction is
        // left to the read.
        sprite->SetPixelsToUnits(bad);
        const std::vector<uint8_t> bytes = MeshStoredFormTest::WriteObject(*sprite);
        Sprite* copy = MakeSprite("copy");
        LogCapture log;
        MeshStoredFormTest::ReadObject(*copy, bytes);
        EXPECT_EQ(copy->GetPixelsToUnits(), 100.0f);
        // The message says 'bad' although the object was made as "copy", so the name must already
        // have been read when the value is checked. One read gives one message.
        EXPECT_EQ(log.CountContaining("Sprite 'bad' has invalid pixels per unit"), 1u);
    }
}

TEST_F(SpriteAssetTest, RebuildFlagsAfterReadOnlyForTheExactOptionWord)
{
    Sprite* sprite = MakeSprite();
    const std::vector<uint8_t> bytes = MeshStoredFormTest::WriteObject(*sprite);
    // 0x4001 contains the 0x4000 bit plus one more. The flags are rebuilt for the first word and
    // not for the second, so the code must compare the whole word; a mask test would accept both.
    for (TransferInstructionFlags flags : {0x4000u, 0x4001u})
    {
        Sprite* copy = MakeSprite("copy");
        Texture2D* texture = Make(16, 16);
        copy->GetRenderData().texture = PPtr<Texture2D>(texture);
        // Preparing with upload clears the dirty flag, so a set flag after the read can only come
        // from the read.
        ASSERT_TRUE(copy->PrepareRenderData(true));
        ASSERT_FALSE(copy->GetRenderData().IsUploadDirty());
        MeshStoredFormTest::ReadObject(*copy, bytes, flags);
        EXPECT_EQ(copy->GetRenderData().IsUploadDirty(), flags == 0x4000u);
    }
}

TEST_F(SpriteAssetTest, BoundsTable)
{
    struct Case
    {
        Vector2f offset;
        bool flipX, flipY;
        Vector3f centre, extent;
    };
    // The rect is 100 x 100 pixels at 100 pixels per unit, so the half extent is 0.5. The centre
    // is the negated offset in units: 25 pixels give -0.25, and flipX turns that into 0.25. In the
    // last row -50 gives 0.5, which flipY turns into -0.5. The depth extent stays 0.1 in each row.
    const Case cases[] = {
        {{0, 0}, false, false, {0, 0, 0}, {0.5f, 0.5f, 0.1f}},
        {{25, 0}, false, false, {-0.25f, 0, 0}, {0.5f, 0.5f, 0.1f}},
        {{25, 0}, true, false, {0.25f, 0, 0}, {0.5f, 0.5f, 0.1f}},
        {{0, -50}, false, true, {0, -0.5f, 0}, {0.5f, 0.5f, 0.1f}},
    };
    Sprite* sprite = MakeSprite();
    sprite->SetRect(Rectf{0, 0, 100, 100});
    sprite->SetPixelsToUnits(100);
    for (const Case& c : cases)
    {
        sprite->SetOffset(c.offset);
        // With a zero size passed in, the box comes from the sprite's own rect, as the expected
        // extents show.
        const AABB box = sprite->GetBounds(Vector2f(0, 0), c.flipX, c.flipY);
        EXPECT_FLOAT_EQ(box.m_Center.x, c.centre.x);
        EXPECT_FLOAT_EQ(box.m_Center.y, c.centre.y);
        EXPECT_FLOAT_EQ(box.m_Center.z, 0.0f);
        EXPECT_FLOAT_EQ(box.m_Extent.x, c.extent.x);
        EXPECT_FLOAT_EQ(box.m_Extent.y, c.extent.y);
        EXPECT_FLOAT_EQ(box.m_Extent.z, 0.1f);
    }
}

TEST_F(SpriteAssetTest, UVRectanglesAndPadding)
{
    Sprite* sprite = MakeSprite();
    // Without a texture there is no size to divide by, so both rectangles fall back to the full 0
    // to 1 range.
    EXPECT_EQ(sprite->GetOuterUVs(), Vector4f(0, 0, 1, 1)); // no texture
    EXPECT_EQ(sprite->GetInnerUVs(), Vector4f(0, 0, 1, 1));
    sprite->GetRenderData().texture = PPtr<Texture2D>(Make(100, 50));
    sprite->SetRect(Rectf{0, 0, 40, 20});
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.textureRect = Rectf{10, 5, 40, 20};
    // No border, offset or trim: inner equals outer.
    const Vector4f outer = sprite->GetOuterUVs();
    // Texture pixels are divided by the 100 x 50 texture: 10 / 100 and 5 / 50 for the low corner,
    // (10 + 40) / 100 and (5 + 20) / 50 for the high one.
    EXPECT_FLOAT_EQ(outer.x, 0.1f);
    EXPECT_FLOAT_EQ(outer.y, 0.1f);
    EXPECT_FLOAT_EQ(outer.z, 0.5f);
    EXPECT_FLOAT_EQ(outer.w, 0.5f);
    EXPECT_EQ(sprite->GetInnerUVs(), sprite->GetOuterUVs());
    EXPECT_EQ(sprite->GetPadding(), Vector4f(0, 0, 0, 0));

    // Trimmed by 2 on the left and 4 on the right, border 5 all round.
    rd.textureRect = Rectf{10, 5, 34, 20};
    // The left padding is this offset, 2. The right padding is what remains of the sprite's width:
    // 40 - 34 - 2 = 4. The height isn't trimmed, so both vertical paddings are 0.
    rd.textureRectOffset = Vector2f(2, 0);
    sprite->SetBorder(Vector4f(5, 5, 5, 5));
    EXPECT_EQ(sprite->GetPadding(), Vector4f(2, 0, 4, 0));
    const Vector4f inner = sprite->GetInnerUVs();
    // Borders are measured from the untrimmed sprite edge, so the trimmed part is taken off them
    // first. On the left 5 - 2 = 3 pixels remain, giving 13 / 100; on the right 5 - 4 = 1 remains,
    // giving 43 / 100. Vertically nothing is trimmed and the full 5 counts: (5 + 5) / 50.
    EXPECT_FLOAT_EQ(inner.x, (10 + 5 - 2) / 100.0f);
    EXPECT_FLOAT_EQ(inner.z, (10 + 34 - (5 - 4)) / 100.0f);
    EXPECT_FLOAT_EQ(inner.y, 10 / 50.0f);
    // The smallest size is the sum of opposite borders, 5 + 5 on each axis, in pixels.
    EXPECT_EQ(sprite->GetMinSize(), Vector2f(10, 10));

    // The multiplier scales the pixel rectangle before the division, so both rectangles shrink
    // alike: the outer right edge falls from 0.44 to 0.22 and the inner left edge from 0.13 to
    // 0.065. The variable inner still holds the value from before the change.
    rd.downscaleMultiplier = 0.5f;
    EXPECT_FLOAT_EQ(sprite->GetOuterUVs().z, 0.5f * 44 / 100.0f);
    EXPECT_FLOAT_EQ(sprite->GetInnerUVs().x, 0.5f * inner.x);
}

// One atlas, tagged "ui" and holding an entry for Key(1, 1), serves the whole test. Each sprite
// varies its tags, its stored atlas, its key or the load mode, so that one branch of AfterLoad
// decides the outcome.
TEST_F(SpriteAssetTest, AfterLoadAtlasLookups)
{
    Texture2D* page = Make(256, 256);
    SpriteAtlasManager& manager = *GetSpriteAtlasManager();

    // No tags: the manager is never asked, even though an atlas lists the sprite.
    Sprite* untagged = MakeSprite("untagged");
    untagged->SetRenderDataKey(Key(1, 1));
    SpriteAtlas* atlas = MakeAtlas("ui");
    atlas->AddRenderData(Key(1, 1), PackedData(page));
    manager.Register(atlas->GetInstanceID());
    untagged->AfterLoad(0);
    // Instance ID 0 is the null reference: the sprite stayed unbound although its key matches an
    // entry.
    EXPECT_EQ(untagged->GetSpriteAtlas().GetInstanceID(), 0);
    EXPECT_TRUE(manager.GetRequestQueue().empty());

    // A stored atlas that resolves applies without asking the manager (no request queued
    // though the tag is unknown).
    Sprite* stored = MakeSprite("stored");
    stored->SetRenderDataKey(Key(1, 1));
    dynamic_array<core::string> unknown;
    unknown.push_back(core::string("elsewhere"));
    stored->SetAtlasTags(unknown);
    stored->SetSpriteAtlas(PPtr<SpriteAtlas>(atlas));
    stored->AfterLoad(0);
    EXPECT_EQ(stored->GetRenderData().settingsRaw, 3u);
    EXPECT_EQ(stored->GetRenderData().texture.GetInstanceID(), page->GetInstanceID());
    // The atlas entry brings a new texture, rectangle and UV transform, so a mesh built from the
    // old values would be out of date.
    EXPECT_TRUE(stored->GetRenderData().IsMeshDirty());
    // A null list means no sprite was put in line for this tag, so the manager wasn't consulted.
    EXPECT_EQ(manager.GetWaitingSprites(core::string("elsewhere")), nullptr);

    // Mode bit 4: no lookup, but a named atlas still applies.
    Sprite* skipped = MakeSprite("skipped");
    dynamic_array<core::string> ui;
    ui.push_back(core::string("ui"));
    skipped->SetAtlasTags(ui);
    skipped->SetRenderDataKey(Key(1, 1));
    // The tag is registered and the key matches, so a lookup would have bound the atlas; staying
    // unbound shows that the mode bit suppressed it. The second call uses the same mode with the
    // atlas set directly, and its data is applied.
    skipped->AfterLoad(4);
    EXPECT_EQ(skipped->GetSpriteAtlas().GetInstanceID(), 0);
    skipped->SetSpriteAtlas(PPtr<SpriteAtlas>(atlas));
    skipped->AfterLoad(4);
    EXPECT_EQ(skipped->GetRenderData().settingsRaw, 3u);

    // A lookup finds the registered atlas by tag; an atlas without the key changes nothing.
    Sprite* looked = MakeSprite("looked");
    looked->SetAtlasTags(ui);
    looked->SetRenderDataKey(Key(2, 2));
    // Dirtied and then prepared, so the mesh flag is known to be clear before AfterLoad. If it is
    // still clear afterwards, the load left the render data alone.
    looked->GetRenderData().SetDirty();
    looked->GetRenderData().texture = PPtr<Texture2D>(page);
    looked->PrepareRenderData(false);
    ASSERT_FALSE(looked->GetRenderData().IsMeshDirty());
    looked->AfterLoad(0);
    // The binding and the render data are separate results: the atlas found by tag is kept as the
    // sprite's atlas even though it has no entry for this key.
    EXPECT_EQ(looked->GetSpriteAtlas().GetInstanceID(), atlas->GetInstanceID());
    EXPECT_FALSE(looked->GetRenderData().IsMeshDirty());
    EXPECT_EQ(looked->GetRenderData().settingsRaw, 0u);
}

TEST_F(SpriteAssetTest, RuntimeIDAndUsersAcrossCleanup)
{
    Sprite* sprite = MakeSprite();
    // Zero means that no identifier has been assigned; AfterLoad assigns one. A second AfterLoad
    // must keep it, or whatever had stored the first value would no longer match the sprite.
    EXPECT_EQ(sprite->GetRuntimeID(), 0u);
    sprite->AfterLoad(0);
    const uint32_t id = sprite->GetRuntimeID();
    EXPECT_NE(id, 0u);
    // The identifier has to fit in 24 bits, so the largest value allowed is 16777215.
    EXPECT_LE(id, 0xFFFFFFu);
    sprite->AfterLoad(0);
    EXPECT_EQ(sprite->GetRuntimeID(), id);

    Sprite* other = MakeSprite("other");
    other->AfterLoad(0);
    EXPECT_NE(other->GetRuntimeID(), id);

    RecordingUser first(*sprite);
    RecordingUser second(*sprite);
    SpriteAtlas* atlas = MakeAtlas("ui");
    // Each user hears of the binding once, even though this atlas has no entry for the sprite.
    sprite->BindToAtlas(atlas->GetInstanceID());
    EXPECT_EQ(first.changed, 1);
    EXPECT_EQ(second.changed, 1);

    // Cleanup gives up the identifier, notifies and unlinks the users and drops the shared mesh.
    // The sprite object itself survives until TearDown, so its state can still be read here. Both
    // users are locals that end before then, so the list must already be empty.
    sprite->CleanupOnMainThread();
    EXPECT_EQ(sprite->GetRuntimeID(), 0u);
    EXPECT_EQ(first.destroyed, 1);
    EXPECT_EQ(second.destroyed, 1);
    EXPECT_EQ(first.sprite, nullptr);
    EXPECT_FALSE(first.node.IsInList());
    EXPECT_EQ(sprite->GetUserCount(), 0u);
    EXPECT_EQ(sprite->GetRenderData().GetSharedMeshData(), nullptr);

    // The freed identifier may go to the next sprite.
    Sprite* next = MakeSprite("next");
    next->AfterLoad(0);
    // Reuse of the identifier is allowed but not required, so the check asks just for a valid one.
    EXPECT_NE(next->GetRuntimeID(), 0u);
}

TEST_F(SpriteAssetTest, MarkAllRenderDataDirtyReachesEverySprite)
{
    Texture2D* texture = Make(16, 16);
    Sprite* a = MakeSprite("a");
    Sprite* b = MakeSprite("b");
    for (Sprite* s : {a, b})
    {
        s->GetRenderData().texture = PPtr<Texture2D>(texture);
        // Both sprites are made ready first, so the state seen afterwards comes from the static
        // call. Two are needed to show that it goes beyond a single sprite.
        ASSERT_TRUE(s->PrepareRenderData(true));
        ASSERT_TRUE(s->IsRenderDataReady());
    }
    Sprite::MarkAllRenderDataDirty();
    EXPECT_FALSE(a->IsRenderDataReady());
    EXPECT_TRUE(b->GetRenderData().IsMeshDirty());
}
} // namespace
