// The texture-sheet module: defaults, the rules of stored and animated values, the binary layout,
// the sprite frame table with its "_MainTex" binding, and the frame positions of every layout and
// curve class against a one-particle-at-a-time reference of the same rule.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/2D/SpriteTestSupport.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace uv_module_tests
{
// Serialization root around one module. The constructor calls Reset, so a read starts from the
// defaults and what it leaves alone has a known value.
struct UVRoot
{
    UVModule module{kMemTempAlloc};
    UVRoot() { module.Reset(); }
    static const char* GetTypeString() { return "UVModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        module.Transfer(transfer);
    }
};

TEST(UVModuleSettings, ResetDefaults)
{
    UVModule m(kMemTempAlloc);
    // With 7 in the first entry and 42 in the others, both halves of the list rule show: Reset
    // cuts the list to one entry and does not overwrite the one that stays.
    m.sprites.resize_initialized(3, UVModuleSpriteData{42});
    m.sprites[0].sprite = 7;
    m.mainTexSet = true;
    m.Reset();
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.mode, kUVAnimationTileGrid);
    EXPECT_EQ(m.tilesX, 1);
    EXPECT_EQ(m.tilesY, 1);
    EXPECT_EQ(m.cycles, 1.0f);
    EXPECT_EQ(m.uvChannelMask, -1);
    EXPECT_TRUE(m.randomRow);
    EXPECT_EQ(m.frameOverTime.minMaxState, kMinMaxCurveCurve);
    // The scalar stays just under 1 because frame positions wrap by their fraction: 1.0 at the end
    // of life would wrap to 0 and show the first tile again.
    EXPECT_EQ(m.frameOverTime.scalar, 0.9999f);
    EXPECT_EQ(m.startFrame.minMaxState, kMinMaxCurveConstant);
    EXPECT_EQ(m.startFrame.scalar, 0.0f);
    ASSERT_EQ(m.sprites.size(), 1u);
    EXPECT_EQ(m.sprites[0].sprite, 7); // an existing first entry keeps its value
    EXPECT_TRUE(m.mainTexSet);         // not a setting

    UVModule fresh(kMemTempAlloc);
    fresh.Reset();
    ASSERT_EQ(fresh.sprites.size(), 1u);
    EXPECT_EQ(fresh.sprites[0].sprite, 0);
}

