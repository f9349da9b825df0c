// Custom render texture updates with a recording backend: the frame guard, device start, zone
// instances and batches, cube faces and volume slices, wrapped zones, the instanced draws,
// double buffering, the values the materials receive, and dependency order with a cycle.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureManager.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Graphics/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace CustomRenderTextureTestsDetail
{
// What the manager asked for, one line per call.
class RecordingBackend : public CustomRenderTextureBackend
{
public:
    // Remembers the target so that GetActive returns what was last set, as a device would. A null
    // target is logged as "none", and face -1 appears when no single cube face is chosen.
    void SetActive(RenderTexture* target, int face, int slice) override
    {
        active = target;
        Log("active " + Name(target) + " " + std::to_string(face) + " " + std::to_string(slice));
    }
    RenderTexture* GetActive() override { return active; }
    // Viewport and depth calls leave no line, so tests that compare the whole call list need not
    // mention them.
    void SetViewport(int, int) override {}
    void SetDepthState(DeviceDepthState*) override {}
    DeviceDepthState* CreateDepthState() override { return nullptr; }
    // Logs just the red component, enough to count clears and tell colours with different reds
    // apart.
    void Clear(const ColorRGBAf& c) override { Log("clear " + std::to_string(c.r)); }
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override
    {
        Log("draw " + std::to_string(topology) + " " + std::to_string(vertexCount) + " " + std::to_string(instanceCount));
    }
    // Reports success without copying anything; the log line, source first, is the whole effect.
    bool CopyTexture(Texture* source, Texture* destination) override
    {
        Log("copy " + Name(source) + " " + Name(destination));
        return true;
    }
    // Material writes land in maps keyed by material and property name, where the last value wins.
    // The Material itself is not touched, so its own state does not show that a write took place;
    // tests that depend on such a change make it with a real setter.
    void SetVector(Material& m, FastPropertyName name, const Vector4f& v) override
    {
        vectors[&m][name.GetName()] = v;
        ++writes;
    }
    void SetVectorArray(Material& m, FastPropertyName name, const Vector4f* values, int count) override
    {
        // Replaces the whole stored array, so its size afterwards is the count of the latest
        // write. After several batches just the last batch can be inspected.
        vectorArrays[&m][name.GetName()].assign(values, values + count);
        ++writes;
    }
    void SetFloatArray(Material& m, FastPropertyName name, const float* values, int count) override
    {
        floatArrays[&m][name.GetName()].assign(values, values + count);
        ++writes;
    }
    void SetTexture(Material& m, FastPropertyName name, Texture* t) override
    {
        textures[&m][name.GetName()] = t;
        ++writes;
    }
    void SetPass(Material& m, int pass) override { Log("pass " + std::to_string(pass)); }
    void Blit(Material&, RenderTexture* destination) override { Log("blit " + Name(destination)); }
    // A material without an entry gets hash 0 through operator[], and keeps it until a test stores
    // another value.
    int32_t Hash(Material& m) override { return hashes[&m]; }
    // The test decides what a material reads by filling the reads map; dependency tests need no
    // shader or real texture properties. Results are appended, so what the caller already has in
    // the vector stays.
    void CollectTextures(Material& m, std::vector<Texture*>& out) override
    {
        for (Texture* t : reads[&m])
            out.push_back(t);
    }
    Material* CreateBlitMaterial() override { return nullptr; }

    static std::string Name(const Object* o) { return o != nullptr ? o->GetName() : "none"; }
    void Log(const std::string& line) { calls.push_back(line); }
    // Returns the logged lines that start with the prefix, in call order; rfind with position 0
    // can match at the start alone. "active C" picks "active C 0 0" but not "active none -1 0".
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }

    RenderTexture* active = nullptr;
    int writes = 0; // material writes
    std::vector<std::string> calls;
    std::map<Material*, std::map<std::string, Vector4f>> vectors;
    std::map<Material*, std::map<std::string, std::vector<Vector4f>>> vectorArrays;
    std::map<Material*, std::map<std::string, std::vector<float>>> floatArrays;
    std::map<Material*, std::map<std::string, Texture*>> textures;
    std::map<Material*, int32_t> hashes;
    std::map<Material*, std::vector<Texture*>> reads;
};