TEST(UVModuleStoredForm, RulesOfStoredValuesAndTheLayout)
{
    // Each row gives the values in memory and those expected after a round trip. Cycles have a
    // lower bound of 1 and no upper one, so 0.5 becomes 1 and infinity survives. Curve scalars are
    // held within 0 to 0.9999 and flipU within 0 to 1, so an infinite flip becomes 1. NaN ends on
    // the lower bound.
    struct Case
    {
        const char* name;
        int32_t tiles;
        float cycles, flipU, frameScalar;
        int32_t mode, animationType;
        int32_t expectTiles;
        float expectCycles, expectFlipU, expectFrame;
        int32_t expectMode, expectType;
    } cases[] = {
        {"zero tiles", 0, 0.5f, 1.5f, 1.0f, 7, -2, 1, 1.0f, 1.0f, 0.9999f, 1, 0},
        {"negative tiles", -5, 3.0f, -1.0f, -2.0f, -1, 5, 1, 3.0f, 0.0f, 0.0f, 0, 1},
        {"NaN values", 4, NAN, NAN, NAN, 1, 1, 4, 1.0f, 0.0f, 0.0f, 1, 1},
        {"infinities", 3, INFINITY, INFINITY, INFINITY, 0, 0, 3, INFINITY, 1.0f, 0.9999f, 0, 0},
    };
    for (const Case& c : cases)
    {
        UVRoot source;
        UVModule& m = source.module;
        m.tilesX = m.tilesY = c.tiles;
        m.cycles = c.cycles;
        m.flipU = c.flipU;
        m.frameOverTime.scalar = c.frameScalar;
        m.startFrame.minScalar = c.frameScalar;
        m.mode = c.mode;
        m.animationType = c.animationType;
        // Row 9 lies outside the grid in each case, as the largest has 4 tiles a side, so getting
        // 9 back shows that reading does not clamp the row.
        m.rowIndex = 9;
        const StoredObject stored = Store(source);
        for (int binary = 0; binary < 2; ++binary)
        {
            UVRoot read;
            if (binary != 0)
                ReadBytes<BinaryReadTransfer>(stored.bytes, read);
            else
                CheckedRead(stored.tree, stored.bytes, read);
            const UVModule& r = read.module;
            EXPECT_EQ(r.tilesX, c.expectTiles) << c.name;
            EXPECT_EQ(r.tilesY, c.expectTiles) << c.name;
            EXPECT_EQ(r.cycles, c.expectCycles) << c.name;
            EXPECT_EQ(r.flipU, c.expectFlipU) << c.name;
            EXPECT_EQ(r.frameOverTime.scalar, c.expectFrame) << c.name;
            EXPECT_EQ(r.startFrame.minScalar, c.expectFrame) << c.name;
            EXPECT_EQ(r.mode, c.expectMode) << c.name;
            EXPECT_EQ(r.animationType, c.expectType) << c.name;
            EXPECT_EQ(r.rowIndex, 9) << c.name; // only the consistency check touches the row
        }
    }

    // The row is brought into the grid by the consistency check alone.
    UVModule m(kMemTempAlloc);
    m.Reset();
    m.tilesY = 4;
    m.rowIndex = 9;
    m.CheckConsistency();
    EXPECT_EQ(m.rowIndex, 3);
    m.rowIndex = -1;
    m.CheckConsistency();
    EXPECT_EQ(m.rowIndex, 0);

    // "randomRow" is one byte and three zero bytes, then the sprite count and references.
    UVRoot layout;
    layout.module.sprites.resize_initialized(2, UVModuleSpriteData());
    const std::vector<uint8_t> bytes = WriteBytes(layout);
    // enabled+3, mode, two default curves, tilesX, tilesY, type, row, cycles, mask, flipU, flipV.
    const StoredObject tree = Store(layout);
    // Comes before the subtraction below, which is unsigned and would wrap to a huge offset on a
    // shorter buffer.
    ASSERT_GE(bytes.size(), 4u + 2 * 12u);
    // Counted from the end, so the sizes of the earlier fields do not matter: two references of 12
    // bytes and a 4-byte count put the count 28 bytes before the end. This holds while the sprite
    // list is written last.
    const size_t countAt = bytes.size() - 4 - 2 * 12;
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + countAt, 4);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(bytes[countAt - 4], 1); // randomRow set
    EXPECT_EQ(bytes[countAt - 3], 0);
    EXPECT_EQ(bytes[countAt - 2], 0);
    EXPECT_EQ(bytes[countAt - 1], 0);
    EXPECT_STREQ(tree.tree.Root().FindChild("sprites").Type(), "vector");

    // A stored count far beyond the data neither allocates nor fills entries.
    std::vector<uint8_t> bad = bytes;
    const int32_t huge = 10000;
    std::memcpy(bad.data() + countAt, &huge, 4);
    UVRoot read;
    {
        LogCapture log;
        ReadBytes<BinaryReadTransfer>(bad, read);
        EXPECT_EQ(log.CountContaining("out of bounds"), 1u);
    }
    // The bound leaves open how many entries remain; what matters is that the list does not grow
    // to the false count.
    EXPECT_LE(read.module.sprites.size(), 2u);
}

class UVModuleBindingTest : public ParticleSystemFixture
{
};

// Rows are addressed by index: 0 is enabled, 1 the frame curve's scalar, 3 and 4 the start frame's
// scalar and minimum. The curve rows keep the limits of stored values, 0 to 0.9999 with NaN as 0.
TEST_F(UVModuleBindingTest, SetRulesOfTheFiveRows)
{
    ParticleSystem* system = MakeSystem();
    UVModule& m = system->GetModules().uv;
    UVModulePropertyBindings bindings;
    ParticleSystemPropertyBindings table(kMemTempAlloc);
    bindings.RegisterBindings(table);
    table.Sort();
    ASSERT_EQ(table.size(), 5u);
    EXPECT_NE(table.Find("UVModule.startFrame.minScalar"), nullptr);

    m.enabled = true;
    // A bool row goes by the distance from zero: 0.0005 counts as off and -1 as on. The flag
    // starts true so that the first write is visible.
    bindings.SetValue(*system, 0, 0.0005f);
    EXPECT_FALSE(m.enabled);
    bindings.SetValue(*system, 0, -1.0f);
    EXPECT_TRUE(m.enabled);
    bindings.SetValue(*system, 1, 1.0f);
    EXPECT_EQ(m.frameOverTime.scalar, 0.9999f);
    EXPECT_EQ(bindings.GetValue(*system, 1), 0.9999f);
    bindings.SetValue(*system, 3, -2.0f);
    EXPECT_EQ(m.startFrame.scalar, 0.0f);
    bindings.SetValue(*system, 4, NAN);
    EXPECT_EQ(m.startFrame.minScalar, 0.0f);
    bindings.SetValue(*system, 5, 0.5f); // past the rows: nothing
    EXPECT_EQ(bindings.GetValue(*system, 5), 0.0f);
}

// ---- sprite frames --------------------------------------------------------------------------------

class UVModuleSpriteTest : public SpriteTest
{
protected:
    // The base fixture comes up first, and the property names are initialized before "_MainTex" is
    // turned into an id. TearDown goes the other way and deletes the renderer before the base
    // fixture is taken down.
    void SetUp() override
    {
        SpriteTest::SetUp();
        InitializePropertyNames(nullptr);
        m_MainTex.Init("_MainTex");
        renderer = RegisteredClassesScope::Produce<MeshRenderer>(ClassType::MeshRenderer);
    }
    void TearDown() override
    {
        DeleteObjectInternal(renderer);
        SpriteTest::TearDown();
    }
    Sprite* MakeFrame(Texture2D* texture, const Rectf& rect, const Vector2f& pivot)
    {
        Sprite* sprite = MakeSprite();
        sprite->GetRenderData().texture = PPtr<Texture2D>(texture);
        sprite->GetRenderData().textureRect = rect;
        sprite->SetPivot(pivot);
        return sprite;
    }
    bool HasMainTex() const
    {
        const ShaderPropertySheet* sheet = renderer->GetCustomPropertiesPeek();
        return sheet != nullptr && sheet->FindTexturePropertyOffset(m_MainTex) >= 0;
    }
    MeshRenderer* renderer = nullptr;
    FastPropertyName m_MainTex;
};

// Compares a frame as a flat run of floats from uvMin on, so it depends on the members lying next
// to each other in this order: UV minimum, UV maximum, pivot offset, size scale, two floats each.
void ExpectFrame(const SpriteFrameInfo& f, std::initializer_list<float> expected, const char* name)
{
    const float* values = &f.uvMin[0];
    int k = 0;
    for (float e : expected)
        EXPECT_FLOAT_EQ(values[k++], e) << name << " field " << k - 1;
}