// Fixture with one manager wired to the recording backend. Textures and materials made through its
// helpers are listed and destroyed in TearDown, so tests do not free them.
class CustomRenderTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // The capabilities are set by hand so that cube, volume and odd-sized targets are accepted
        // whatever the base fixture left there.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        caps.has3DTextures = caps.has3DAndArrayTextures = caps.hasRenderTo3D = true;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            m_MadeNames = true;
        }
        // The manager keeps using this backend by address. The backend member is declared first,
        // so it also outlives the manager when the fixture is destroyed.
        m_Manager = std::make_unique<CustomRenderTextureManager>(&backend);
    }
    void TearDown() override
    {
        // The order matters: the manager goes while the textures it lists are still alive, then
        // the textures, then the materials they refer to, and the property names last.
        m_Manager.reset();
        RenderTexture::SetActive(nullptr);
        for (CustomRenderTexture* t : m_Made)
            DestroyObjectHighLevel(t, true);
        for (Material* m : m_Materials)
            DestroyObjectHighLevel(m, true);
        if (m_MadeNames)
            CleanupPropertyNames(nullptr);
        TextureTest::TearDown();
    }
    // Makes a texture, lists it for TearDown and adds it to the manager. A test that wants it
    // under another manager must remove it from this one first.
    CustomRenderTexture* MakeCRT(const char* name, int width = 64, int height = 64, int dimension = kTexDim2D, int depth = 1)
    {
        CustomRenderTexture* t = CustomRenderTexture::CreateFromCode(0);
        m_Made.push_back(t);
        t->SetName(name);
        t->SetWidth(width);
        t->SetHeight(height);
        t->SetDimension(dimension);
        t->SetVolumeDepth(depth);
        m_Manager->AddTexture(t);
        return t;
    }
    // The material has no shader; these tests look at what is written to it and in what order, not
    // at any shading.
    Material* MakeMaterial()
    {
        Material* m = Material::CreateMaterial(nullptr, 61);
        m_Materials.push_back(m);
        return m;
    }
    // Draws one texture directly, past the queues and the frame guard, and returns the calls made.
    // Only the call log is cleared: the value maps and the write count carry over from earlier
    // draws.
    std::vector<std::string> Draw(CustomRenderTexture& t)
    {
        backend.calls.clear();
        m_Manager->RebuildZones(t);
        m_Manager->UpdateTexture(t);
        return backend.calls;
    }

    RecordingBackend backend;
    std::unique_ptr<CustomRenderTextureManager> m_Manager;
    bool m_MadeNames = false;
    std::vector<CustomRenderTexture*> m_Made;
    std::vector<Material*> m_Materials;
};

// Builds a zone and leaves the z centre, depth and rotation at the struct's defaults. Pass -1
// stands for the texture's own shader pass.
CustomRenderTextureUpdateZone Zone(float x, float y, float sx, float sy, int pass = -1, bool swap = false)
{
    CustomRenderTextureUpdateZone z;
    z.centerX = x;
    z.centerY = y;
    z.sizeX = sx;
    z.sizeY = sy;
    z.passIndex = pass;
    z.needSwap = swap;
    return z;
}

// Two textures tell the queueing rules apart: A keeps the default modes and is queued at device
// start, while P is realtime in both and is not.
TEST_F(CustomRenderTextureTest, FrameGuardDeviceStartAndQueues)
{
    CustomRenderTexture* a = MakeCRT("A");
    CustomRenderTexture* periodic = MakeCRT("P");
    periodic->m_InitializationMode = kCustomRenderTextureRealtime;
    periodic->m_UpdateMode = kCustomRenderTextureRealtime;
    Material* m = MakeMaterial();
    a->m_UpdateMaterial = m;
    m_Manager->OnDeviceInitialized();
    // Device start fills the arrays of A's material at the full batch size of 16 before any draw.
    // Later batches then fit, however few zones the first one holds.
    for (const char* array : {"CustomRenderTextureCenters", "CustomRenderTextureSizesAndRotations"})
        EXPECT_EQ(backend.vectorArrays[m][array].size(), 16u) << array;
    EXPECT_EQ(backend.floatArrays[m]["CustomRenderTexturePrimitiveIDs"], std::vector<float>(16, 0.0f));
    EXPECT_EQ(m_Manager->GetInitializationQueue(), std::vector<CustomRenderTexture*>{a}) << "mode 1 is not queued";
    EXPECT_EQ(m_Manager->GetUpdateQueue(), std::vector<CustomRenderTexture*>{a});

    // The second argument is the frame number. The same 7 is passed three times so that the guard,
    // and then the forced call, are what decide whether work is done.
    m_Manager->Update(false, 7, 0.016f);
    const size_t afterFirst = backend.calls.size();
    EXPECT_GT(afterFirst, 0u);
    EXPECT_EQ(backend.Lines("clear").size(), 1u) << "A initialised to its colour";
    m_Manager->Update(false, 7, 0.016f);
    EXPECT_EQ(backend.calls.size(), afterFirst) << "a second update in the frame returns at once";
    EXPECT_TRUE(m_Manager->GetUpdateQueue().empty());
    // The first update emptied the queue, so A is queued again; otherwise the forced call would
    // have nothing of A's to draw.
    m_Manager->QueueUpdate(a);
    m_Manager->Update(true, 7, 0.016f);
    EXPECT_GT(backend.calls.size(), afterFirst) << "forced";
}