TEST_F(UVModuleSpriteTest, FrameTableAndTextureBinding)
{
    Texture2D* sheet = Make(256, 128);
    Texture2D* other = Make(64, 64);
    Sprite* a = MakeFrame(sheet, Rectf{0, 0, 64, 32}, Vector2f(0.5f, 0.5f));
    Sprite* b = MakeFrame(sheet, Rectf{64, 0, 32, 32}, Vector2f(0.0f, 1.0f));
    Sprite* c = MakeFrame(sheet, Rectf{0, 64, 128, 64}, Vector2f(0.25f, 0.5f));
    UVModule m(kMemTempAlloc);
    m.Reset();
    m.enabled = true;
    m.mode = kUVAnimationSpriteList;
    m.sprites.clear();
    for (Sprite* s : {a, b, c})
        m.sprites.push_back(UVModuleSpriteData{s->GetInstanceID()});
    m.PrepareRender(*renderer);
    ASSERT_EQ(m.spriteFrameInfos.size(), 3u);
    // A is 64 × 32 pixels on 256 × 128, so its UV maximum is 64/256 = 0.25 and 32/128 = 0.25.
    // Sizes are relative to A's width of 64, giving 1 and 0.5.
    ExpectFrame(m.spriteFrameInfos[0], {0, 0, 0.25f, 0.25f, 0, 0, 1, 0.5f}, "A");
    // The offset is 0.5 minus the pivot: pivot (0, 1) gives (0.5, -0.5). B is 32 pixels on both
    // sides, half of A's width.
    ExpectFrame(m.spriteFrameInfos[1], {0.25f, 0, 0.375f, 0.25f, 0.5f, -0.5f, 0.5f, 0.5f}, "B");
    ExpectFrame(m.spriteFrameInfos[2], {0, 0.5f, 0.5f, 1.0f, 0.25f, 0, 2, 1}, "C");
    EXPECT_TRUE(m.mainTexSet);
    EXPECT_TRUE(HasMainTex());

    // C on another texture: every frame shows A.
    c->GetRenderData().texture = PPtr<Texture2D>(other);
    // The module binds a single "_MainTex", so a list with mixed textures falls back to its first
    // sprite. The table keeps its three entries and still matches the sprite list in length.
    m.PrepareRender(*renderer);
    ASSERT_EQ(m.spriteFrameInfos.size(), 3u);
    for (const SpriteFrameInfo& f : m.spriteFrameInfos)
        ExpectFrame(f, {0, 0, 0.25f, 0.25f, 0, 0, 1, 0.5f}, "A everywhere");

    // Null entries and objects that are not sprites close up.
    m.sprites.clear();
    m.sprites.push_back(UVModuleSpriteData{0});
    m.sprites.push_back(UVModuleSpriteData{sheet->GetInstanceID()});
    m.sprites.push_back(UVModuleSpriteData{b->GetInstanceID()});
    m.PrepareRender(*renderer);
    ASSERT_EQ(m.spriteFrameInfos.size(), 1u);
    // The size unit follows the first usable sprite: B alone is 32/32 = 1, where behind A it was
    // 32/64 = 0.5.
    EXPECT_FLOAT_EQ(m.spriteFrameInfos[0].sizeScale[0], 1.0f); // B is the first usable sprite now

    // Switching to the grid releases the override once; a later sheet of the renderer's own stays.
    m.mode = kUVAnimationTileGrid;
    // mainTexSet is how the module remembers that the override is its own. The first call clears
    // the override and the flag; on the second call the flag is false, so the float set in between
    // survives.
    m.PrepareRender(*renderer);
    EXPECT_FALSE(m.mainTexSet);
    EXPECT_EQ(renderer->GetCustomPropertiesPeek(), nullptr);
    renderer->GetCustomProperties().SetFloat(FastPropertyName(5), 2.0f, 0);
    m.PrepareRender(*renderer);
    EXPECT_NE(renderer->GetCustomPropertiesPeek(), nullptr);
}

TEST_F(UVModuleSpriteTest, NoUsableSpriteGivesOneEmptyFrameAndNoOverride)
{
    UVModule m(kMemTempAlloc);
    m.Reset(); // one null sprite
    m.enabled = true;
    m.mode = kUVAnimationSpriteList;
    m.PrepareRender(*renderer);
    ASSERT_EQ(m.spriteFrameInfos.size(), 1u);
    ExpectFrame(m.spriteFrameInfos[0], {0, 0, 0, 0, 0, 0, 1, 1}, "empty");
    EXPECT_FALSE(m.mainTexSet);
    EXPECT_FALSE(HasMainTex());

    // A sprite whose render data has no texture still supplies the binding (texture id 0).
    Sprite* bare = MakeSprite();
    m.sprites[0].sprite = bare->GetInstanceID();
    m.PrepareRender(*renderer);
    ASSERT_EQ(m.spriteFrameInfos.size(), 1u);
    ExpectFrame(m.spriteFrameInfos[0], {0, 0, 0, 0, 0, 0, 1, 1}, "bare");
    EXPECT_TRUE(m.mainTexSet);
    EXPECT_TRUE(HasMainTex());

    // A list of 10,000 entries that do not resolve stays one empty frame.
    m.sprites.resize_initialized(10000, UVModuleSpriteData{0});
    // Growing the list keeps its first entry, which still names the bare sprite, so it is zeroed
    // by hand.
    m.sprites[0].sprite = 0;
    m.PrepareRender(*renderer);
    EXPECT_EQ(m.spriteFrameInfos.size(), 1u);
    m.sprites.clear();
    m.PrepareRender(*renderer);
    EXPECT_EQ(m.spriteFrameInfos.size(), 1u);
    EXPECT_FALSE(m.mainTexSet);
}