// Covers the path from stored zones to draws. RebuildZones turns the zones into centre, size and
// ID lists cut into batches, and the update then issues one instanced draw per batch for the
// target, face or slice.
TEST_F(CustomRenderTextureTest, ZonesBatchesFacesSlicesAndWraps)
{
    CustomRenderTexture* t = MakeCRT("T");
    t->m_UpdateMaterial = MakeMaterial();
    t->m_ShaderPass = 2;

    // 20 zones of the default pass: 16 and 4; a swap or another pass starts a batch.
    std::vector<CustomRenderTextureUpdateZone> zones(20, Zone(0.5f, 0.5f, 0.1f, 0.1f));
    zones[3].passIndex = 2; // the shader pass counts as the default
    t->SetUpdateZones(zones.data(), 20);
    // At six vertices a zone, 16 zones make 96 vertices and the remaining 4 make 24. The pass is
    // set again for the second batch, and the last line puts back the target that was active
    // before, here none.
    EXPECT_EQ(Draw(*t), (std::vector<std::string>{"active T -1 0", "pass 2", "draw 0 96 1", "pass 2", "draw 0 24 1", "active none -1 0"}));
    ASSERT_EQ(t->m_UpdateBatches.size(), 2u);
    EXPECT_EQ(t->m_UpdateBatches[0].zoneCount, 16);
    EXPECT_EQ(t->m_UpdateBatches[1].zoneCount, 4);
    // The map holds the second batch's write, and its IDs go on from the first batch instead of
    // restarting: zones 16 to 19.
    EXPECT_EQ(backend.floatArrays[t->m_UpdateMaterial]["CustomRenderTexturePrimitiveIDs"], (std::vector<float>{16, 17, 18, 19}));
    zones[5].needSwap = true;
    zones[6].passIndex = 1;
    t->SetUpdateZones(zones.data(), 20);
    m_Manager->RebuildZones(*t);
    std::vector<int> counts;
    for (const CustomRenderTextureUpdateBatch& b : t->m_UpdateBatches)
        counts.push_back(b.zoneCount);
    // Zones 0 to 4 form the first batch. Zone 5 starts one because of its swap, zone 6 because of
    // pass 1, and zone 7 returns to the default pass and runs to 19: 5 + 1 + 1 + 13 = 20.
    EXPECT_EQ(counts, (std::vector<int>{5, 1, 1, 13}));

    // Wrapping: the copy of a zone across the right edge sits one texture to the left.
    const CustomRenderTextureUpdateZone edge = Zone(0.95f, 0.5f, 0.2f, 0.2f);
    // The zone spans x 0.85 to 1.05, so 0.05 hangs over the right edge. The copy at 0.95 - 1 =
    // -0.05 spans -0.15 to 0.05 and fills that strip on the left. In y it spans 0.4 to 0.6 and
    // needs no copy.
    t->SetUpdateZones(&edge, 1);
    t->m_WrapUpdateZones = true;
    m_Manager->RebuildZones(*t);
    ASSERT_EQ(t->m_ZoneCenters.size(), 2u);
    EXPECT_NEAR(t->m_ZoneCenters[1].x, -0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(t->m_ZoneCenters[1].y, 0.5f);
    // The copy carries the ID of the zone it came from, so both halves look like the same zone to
    // the shader.
    EXPECT_EQ(t->m_ZonePrimitiveIDs[1], 0.0f);
    // In pixel space the size is measured with the centre: a zone 4 pixels from the right edge
    // of a 64-pixel texture wraps once, by 64 pixels.
    t->m_UpdateZoneSpace = 1;
    // Spans 55 to 65, one pixel over the edge at 64; the copy at 60 - 64 = -4 spans -9 to 1 and
    // covers column 0.
    const CustomRenderTextureUpdateZone pixelZone = Zone(60.0f, 32.0f, 10.0f, 10.0f);
    t->SetUpdateZones(&pixelZone, 1);
    m_Manager->RebuildZones(*t);
    ASSERT_EQ(t->m_ZoneCenters.size(), 2u);
    EXPECT_FLOAT_EQ(t->m_ZoneCenters[1].x, -4.0f);
    t->m_UpdateZoneSpace = 0;
    // Spans x -0.03 to 0.07 and y 0.93 to 1.03, crossing an edge on both axes. That gives the zone
    // itself, a copy along x, one along y and one along both.
    const CustomRenderTextureUpdateZone corner = Zone(0.02f, 0.98f, 0.1f, 0.1f);
    t->SetUpdateZones(&corner, 1);
    m_Manager->RebuildZones(*t);
    EXPECT_EQ(t->m_ZoneCenters.size(), 4u) << "x, y and the diagonal";
    // Non-finite zones are skipped.
    const CustomRenderTextureUpdateZone bad = Zone(std::nanf(""), 0.5f, 0.1f, 0.1f);
    t->SetUpdateZones(&bad, 1);
    m_Manager->RebuildZones(*t);
    EXPECT_TRUE(t->m_ZoneCenters.empty());

    // A cube with face mask 0b101 draws faces 0 and 2.
    CustomRenderTexture* cube = MakeCRT("C", 16, 16, kTexDimCUBE);
    cube->m_UpdateMaterial = t->m_UpdateMaterial;
    // Bit n of the mask enables face n, so bits 0 and 2 are set here.
    cube->m_CubemapFaceMask = 0b101;
    Draw(*cube);
    EXPECT_EQ(backend.Lines("active C"), (std::vector<std::string>{"active C 0 0", "active C 2 0"}));

    // A volume of 32 slices with one zone at z 0.25, depth 0.5: slices 0 to 15.
    CustomRenderTexture* volume = MakeCRT("V", 8, 8, kTexDim3D, 32);
    volume->m_UpdateMaterial = t->m_UpdateMaterial;
    CustomRenderTextureUpdateZone slab = Zone(0.5f, 0.5f, 1.0f, 1.0f);
    // The slab covers 0.25 - 0.25 to 0.25 + 0.25, the first half of the depth: 0.5 * 32 = 16
    // slices.
    slab.centerZ = 0.25f;
    slab.sizeZ = 0.5f;
    volume->SetUpdateZones(&slab, 1);
    Draw(*volume);
    const std::vector<std::string> slices = backend.Lines("active V");
    ASSERT_EQ(slices.size(), 16u);
    // Slices of a volume are chosen by the third value, with the face left at -1; for the cube it
    // was the other way round.
    EXPECT_EQ(slices.front(), "active V -1 0");
    EXPECT_EQ(slices.back(), "active V -1 15");
    // These values are rewritten for the slices in turn, so the maps show the last one: the slice
    // index 15 in w, and 15 / 32 as its depth without a half-slice offset.
    EXPECT_EQ(backend.vectors[t->m_UpdateMaterial]["_CustomRenderTextureInfo"].w, 15.0f);
    EXPECT_EQ(backend.vectors[t->m_UpdateMaterial]["CustomRenderTextureParameters"].y, 15.0f / 32.0f);
    EXPECT_EQ(backend.vectors[t->m_UpdateMaterial]["CustomRenderTextureParameters"].z, 1.0f);
    // The slab now spans 1.75 to 2.25, while the volume ends at 1.
    slab.centerZ = 2.0f; // entirely past the volume: nothing
    volume->SetUpdateZones(&slab, 1);
    Draw(*volume);
    EXPECT_TRUE(backend.Lines("draw").empty());
}

// Follows a double-buffered texture through creation of its second buffer, initialisation by
// material, the copy before the update, and release of the buffer.
TEST_F(CustomRenderTextureTest, DoubleBufferingAndInitialisationValues)
{
    CustomRenderTexture* t = MakeCRT("Water", 32, 16);
    Material* update = MakeMaterial();
    Material* init = MakeMaterial();
    t->m_UpdateMaterial = update;
    t->m_InitMaterial = init;
    // Source 1 initialises through the material, seen as blits; the default source clears to a
    // colour instead.
    t->m_InitSource = 1;
    t->m_DoubleBuffered = true;
    t->m_UpdateZoneSpace = 1;
    // Only the initialisation is queued by hand, yet the single Update call below also runs the
    // update pass, as the copy and the update material's values show.
    m_Manager->QueueInitialization(t);
    m_Manager->Update(false, 1, 0.0f);
    RenderTexture* second = t->GetSecondTexture();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "Water_2");
    EXPECT_EQ(second->GetHideFlags(), 61u);
    EXPECT_EQ(second->GetWidth(), 32);
    EXPECT_EQ(second->GetHeight(), 16);
    EXPECT_EQ(second->GetColorFormat(), t->GetColorFormat());
    EXPECT_EQ(backend.Lines("blit"), (std::vector<std::string>{"blit Water", "blit Water"})) << "both buffers initialised";
    // The layout is width, height, depth and slice, so a 2D texture gives 32, 16, 1, 0.
    const Vector4f info = backend.vectors[init]["_CustomRenderTextureInfo"];
    EXPECT_TRUE(info.x == 32 && info.y == 16 && info.z == 1 && info.w == 0);
    EXPECT_EQ(backend.vectors[init]["CustomRenderTextureParameters"].x, 1.0f) << "pixel space";
    // The update reads the previous contents: the second buffer is copied in first.
    EXPECT_EQ(backend.Lines("copy"), std::vector<std::string>{"copy Water_2 Water"});
    // The texture is bound under the name for its own dimension, and the names for other
    // dimensions hold null.
    EXPECT_EQ(backend.textures[update]["_SelfTexture2D"], t);
    EXPECT_EQ(backend.textures[update]["_SelfTexture3D"], nullptr);
    // A second texture that still matches is kept; one that no longer does is replaced.
    m_Manager->Update(false, 2, 0.0f);
    // The frame number rises with each call, since a repeated one would return before the second
    // texture is looked at.
    EXPECT_EQ(t->GetSecondTexture(), second);
    // Switching the setting off does nothing by itself; the next Update lets go of the second
    // texture, even though the test queues no work.
    t->m_DoubleBuffered = false;
    m_Manager->Update(false, 3, 0.0f);
    EXPECT_EQ(t->GetSecondTexture(), nullptr);
}

// Dependencies are stored on the texture being read, as instance IDs of its readers.
// SortByDependencies follows these links to move sources ahead of readers and otherwise keeps the
// list order.
TEST_F(CustomRenderTextureTest, DependenciesComeFirstAndACycleIsBrokenAtListOrder)
{
    CustomRenderTexture* a = MakeCRT("A");
    CustomRenderTexture* b = MakeCRT("B");
    CustomRenderTexture* c = MakeCRT("C");
    CustomRenderTexture* d = MakeCRT("D");
    for (CustomRenderTexture* t : {a, b, c, d})
        t->m_UpdateMaterial = MakeMaterial();
    // A's material reads B. Refreshing A therefore changes B's set of dependents, not A's.
    backend.reads[a->m_UpdateMaterial] = {b};
    m_Manager->RefreshDependencies(*a);
    EXPECT_EQ(b->m_Dependents.count(a->GetInstanceID()), 1u);
    std::vector<CustomRenderTexture*> list = {a, c, b, d};
    m_Manager->SortByDependencies(list);
    EXPECT_EQ(list, (std::vector<CustomRenderTexture*>{b, a, c, d})) << "B before A; C and D keep their order";

    // Through a texture that is not in the list: A reads B reads C.
    backend.reads[a->m_UpdateMaterial] = {b};
    backend.reads[b->m_UpdateMaterial] = {c};
    m_Manager->RefreshDependencies(*a);
    m_Manager->RefreshDependencies(*b);
    // B is left out of the list, but the link from C through B to A must still count: C moves from
    // last place to before A, and D stays behind A.
    list = {a, d, c};
    m_Manager->SortByDependencies(list);
    EXPECT_EQ(list, (std::vector<CustomRenderTexture*>{c, a, d}));

    // A cycle ends, reports once and keeps every texture.
    backend.reads[c->m_UpdateMaterial] = {a};
    m_Manager->RefreshDependencies(*c);
    list = {a, b, c, d};
    // Capturing starts after the links are in place, so the single entry counted below comes from
    // the sort.
    LogCapture log;
    m_Manager->SortByDependencies(list);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.CountContaining("Custom render texture dependency cycle involving"), 1u);
    // D is outside the cycle of A, B and C and was last, so breaking the cycle must not move it.
    EXPECT_EQ(list.back(), d);
}
TEST_F(CustomRenderTextureTest, AMaterialFirstSeenAfterTheDeviceStartedTakesSixteenZonesWithoutAWarning)
{
    // The engine's own material writes on a real material (an array property keeps the size it
    // is first set with); the device calls go nowhere.
    class MaterialWrites : public CustomRenderTextureBackend
    {
    public:
        // The device calls are overridden to do nothing. The vector, array and texture setters are
        // left alone, so the base class writes to the real material.
        void SetActive(RenderTexture*, int, int) override {}
        RenderTexture* GetActive() override { return nullptr; }
        void SetViewport(int, int) override {}
        void SetDepthState(DeviceDepthState*) override {}
        DeviceDepthState* CreateDepthState() override { return nullptr; }
        void Clear(const ColorRGBAf&) override {}
        void DrawNullGeometry(int, int, int) override {}
        void SetPass(Material&, int) override {}
        Material* CreateBlitMaterial() override { return nullptr; }
    } writes;
    CustomRenderTextureManager engine(&writes);
    CustomRenderTexture* t = MakeCRT("Late", 32, 32);
    // Moves the texture from the fixture's manager to the local one, so that a single manager
    // handles it. TearDown still destroys it, as it stays in the list of made textures.
    m_Manager->RemoveTexture(t);
    engine.AddTexture(t);
    // Runs before the texture has a material, so the filling of arrays at device start cannot
    // reach the one assigned next; the first update has to deal with it.
    engine.OnDeviceInitialized();
    Material* material = MakeMaterial();
    t->m_UpdateMaterial = material;
    const CustomRenderTextureUpdateZone one = Zone(0.5f, 0.5f, 0.25f, 0.25f);
    t->SetUpdateZones(&one, 1);
    engine.Update(false, 1, 0.0f);
    // One zone came first and sixteen follow. Had the first update set the arrays to length 1,
    // this larger write would not fit and would be reported.
    std::vector<CustomRenderTextureUpdateZone> zones(16, Zone(0.25f, 0.25f, 0.1f, 0.1f));
    t->SetUpdateZones(zones.data(), 16);
    engine.QueueUpdate(t);
    LogCapture log;
    engine.Update(false, 2, 0.0f);
    EXPECT_TRUE(log.Entries().empty()) << (log.Entries().empty() ? "" : log.Entries()[0].message);
    // The local manager ends with this test while the texture lives on until TearDown, so the two
    // are parted here.
    engine.RemoveTexture(t);
}