// ---- frame positions ------------------------------------------------------------------------------

struct FrameParticles
{
    // Fills the spare lanes up to the next multiple of four as well, because UpdateUVs works on
    // whole groups: 5 particles fill 8 slots. data() is used since those indices lie past the
    // particle count.
    explicit FrameParticles(size_t n)
    {
        p.Resize(n);
        for (size_t i = 0; i < p.GetCapacity() && i < ((n + 3) & ~size_t(3)); ++i)
        {
            p.agePercent.data()[i] = 0.0f;
            p.randomSeed.data()[i] = 977u + uint32_t(i) * 2654435761u;
        }
    }
    // Runs UpdateUVs on a buffer rounded up to whole groups plus four guard floats. Frame
    // positions are not negative, so -7 marks a float that was not written: 5 particles give 8 + 4
    // = 12 floats.
    std::vector<float> Frames(const UVModule& m)
    {
        std::vector<float> frames(((p.GetParticleCount() + 3) & ~size_t(3)) + 4, -7.0f);
        m.UpdateUVs(p, frames.data());
        return frames;
    }
    ParticleSystemParticles p{kMemTempAlloc};
};

// Resets first, so settings from an earlier case do not leak in. Callers must set the animation
// type, cycles and curves after this call or lose them.
UVModule* MakeGrid(UVModule& m, int tilesX, int tilesY)
{
    m.Reset();
    m.enabled = true;
    m.tilesX = tilesX;
    m.tilesY = tilesY;
    return &m;
}

TEST(UVModuleFrames, WorkedCases)
{
    UVModule m(kMemTempAlloc);
    FrameParticles f(4);
    f.p.agePercent[0] = 0.0f;
    f.p.agePercent[1] = 100.0f;
    f.p.agePercent[2] = 75.0f;
    f.p.agePercent[3] = 40.0f;

    // The defaults end on the last of 16 tiles, not the first.
    MakeGrid(m, 4, 4);
    std::vector<float> v = f.Frames(m);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_NEAR(v[1], 0.9999f, 1e-6f);
    EXPECT_EQ(int(std::floor(16.0f * v[1])), 15);

    // Two cycles: at 75 % the second pass is half done.
    m.cycles = 2.0f;
    v = f.Frames(m);
    EXPECT_NEAR(v[2], 0.49985f, 1e-5f);

    // A start frame of 0.5 with a constant 0.9999: 0.4999 at every age.
    MakeGrid(m, 4, 4);
    m.startFrame.Reset(kMinMaxCurveConstant, 0.5f);
    m.frameOverTime.Reset(kMinMaxCurveConstant, 0.9999f);
    // 0.5 + 0.9999 = 1.4999 wraps to 0.4999. The grid was reset before this because two cycles
    // would have doubled the second term.
    v = f.Frames(m);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(v[i], 0.4999f, 1e-6f) << i;

    // One row: 4 × 2 row 1 halfway is tile 6; 5 × 5 row 1 halfway is tile 7; rows beyond the grid clamp.
    struct RowCase
    {
        // In 4 × 2 a row spans 4/8 = 0.5 of the range, so row 1 at half is 0.5 + 0.25 = 0.75, and
        // 8 × 0.75 = 6. In 5 × 5 it spans 0.2, so 0.2 + 0.1 = 0.3, and 25 × 0.3 = 7.5 floors to 7.
        // Row -3 clamps to row 0, which gives 8 × 0.25 = 2.
        int tilesX, tilesY, row;
        int tile;
    } rows[] = {{4, 2, 1, 6}, {5, 5, 1, 7}, {4, 2, 7, 6}, {4, 2, -3, 2}};
    for (const RowCase& r : rows)
    {
        MakeGrid(m, r.tilesX, r.tilesY);
        m.animationType = kUVAnimationOneRow;
        m.randomRow = false;
        m.rowIndex = r.row;
        m.frameOverTime.Reset(kMinMaxCurveConstant, 0.5f);
        v = f.Frames(m);
        EXPECT_EQ(int(std::floor(float(r.tilesX * r.tilesY) * v[0])), r.tile) << r.tilesX << "x" << r.tilesY << " row " << r.row;
        if (r.tilesX == 4 && r.row == 1)
        {
            EXPECT_FLOAT_EQ(v[0], 0.75f);
        }
    }

    // Huge cycles leave no fraction: 0, never 1 or more, never negative.
    MakeGrid(m, 4, 4);
    // Floats of this size have no fractional bits, so x minus its floor is exactly 0.
    m.cycles = 1e30f;
    v = f.Frames(m);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_GE(v[i], 0.0f);
        EXPECT_LT(v[i], 1.0f);
    }
    EXPECT_EQ(v[3], 0.0f);
}