// Checks that a draw skips its material writes only while the material is unchanged since the same
// texture wrote to it. The write count shows it, as the draw itself is issued either way.
TEST_F(CustomRenderTextureTest, AnUpdateWritesOnlyWhatTheMaterialDoesNotAlreadyHoldFromIt)
{
    CustomRenderTexture* a = MakeCRT("A", 32, 32);
    CustomRenderTexture* b = MakeCRT("B", 16, 8);
    Material* shared = MakeMaterial();
    a->m_UpdateMaterial = shared;
    const CustomRenderTextureUpdateZone zone = Zone(0.5f, 0.5f, 0.5f, 0.5f);
    a->SetUpdateZones(&zone, 1);
    Draw(*a);
    EXPECT_EQ(backend.writes, 8) << "three self textures, two vectors, three arrays";
    // Again with nothing changed: the draw, and no writes.
    backend.writes = 0;
    backend.calls.clear();
    // UpdateTexture is called without RebuildZones, so the zone lists from the draw above are used
    // again.
    m_Manager->UpdateTexture(*a);
    EXPECT_EQ(backend.writes, 0);
    EXPECT_EQ(backend.Lines("draw"), std::vector<std::string>{"draw 0 6 1"});
    // Anything else written to the material (here by a real setter) makes the next draw write all.
    shared->SetFloat(MakePropertyNameNow("_Other"), 1.0f);
    backend.writes = 0;
    m_Manager->UpdateTexture(*a);
    EXPECT_EQ(backend.writes, 8);
    // A second texture on the same material writes its own size; the first then writes it back.
    b->m_UpdateMaterial = shared;
    Draw(*b);
    EXPECT_EQ(backend.vectors[shared]["_CustomRenderTextureInfo"].x, 16.0f);
    // The recorded writes for B leave the real material as it was, so a real setter has to stand
    // in for them. Without this change the material would look untouched to A, and A's size would
    // not be written back.
    shared->SetFloat(MakePropertyNameNow("_Other"), 2.0f); // what the engine's writes for B do
    m_Manager->UpdateTexture(*a);
    EXPECT_EQ(backend.vectors[shared]["_CustomRenderTextureInfo"].x, 32.0f);
    // The array again has the length of A's single zone.
    EXPECT_EQ(backend.vectorArrays[shared]["CustomRenderTextureCenters"].size(), 1u);
    // The material is held by reference: one destroyed first reads as none, and nothing is drawn.
    Material* gone = Material::CreateMaterial(nullptr, 61);
    a->m_UpdateMaterial = gone;
    DestroyObjectHighLevel(gone, true);
    backend.calls.clear();
    m_Manager->UpdateTexture(*a);
    EXPECT_TRUE(backend.Lines("draw").empty());
}