TEST(UVModuleFrames, RandomRowsStayPerParticle)
{
    UVModule m(kMemTempAlloc);
    MakeGrid(m, 3, 4);
    m.animationType = kUVAnimationOneRow;
    m.randomRow = true;
    FrameParticles f(16);
    std::vector<int> rows;
    // Age 0 has to come first, as it records the rows that the later ages are compared with.
    // Stopping at 99 keeps the position off the end of the row, where rounding could reach the
    // next one.
    for (float age : {0.0f, 30.0f, 60.0f, 99.0f})
    {
        for (size_t i = 0; i < 16; ++i)
            f.p.agePercent[i] = age;
        const std::vector<float> v = f.Frames(m);
        for (size_t i = 0; i < 16; ++i)
        {
            const int row = int(std::floor(v[i] * 12.0f)) / 3;
            ASSERT_GE(row, 0);
            ASSERT_LT(row, 4);
            if (age == 0.0f)
                rows.push_back(row);
            else
                EXPECT_EQ(row, rows[i]) << "particle " << i << " at age " << age;
        }
    }
    bool differ = false;
    for (int r : rows)
        differ = differ || r != rows[0];
    EXPECT_TRUE(differ);

    // A seed whose row value is exactly 1.0 takes the last row, not one past the grid.
    ASSERT_EQ(GenerateParticleRandom(148879u, UVModule::kRandomRowOffset), 1.0f);
    // Four rows times 1.0 floors to 4, one past the grid, so the row must be held at 3, which
    // starts at 0.75. The assertion before this ends the test if the generator stops giving 1.0
    // for this seed, since the case would then check nothing.
    f.p.randomSeed[0] = 148879u;
    f.p.agePercent[0] = 99.0f;
    const std::vector<float> v = f.Frames(m);
    EXPECT_GE(v[0], 0.75f);
    EXPECT_LT(v[0], 1.0f);
}

TEST(UVModuleFrames, WritesWholeGroupsOnly)
{
    UVModule m(kMemTempAlloc);
    MakeGrid(m, 2, 2);
    FrameParticles five(5);
    std::vector<float> v = five.Frames(m);
    ASSERT_EQ(v.size(), 12u);
    // Five particles take two groups of four, so slots 5 to 7 are written although no particle
    // uses them.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NE(v[i], -7.0f) << i;
    for (size_t i = 8; i < 12; ++i)
        EXPECT_EQ(v[i], -7.0f) << i;
    FrameParticles none(0);
    v = none.Frames(m);
    for (float x : v)
        EXPECT_EQ(x, -7.0f);
}

// The frame rule one particle at a time, with the curve's own evaluation.
float ReferenceFrame(const UVModule& m, float agePercent, uint32_t seed)
{
    // Each draw uses the module's own seed offset for that value, so the reference sees the same
    // random numbers as UpdateUVs.
    const float rF = GenerateParticleRandom(seed, UVModule::kFrameOverTimeOffset);
    const float rS = GenerateParticleRandom(seed, UVModule::kStartFrameOffset);
    const float rR = GenerateParticleRandom(seed, UVModule::kRandomRowOffset);
    // The start frame is evaluated at age 0 whatever the particle's age, and cycles scales the
    // frame curve but not the start frame.
    const float x = m.startFrame.Evaluate(0.0f, rS) + m.frameOverTime.Evaluate(agePercent * 0.01f, rF) * m.cycles;
    const float f = x - std::floor(x);
    if (!(m.mode == kUVAnimationTileGrid && m.animationType == kUVAnimationOneRow))
        return f;
    const float w = float(m.tilesX) * (1.0f / float(m.tilesX * m.tilesY));
    // min holds a draw of exactly 1.0 in the last row; a fixed row outside the grid is clamped to
    // the nearest one.
    const int row = m.randomRow ? std::min(int(std::floor(float(m.tilesY) * rR)), m.tilesY - 1) : std::clamp(m.rowIndex, 0, m.tilesY - 1);
    const float b = float(row) * w;
    // Squeezes the fraction into the row: row 2 of 4 × 3 at 0.5 gives 0.667 + 0.5 × 0.333 = 0.833.
    return b + f * ((b + w) - b);
}

// Sets a curve to one of five classes. Where keys are added, RebuildMinMaxCurve must follow the
// last one, or the derived form would still describe the old keys.
void SetCurveClass(MinMaxCurve& c, int which, float scale)
{
    switch (which)
    {
    case 0: c.Reset(kMinMaxCurveTwoConstants, scale); c.minScalar = scale * 0.25f; break;
    case 1: c.Reset(kMinMaxCurveConstant, scale * 0.5f); break;
    case 2:
        c.Reset(kMinMaxCurveTwoCurves, scale);
        c.GetMinCurve()->AddKey(Keyframe(0.5f, 0.2f));
        RebuildMinMaxCurve(c);
        break;
    case 3: c.Reset(kMinMaxCurveCurve, scale); break;
    default:
        // Four keys: no polynomial form, evaluated key by key.
        c.Reset(kMinMaxCurveCurve, scale);
        c.GetMaxCurve()->AddKey(Keyframe(0.3f, 0.8f));
        c.GetMaxCurve()->AddKey(Keyframe(0.6f, 0.1f));
        RebuildMinMaxCurve(c);
        break;
    }
}

// Crosses three layouts with five classes for each of the two curves, 75 combinations. Ten
// particles make two full groups and a partly filled one.
TEST(UVModuleFrames, EveryMemberMatchesTheReference)
{
    FrameParticles f(10);
    for (size_t i = 0; i < 10; ++i)
        f.p.agePercent[i] = float(i) * 11.0f;
    UVModule m(kMemTempAlloc);
    for (int layout = 0; layout < 3; ++layout)
        for (int fc = 0; fc < 5; ++fc)
            for (int sc = 0; sc < 5; ++sc)
            {
                MakeGrid(m, 4, 3);
                // With these scales a position can reach 0.6 + 0.9 × 1.5 = 1.95, so the wrap past
                // 1 is exercised.
                m.cycles = 1.5f;
                m.animationType = layout == 0 ? kUVAnimationAllTiles : kUVAnimationOneRow;
                m.randomRow = layout == 2;
                m.rowIndex = 2;
                SetCurveClass(m.frameOverTime, fc, 0.9f);
                SetCurveClass(m.startFrame, sc, 0.6f);
                // Guards the premise that class 4 takes the key-by-key path; otherwise it would
                // repeat a polynomial case.
                if (fc == 4)
                {
                    ASSERT_FALSE(m.frameOverTime.IsOptimized());
                }
                const std::vector<float> v = f.Frames(m);
                for (size_t i = 0; i < 10; ++i)
                    EXPECT_NEAR(v[i], ReferenceFrame(m, f.p.agePercent[i], f.p.randomSeed[i]), 2e-6f)
                        << "layout " << layout << " frame class " << fc << " start class " << sc << " particle " << i;
            }
}
} // namespace uv_module_tests