// Hands ObjectTransferVia the type name as a compile-time constant.
struct CustomRenderTextureName
{
    static constexpr const char* kTypeName = "CustomRenderTexture";
};

// Stores one texture and reads the result into another. The source is given values that differ
// between its fields, so that a setting lost or read into the wrong field shows up.
TEST_F(CustomRenderTextureTest, TheStoredFormKeepsTheSettingsZonesAndReferences)
{
    CustomRenderTexture* source = MakeCRT("Stored", 32, 16);
    CustomRenderTexture* read = MakeCRT("Read", 8, 8);
    Material* update = MakeMaterial();
    Material* init = MakeMaterial();
    source->m_UpdateMaterial = update;
    source->m_InitMaterial = init;
    source->m_InitTexture = read;
    source->m_ShaderPass = 3;
    source->m_InitSource = 1;
    source->m_InitializationMode = kCustomRenderTextureRealtime;
    source->m_InitColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    source->m_UpdateMode = kCustomRenderTextureOnDemand;
    source->m_UpdatePeriod = 0.5f;
    source->m_UpdateZoneSpace = 1;
    source->m_CubemapFaceMask = 0b101;
    source->m_DoubleBuffered = true;
    source->m_WrapUpdateZones = true;
    // The two zones share the work: the first carries a pass and a swap, the second a z centre, a
    // depth and a rotation.
    CustomRenderTextureUpdateZone zones[2] = {Zone(4.0f, 5.0f, 6.0f, 7.0f, 2, true), Zone(8.0f, 9.0f, 1.0f, 2.0f)};
    zones[1].centerZ = 0.25f;
    zones[1].sizeZ = 0.5f;
    zones[1].rotation = 30.0f;
    source->SetUpdateZones(zones, 2);
    ObjectTransferVia<CustomRenderTextureName> via{source};
    StoredObject stored = Store(via);

    CustomRenderTexture* loaded = MakeCRT("Loaded");
    // Cleared first so that finding the flag set afterwards proves the read raised it. If it
    // stayed clear, draws would go on using lists built from the old zones.
    loaded->m_ZonesDirty = false;
    ObjectTransferVia<CustomRenderTextureName> into{loaded};
    CheckedRead(stored.tree, stored.bytes, into);
    EXPECT_EQ(loaded->GetWidth(), 32);
    EXPECT_EQ(loaded->GetHeight(), 16);
    // References are stored, not copies, so they must lead back to the very same objects, which
    // are still alive at this point.
    EXPECT_EQ(static_cast<Material*>(loaded->m_UpdateMaterial), update);
    EXPECT_EQ(static_cast<Material*>(loaded->m_InitMaterial), init);
    EXPECT_EQ(static_cast<Texture*>(loaded->m_InitTexture), read);
    EXPECT_EQ(loaded->m_ShaderPass, 3);
    EXPECT_EQ(loaded->m_InitSource, 1);
    EXPECT_EQ(loaded->m_InitializationMode, kCustomRenderTextureRealtime);
    EXPECT_EQ(loaded->m_InitColor.b, 0.75f);
    EXPECT_EQ(loaded->m_UpdateMode, kCustomRenderTextureOnDemand);
    EXPECT_EQ(loaded->m_UpdatePeriod, 0.5f);
    EXPECT_EQ(loaded->m_UpdateZoneSpace, 1);
    EXPECT_EQ(loaded->m_CubemapFaceMask, 0b101u);
    EXPECT_TRUE(loaded->m_DoubleBuffered);
    EXPECT_TRUE(loaded->m_WrapUpdateZones);
    EXPECT_TRUE(loaded->m_ZonesDirty) << "the instances are rebuilt from the zones read";
    ASSERT_EQ(loaded->GetUpdateZones().size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        const CustomRenderTextureUpdateZone& a = loaded->GetUpdateZones()[size_t(i)];
        const CustomRenderTextureUpdateZone& b = zones[i];
        // Exact comparison is right here, since storing and reading does no arithmetic on the
        // floats.
        EXPECT_TRUE(a.centerX == b.centerX && a.centerY == b.centerY && a.centerZ == b.centerZ && a.sizeX == b.sizeX && a.sizeY == b.sizeY &&
            a.sizeZ == b.sizeZ && a.rotation == b.rotation && a.passIndex == b.passIndex && a.needSwap == b.needSwap)
            << "zone " << i;
    }
}
} // namespace CustomRenderTextureTestsDetail
