// Materials over built shaders: the copy-on-write record, setters and getters with their saved
// maps and messages, keywords, queue and tags, instantiation, the state hashes, the checksum
// against zlib, pass application, the stored form through both readers, the sheet building and
// the engine's own materials.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Core/CallbackArray.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBuild.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPassTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderPropertySheetTestSupport.h"
#include "Tests/Support/ScriptedGLDriver.h"

namespace
{
namespace A = ShaderAssetWriter;
using ShaderPassTesting::LogEntryCapture;
using ShaderPassTesting::ShaderDeviceFixture;

// Setters and getters take the returned name, while the saved maps are keyed by its bare index, so
// the tests write Id(name).index wherever they look into a map directly.
FastPropertyName Id(const char* name)
{
    FastPropertyName id;
    id.index = GetPropertyNameId(name);
    return id;
}

// Fills one property declaration as a parsed shader would carry it. A float uses x alone and
// leaves the other three defaults at zero, and a texture passes 0 because it has no numeric
// default.
SerializedProperty Property(const char* name, int type, float x, float y = 0.0f, float z = 0.0f, float w = 0.0f)
{
    SerializedProperty property;
    property.m_Name = name;
    property.m_Type = type;
    property.m_DefValue[0] = x;
    property.m_DefValue[1] = y;
    property.m_DefValue[2] = z;
    property.m_DefValue[3] = w;
    return property;
}

// A lit-looking shader: a colour, a plain vector, three floats (one read by the depth-write
// state), a texture; one pass with a plain and a "RED" variant.
SerializedShader LitForm()
{
    // The two variants differ in the keyword text alone, so enabling "RED" on a material chooses
    // between them without changing anything else about the pass.
    SerializedPass pass = A::MakePass("P", {A::Variant{3, 0xFFFFFFFFu, 0xFFFFFFFFu, ""}, A::Variant{3, 0xFFFFFFFFu, 0xFFFFFFFFu, "RED"}});
    // Binding the depth-write state to a property name makes "_ZWrite" the one float of this form
    // that a state hash depends on. Several tests need "_Glossiness" and "_Metallic" to stay out
    // of the pass state.
    pass.m_State.zWrite.name = Id("_ZWrite");
    SerializedShader form = A::MakeForm("Tests/Lit", {A::MakeSubShader({pass})});
    // "_Color" and "_Tint" both hold four components but differ in type, which lets the colour
    // space test show that conversion follows the declared type and not the shape of the value.
    form.m_PropInfo.m_Props = {Property("_Color", kSerializedPropertyColor, 0.5f, 0.5f, 0.5f, 1.0f), Property("_Tint", kSerializedPropertyVector, 1, 0, 0, 0.5f),
        Property("_Glossiness", kSerializedPropertyFloat, 0.5f), Property("_Metallic", kSerializedPropertyFloat, 0.0f),
        Property("_ZWrite", kSerializedPropertyFloat, 1.0f), Property("_MainTex", kSerializedPropertyTexture, 0.0f)};
    return form;
}

// Shared setup for materials on a scripted device: an error shader to fall back on, a lit shader
// built from LitForm, and a list of the materials made, which TearDown destroys before the shaders
// go.
class MaterialTest : public ShaderDeviceFixture
{
protected:
    // The order matters. The device and the object model must exist before Built can produce a
    // shader, the tags are set up before any shader form is made, and the error shader is
    // registered before a test can make a material that falls back on it.
    void SetUp() override
    {
        ShaderDeviceFixture::SetUp();
        model = std::make_unique<ShaderObjectModel>();
        InitShaderTags();
        error = Built(A::MakeForm("Hidden/InternalErrorShader", {A::MakeSubShader({A::MakePass("E", {A::Variant{3}})})}));
        Shader::SetErrorShader(error);
        lit = Built(LitForm());
    }
    // Takes things down in the reverse order of their use: materials first, then the class-wide
    // materials, the default shaders, the object model and last the device they all ran on.
    void TearDown() override
    {
        // Materials are found again by instance id, so one that a test or the engine has already
        // destroyed is skipped and no stale pointer is followed.
        for (int32_t id : materials)
            if (Object* object = GetInstanceIDMap()->Find(id))
                DestroyObjectHighLevel(object, true);
        Material::CleanupClass();
        Shader::UnloadDefaultShaders();
        model.reset();
        ShaderDeviceFixture::TearDown();
    }
    // Carries a hand-written form through the steps of a loaded shader: the form goes into the
    // parsed form, the shader is marked baked, the loading-thread step runs, and then the build.
    // The form has to be in place before AfterLoadOnLoadingThread.
    Shader* Built(const SerializedShader& form)
    {
        Shader* shader = model->ProduceShader();
        *shader->GetParsedForm() = form;
        shader->SetBaked(true);
        shader->AfterLoadOnLoadingThread();
        // Declared just before the build so that console output from the build goes to the
        // capture, which lasts until the function returns.
        GLConsoleCapture capture;
        shader->BuildIfNeeded();
        return shader;
    }
    // Creates a material and records its id for TearDown. A null shader is allowed and gives a
    // material that runs on the error shader.
    Material* Make(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        materials.push_back(material->GetInstanceID());
        return material;
    }
    // Registers a material that was made by some other call and hands the pointer back, so the
    // call can be wrapped in place. Null passes through unrecorded, which leaves it to the test to
    // report.
    Material* Track(Material* material)
    {
        if (material != nullptr)
            materials.push_back(material->GetInstanceID());
        return material;
    }

    std::unique_ptr<ShaderObjectModel> model;
    // Plain pointers to shaders produced through the model; they must not be used once TearDown
    // has reset it.
    Shader* error = nullptr;
    Shader* lit = nullptr;
    std::vector<int32_t> materials;
};

// The streamed read of stored bytes into the material, which must consume them all.
void ReadMaterial(Material& material, const std::vector<uint8_t>& bytes)
{
    // The bytes are split into blocks of 256, so a longer material is read across block edges: 600
    // bytes would take three blocks, the last one partly filled.
    BlockCopy copy(bytes, 256);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), 256);
    BinaryReadTransfer read;
    read.SetupRead(0).InitRead(cacher, 0, bytes.size());
    material.TransferRead(read);
    // The end position must equal the stored size. A reader that skipped a field, or took one too
    // many, would stop elsewhere even if every value checked later looked right.
    EXPECT_EQ(read.GetCache().End(), bytes.size());
}

// The checked read of stored bytes described by the tree.
void CheckedReadMaterial(Material& material, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    // Unlike the streamed helper, this one does not check how much was consumed, because the tree
    // may describe a layout other than the material's current one.
    BlockCopy copy(bytes, 256);
    MemoryCacherReadBlocks cacher(copy.blocks.data(), bytes.size(), 256);
    TypeTreeCheckedReadTransfer transfer;
    transfer.Init(tree.Root(), 0, bytes.size(), 0).InitRead(cacher, 0, bytes.size());
    // The root node is opened by hand, since the transfer was set up from the bare tree and the
    // material's own read starts with its fields.
    transfer.BeginTransfer(tree.Root().Name(), tree.Root().Type(), nullptr, true);
    material.TransferCheckedRead(transfer);
}

// The reference value for ComputeCRC, taken from zlib itself with a start value of 0, so the
// expectation does not rest on engine code.
uint32_t Zlib(const std::vector<uint8_t>& bytes)
{
    return static_cast<uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Stored data of older writers: a material of only a name and, optionally, a saved-property
// sheet of version 2 whose float keys are "FastPropertyName" records.
struct LegacyPropertyKey
{
    // The text sits one level below the key: a reader has to go through "first" and then "name" to
    // reach it.
    core::string name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
    }
};
// One map entry written as a plain struct. Keeping the entries in a vector allows the same key
// twice, which a real map could not hold and which the duplicate test needs.
struct LegacyFloatEntry
{
    LegacyPropertyKey first;
    float second = 0.0f;
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
struct LegacySheet
{
    std::vector<LegacyFloatEntry> floats;
    static const char* GetTypeString() { return "OndrelPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is declared before the field is transferred, so that the stored description
        // of the sheet carries it and a reader can choose the old key layout.
        transfer.SetVersion(2);
        // The vector is labelled "map" so that the stored description looks like a map, while its
        // entries keep their order and their duplicates.
        transfer.TransferWithTypeString(floats, "m_Floats", "map");
    }
};
struct LegacyMaterial
{
    core::string m_Name;
    // When false, the sheet is left out of both the type tree and the bytes, which is different
    // from storing an empty sheet.
    bool withSheet = true;
    LegacySheet m_SavedProperties;
    static const char* GetTypeString() { return "Material"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        if (withSheet)
            transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    }
};

// Appends the value's raw bytes in memory order, so a four-byte id makes the buffer four bytes
// longer. T must be trivially copyable and free of padding, or stray bytes would enter the
// checksum input.
template<class T>
void Put(std::vector<uint8_t>& out, const T& value)
{
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}
} // namespace

TEST_F(MaterialTest, WritesCopyAHeldRecordAndTheThreadedAcquireNeverBuilds)
{
    Material* material = Make(lit);
    // Acquiring adds a reference for the caller. With the material's own reference that makes two,
    // which marks the record as shared and forces the next write to copy.
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    ASSERT_EQ(held->GetRefCount(), 2);
    EXPECT_EQ(held->GetMemoryLabel().identifier, kMemMaterial.identifier);

    material->SetFloat(Id("_Glossiness"), 0.9f);
    const SharedMaterialData* own = material->GetSharedMaterialDataPeek();
    EXPECT_NE(own, held);
    EXPECT_EQ(own->GetRefCount(), 1);
    EXPECT_EQ(held->GetRefCount(), 1) << "the material let go of the old record";
    // The held record still shows the shader's default of 0.5, while the material reads 0.9 from
    // its new copy.
    EXPECT_FLOAT_EQ(held->properties.GetFloat(held->properties.FindPropertyIndex(Id("_Glossiness"), kShaderPropFloat)), 0.5f);
    EXPECT_FLOAT_EQ(material->GetFloat(Id("_Glossiness")), 0.9f);
    held->Release(); // the last holder frees it

    // The threaded acquire answers only a built, clean record.
    material->SetFloat(Id("_ZWrite"), 0.0f);
    // "_ZWrite" feeds the depth-write state of the pass, so writing it makes the hashes stale. The
    // record is still built, and being dirty is enough for the threaded acquire to answer null.
    EXPECT_TRUE(material->GetSharedMaterialDataPeek()->IsStateDirty());
    EXPECT_EQ(material->AcquireSharedMaterialDataThreaded(), nullptr);
    // The ordinary acquire brings the hashes up to date before handing the record out, which
    // clears the dirty flag.
    SharedMaterialData* fresh = material->AcquireSharedMaterialData();
    EXPECT_FALSE(fresh->IsStateDirty());
    fresh->Release();
    // Clearing leaves the record unbuilt, the second reason for a null answer. After the ordinary
    // acquire has built it, the threaded one returns that same record.
    material->ClearProperties();
    EXPECT_EQ(material->AcquireSharedMaterialDataThreaded(), nullptr);
    SharedMaterialData* built = material->AcquireSharedMaterialData();
    SharedMaterialData* threaded = material->AcquireSharedMaterialDataThreaded();
    EXPECT_EQ(threaded, built);
    threaded->Release();
    built->Release();
}

// A load may integrate a material before the shader it names: the material's awake leaves its
// record unbuilt (a threaded flatten then hands the node to the main thread), and its first use
// builds it from that shader, where building at once would have kept the error shader for good.
TEST_F(MaterialTest, AMaterialIntegratedBeforeItsShaderBuildsFromItAtItsFirstUse)
{
    Material* material = Make(lit);
    const int32_t later = lit->GetInstanceID() + 1000; // the shader's id, its object not made yet
    // The test means nothing if some object already has this id, so that is ruled out before the
    // material is pointed at it.
    ASSERT_EQ(GetInstanceIDMap()->Find(later), nullptr);
    material->SetShaderInstanceID(later);
    material->AfterLoad(0);
    EXPECT_EQ(material->AcquireSharedMaterialDataThreaded(), nullptr) << "not built from the error shader";

    // Repeats the steps of Built by hand because the shader has to be produced under the id that
    // the material already names.
    Shader* shader = model->ProduceShader("", later);
    *shader->GetParsedForm() = LitForm();
    shader->SetBaked(true);
    shader->AfterLoadOnLoadingThread();
    GLConsoleCapture capture;
    shader->BuildIfNeeded();
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    // The record keeps the id of the shader it was built from, which shows that the late shader
    // was used and not the error shader.
    EXPECT_EQ(data->shaderInstanceID, later);
    data->Release();

    // A material whose shader is not there at all builds from the error shader at its first use.
    Material* lost = Make(lit);
    // This id is never given a shader in the test, so the first acquire has nothing to build from
    // except the error shader.
    lost->SetShaderInstanceID(later + 1);
    lost->AfterLoad(0);
    SharedMaterialData* fallback = lost->AcquireSharedMaterialData();
    EXPECT_EQ(fallback->shaderInstanceID, error->GetInstanceID());
    fallback->Release();
}

TEST_F(MaterialTest, SettersAndGettersFollowTheSavedMapsTheSheetAndTheColourSpace)
{
    // Linear space has to be active for the whole test. Without it the saved and runtime values of
    // a colour would be equal and the conversion could not be seen.
    ScopedActiveColorSpace linear(1);
    Material* material = Make(lit);
    ASSERT_TRUE(material->GetSharedMaterialDataPeek()->IsBuilt());
    // Reads the sheet itself and not the material's getter, so no conversion back hides what is
    // stored. The record is fetched on each call because a write may have replaced it.
    auto runtimeVector = [&](const char* name) {
        const ShaderPropertySheet& s = material->GetSharedMaterialDataPeek()->properties;
        return s.GetVector(s.FindPropertyIndex(Id(name), kShaderPropVector));
    };

    // Declared colour: saved as authored, the sheet holds it in linear space, read back as authored.
    material->SetColor(Id("_Color"), ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f));
    EXPECT_FLOAT_EQ(material->GetSavedProperties().m_Colors.at(Id("_Color").index).g, 0.25f);
    const ShaderPropertySheet& raw = material->GetSharedMaterialDataPeek()->properties;
    const int colorOffset = raw.FindVectorPropertyOffset(Id("_Color"));
    float stored[4];
    // The raw bytes are copied out so that the stored numbers are seen as they are. An authored
    // red of 0.5 should lie in the sheet as about 0.214.
    std::memcpy(stored, raw.GetValuePtr(static_cast<uint32_t>(colorOffset)), sizeof(stored));
    EXPECT_NEAR(stored[0], GammaToLinearSpace(0.5f), 1e-6f);
    // The getter converts back to the authored value. The tolerance is wider here because the
    // number has been through both conversions.
    EXPECT_NEAR(material->GetColor(Id("_Color")).r, 0.5f, 1e-5f);
    // A vector not marked as a colour is unconverted.
    material->SetColor(Id("_Tint"), ColorRGBAf(0.5f, 0.0f, 0.0f, 0.5f));
    EXPECT_FLOAT_EQ(runtimeVector("_Tint").x, 0.5f);

    // An undeclared float reaches the sheet only, and the next build drops it.
    material->SetFloat(Id("_NotDeclared"), 3.0f);
    EXPECT_FLOAT_EQ(material->GetFloat(Id("_NotDeclared")), 3.0f);
    EXPECT_EQ(material->GetSavedProperties().m_Floats.count(Id("_NotDeclared").index), 0u);
    // A rebuild starts again from the shader's declarations and the saved maps. The undeclared
    // float is in neither, so it is gone afterwards.
    material->BuildProperties();
    EXPECT_FALSE(material->HasProperty(Id("_NotDeclared")));
    // A saved float for an undeclared property stays saved and never reaches the sheet.
    material->GetSavedProperties().m_Floats[Id("_SavedOnly").index] = 7.0f;
    material->BuildProperties();
    EXPECT_EQ(material->GetSavedProperties().m_Floats.at(Id("_SavedOnly").index), 7.0f);
    EXPECT_FALSE(material->HasProperty(Id("_SavedOnly")));

    // Missing properties: an error against the material and the neutral value.
    LogEntryCapture log;
    // Each getter answers a missing name with its own neutral value and logs one message naming
    // the kind of property asked for. The exact counts below also catch a message logged twice.
    EXPECT_EQ(material->GetColor(Id("_Nope")), ColorRGBAf(0, 0, 0, 0));
    EXPECT_EQ(material->GetFloat(Id("_Nope")), 0.0f);
    EXPECT_EQ(material->GetTexture(Id("_Nope")), nullptr);
    EXPECT_EQ(log.Count("Material doesn't have a color property '_Nope'"), 1u);
    EXPECT_EQ(log.Count("Material doesn't have a float or range property '_Nope'"), 1u);
    EXPECT_EQ(log.Count("Material doesn't have a texture property '_Nope'"), 1u);

    // A material without a shader builds from the error shader and looks up silently.
    log.Clear();
    Material* bare = Make(nullptr);
    EXPECT_EQ(bare->GetShader(), error);
    EXPECT_EQ(bare->GetSharedMaterialDataPeek()->shaderInstanceID, error->GetInstanceID());
    // The same missing names that were logged above are looked up without a message here, though
    // the values returned are the same.
    EXPECT_EQ(bare->GetFloat(Id("_Nope")), 0.0f);
    EXPECT_EQ(bare->GetTexture(Id("_Nope")), nullptr);
    EXPECT_EQ(log.Count("Material doesn't have"), 0u);
}

TEST_F(MaterialTest, KeywordsQueueAndTags)
{
    Material* material = Make(lit);
    material->EnableKeyword("ZED");
    material->EnableKeyword("ALPHA");
    material->EnableKeyword("MID");
    // The keywords were enabled as ZED, ALPHA, MID. The text lists them sorted and joined by
    // spaces, so it does not depend on the order of the calls.
    EXPECT_EQ(material->GetShaderKeywords(), "ALPHA MID ZED");
    // The hashes must be clean first. Otherwise the flag left by the earlier calls would hide
    // whether enabling "MID" again dirties anything.
    SharedMaterialData* clean = material->AcquireSharedMaterialData(); // hashes fresh
    clean->Release();
    material->EnableKeyword("MID");
    EXPECT_FALSE(material->GetSharedMaterialDataPeek()->IsStateDirty()) << "an enabled keyword changes nothing";
    material->DisableKeyword("ALPHA");
    EXPECT_EQ(material->GetShaderKeywords(), "MID ZED");
    EXPECT_TRUE(material->GetSharedMaterialDataPeek()->IsStateDirty());
    EXPECT_TRUE(material->IsKeywordEnabled("ZED"));
    // A space also separates names in the joined text, so this checks that the full text counts as
    // one keyword.
    material->EnableKeyword("odd text");
    EXPECT_TRUE(material->IsKeywordEnabled("odd text")) << "the text is registered as given";

    struct QueueCase
    {
        int32_t custom;
        int32_t actual;
    };
    // Any negative custom queue gives way to the shader's own, which is 2000 here, so -5 and -1
    // both yield 2000. Zero is a real queue number and is kept.
    for (const QueueCase& c : {QueueCase{-5, 2000}, QueueCase{0, 0}, QueueCase{3000, 3000}, QueueCase{-1, 2000}})
    {
        material->SetCustomRenderQueue(c.custom);
        EXPECT_EQ(material->GetActualRenderQueue(), c.actual) << c.custom;
    }

    const int32_t renderType = GetShaderTagID("RenderType");
    const int32_t other = GetShaderTagID("Other");
    material->SetOverrideTag(other, GetShaderTagID("B"));
    material->SetOverrideTag(renderType, GetShaderTagID("Opaque"));
    // A value of 0 removes a tag. Removing one that was not set adds no entry, hence the size of
    // two below.
    material->SetOverrideTag(GetShaderTagID("NotThere"), 0);
    // This reference points into the current record. It stays good over the next write because
    // nobody else holds the record, so the write happens in place.
    const auto& tags = material->GetSharedMaterialDataPeek()->overrideTags;
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_LT(tags[0].first, tags[1].first) << "sorted by name id";
    // Setting a tag that exists replaces its value, so the list does not grow.
    material->SetOverrideTag(other, GetShaderTagID("C"));
    EXPECT_EQ(tags.size(), 2u);

    material->SetCustomRenderQueue(3000);
    // Assigning a shader, even the same one, resets the custom queue to -1 and drops the
    // "RenderType" override. Other override tags survive, with their latest value.
    material->SetShader(lit);
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    const auto& after = material->GetSharedMaterialDataPeek()->overrideTags;
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], SharedMaterialData::TagPair(other, GetShaderTagID("C")));
}

TEST_F(MaterialTest, InstantiationCopiesOncePerRendererAndWarnsOutsidePlay)
{
    Material* source = Make(lit);
    source->SetName("Rock");
    source->EnableKeyword("RED");
    source->SetColor(Id("_Color"), ColorRGBAf(0, 1, 0, 1));
    Material* renderer = Make(lit); // any object stands in for the renderer
    LogEntryCapture log;
    // The last argument turns the edit-mode warning off; false leaves it on.
    Material* copy = Track(Material::GetInstantiatedMaterial(source, *renderer, false));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    EXPECT_STREQ(copy->GetName(), "Rock (Instance)");
    EXPECT_EQ(copy->GetOwnerRendererID(), renderer->GetInstanceID());
    EXPECT_TRUE(copy->IsKeywordEnabled("RED"));
    EXPECT_EQ(copy->GetColor(Id("_Color")), ColorRGBAf(0, 1, 0, 1));
    // The record names the material it belongs to, so the copy needs a record of its own even
    // though its values equal those of the source.
    EXPECT_EQ(copy->GetSharedMaterialDataPeek()->materialInstanceID, copy->GetInstanceID());
    EXPECT_NE(copy->GetSharedMaterialDataPeek(), source->GetSharedMaterialDataPeek());
    EXPECT_EQ(log.Count("Instantiating material due to calling renderer.material during edit mode."), IsWorldPlaying() ? 0u : 1u);
    // A material already owned by this renderer comes back unchanged. Without that, every access
    // would stack another copy on the last.
    EXPECT_EQ(Material::GetInstantiatedMaterial(copy, *renderer, false), copy);
    log.Clear();
    // The source is not owned by the renderer, so asking for it again makes a further copy, which
    // has to be tracked as well.
    Track(Material::GetInstantiatedMaterial(source, *renderer, true));
    EXPECT_EQ(log.Count("Instantiating material"), 0u) << "quiet";
}

TEST_F(MaterialTest, OnlyStatePropertiesDirtyTheHashesAndPickAnotherDeviceState)
{
    Material* material = Make(lit);
    SharedMaterialData* first = material->AcquireSharedMaterialData();
    // The hash is copied out before the release, since a later write may change this record in
    // place.
    const uint32_t before = first->stateHash;
    first->Release();
    // The cached states belong to the pass and not to the material, so the count is taken before
    // the write and compared with the count after.
    const ShaderState& state = lit->GetRuntimeShader()->GetSubShader(0)->GetPass(0)->GetState();
    const size_t statesBefore = state.GetCachedStates().size();
    // No state of the pass reads "_Glossiness", so the value changes while the hashes stay valid.
    // The same kind of write to "_ZWrite" makes them stale.
    material->SetFloat(Id("_Glossiness"), 0.1f);
    EXPECT_FALSE(material->GetSharedMaterialDataPeek()->IsStateDirty());
    material->SetFloat(Id("_ZWrite"), 0.0f);
    EXPECT_TRUE(material->GetSharedMaterialDataPeek()->IsStateDirty());
    SharedMaterialData* second = material->AcquireSharedMaterialData();
    EXPECT_NE(second->stateHash, before);
    EXPECT_EQ(state.GetCachedStates().size(), statesBefore + 1) << "a device state per state hash";
    second->Release();
}

// Writes keep the material's shader and a filter of its state properties between calls: what
// they were made from changing is noticed.
TEST_F(MaterialTest, TheStatePropertyTestFollowsItsShader)
{
    SerializedShader castingForm = LitForm();
    SerializedPass caster = A::MakePass("C", {A::Variant{3}});
    // The tag is what lets FindShadowCasterPass find this second pass further down.
    caster.m_State.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("SHADOWCASTER");
    castingForm.m_SubShaders[0].m_Passes.push_back(caster);
    Shader* casting = Built(castingForm);
    Material* material = Make(casting);
    // Starts from clean hashes, writes one float and reports whether that made them stale. The
    // value is the same on every call, so the second "_Metallic" write also shows that an equal
    // value still dirties.
    auto dirtiedBy = [&](const char* name) {
        material->AcquireSharedMaterialData()->Release(); // clean hashes
        material->SetFloat(Id(name), 0.25f);
        return material->GetSharedMaterialDataPeek()->IsStateDirty();
    };
    EXPECT_FALSE(dirtiedBy("_Metallic"));
    // The caster's GPU program, made later, reads it: its used properties grew.
    int passIndex = 0;
    ShaderPass* pass = casting->GetRuntimeShader()->FindShadowCasterPass(passIndex);
    ASSERT_NE(pass, nullptr);
    const int32_t metallic = Id("_Metallic").index;
    // Publishing adds "_Metallic" to the properties the caster uses after the material has already
    // tested writes against this shader. An answer kept from the first call would be out of date.
    pass->GetUsedProperties().Publish(&metallic, 1);
    EXPECT_TRUE(dirtiedBy("_Metallic"));

    // Another shader, whose depth-write state reads "_Glossiness".
    SerializedShader glossyForm = LitForm();
    // The depth-write state now reads "_Glossiness", so "_ZWrite" becomes an ordinary float in
    // this shader. A filter left over from the previous shader would get both checks below wrong.
    glossyForm.m_SubShaders[0].m_Passes[0].m_State.zWrite.name = Id("_Glossiness");
    Shader* glossy = Built(glossyForm);
    material->SetShader(glossy);
    EXPECT_TRUE(dirtiedBy("_Glossiness"));
    EXPECT_FALSE(dirtiedBy("_ZWrite"));

    // The shader destroyed: the material runs as the error shader, which reads no property.
    DestroyObjectHighLevel(glossy, true);
    EXPECT_FALSE(dirtiedBy("_Glossiness"));
    EXPECT_EQ(material->GetSharedMaterialDataPeek()->shaderInstanceID, error->GetInstanceID());
}

TEST_F(MaterialTest, TheChecksumIsZlibsOverTheSavedValuesInKeyOrder)
{
    Material* material = Make(lit);
    material->EnableKeyword("RED");
    const OndrelPropertySheet& saved = material->GetSavedProperties();
    std::vector<uint8_t> bytes;
    // Builds the expected input by hand. The order is part of the checksum: shader id, keyword
    // bits, then textures, floats and colours, each map in ascending id order.
    Put(bytes, lit->GetInstanceID());
    Put(bytes, material->GetSharedMaterialDataPeek()->keywords.m_Bits);
    for (const auto& [id, env] : saved.m_TexEnvs)
    {
        Put(bytes, id);
        // The parts of a texture entry are added one at a time, which fixes their order and puts
        // the texture's id in the data instead of the reference object.
        Put(bytes, env.m_Scale);
        Put(bytes, env.m_Offset);
        Put(bytes, env.m_Texture.GetInstanceID());
    }
    for (const auto& [id, value] : saved.m_Floats)
    {
        Put(bytes, id);
        Put(bytes, value);
    }
    for (const auto& [id, color] : saved.m_Colors)
    {
        Put(bytes, id);
        Put(bytes, color);
    }
    const uint32_t crc = material->ComputeCRC();
    EXPECT_EQ(crc, Zlib(bytes));
    // SetVector changes the sheet but not the saved colours, and the checksum covers saved values,
    // so it must stay the same.
    material->SetVector(Id("_Tint"), Vector4f(9, 9, 9, 9));
    EXPECT_EQ(material->ComputeCRC(), crc) << "runtime-only writes do not count";
    // Scale and offset do live in the saved texture entry. The offset is now (0.5, 0), so the
    // checksum must differ.
    material->SetTextureScaleAndOffset(Id("_MainTex"), Vector2f(1, 1), Vector2f(0.5f, 0));
    EXPECT_NE(material->ComputeCRC(), crc);
}

TEST_F(MaterialTest, SetPassAppliesInRangeAndRestoresTheContextKeywords)
{
    Material* material = Make(lit);
    material->EnableKeyword("RED");
    ShaderPassContext context(kMemTempAlloc);
    // A keyword that the material itself does not enable, so losing it from the context or leaving
    // "RED" behind would both show in the comparison after the call.
    context.keywords = ShaderPassTesting::Keywords("CONTEXT_ONLY");
    const ShaderKeywordSet before = context.keywords;
    EXPECT_EQ(material->GetPassCount(), 1);
    EXPECT_NE(material->SetPass(0, context, 0), -1);
    EXPECT_EQ(context.keywords, before);

    LogEntryCapture log;
    material->SetName("M");
    // The shader has one subshader with one pass, so pass 1, subshader 4 and pass -1 are each out
    // of range. All three return -1 and leave the context's keywords as they were.
    EXPECT_EQ(material->SetPass(1, context, 0), -1);
    EXPECT_EQ(material->SetPass(0, context, 4), -1);
    EXPECT_EQ(material->SetPass(-1, context, 0), -1);
    EXPECT_EQ(log.Count("Material 'M': pass 1 of subshader 0 does not exist"), 1u);
    EXPECT_EQ(log.Count("Material 'M': pass 0 of subshader 4 does not exist"), 1u);
    EXPECT_EQ(context.keywords, before);
}

TEST_F(MaterialTest, TheStoredFormRoundTripsSortedAndNamesEveryShaderProperty)
{
    Material* material = Make(lit);
    material->SetName("Stored");
    material->EnableKeyword("RED");
    material->SetOverrideTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
    material->SetColor(Id("_Color"), ColorRGBAf(0, 1, 0, 1));
    const std::vector<uint8_t> bytes = WriteObjectBytes(*material, 0);

    // Saved properties in byte-wise name order whatever the ids.
    const std::string text(bytes.begin(), bytes.end());
    // Each pair compares names from the same kind of map, so the positions in the bytes show the
    // order within that map.
    EXPECT_LT(text.find("_Glossiness"), text.find("_Metallic"));
    EXPECT_LT(text.find("_Color"), text.find("_Tint"));
    EXPECT_NE(text.find("RenderType"), std::string::npos);

    // The new material starts without the source's values, so whatever the checks find must have
    // come from the bytes.
    Material* read = Track(Material::ProduceInitialized());
    ReadMaterial(*read, bytes);
    // AfterLoad follows the read, as it does in a real load, and the runtime keywords, colours and
    // tags are looked at only after it.
    read->AfterLoad(0);
    EXPECT_EQ(read->GetShaderKeywords(), "RED");
    EXPECT_TRUE(read->IsKeywordEnabled("RED"));
    EXPECT_EQ(read->GetColor(Id("_Color")), ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(read->GetSharedMaterialDataPeek()->overrideTags.size(), 1u);
    // Writing the read material again must give the same bytes. This covers every stored field at
    // once and would fail if the order depended on anything but the names.
    EXPECT_EQ(WriteObjectBytes(*read, 0), bytes) << "byte for byte";

    // A material never built writes the shader's defaults too.
    read->ClearProperties();
    // The sheet and the saved maps are both empty now, so a "_Metallic" in the output can only
    // come from the shader's declarations.
    read->GetSavedProperties().Clear();
    const std::vector<uint8_t> unbuilt = WriteObjectBytes(*read, 0);
    EXPECT_NE(std::string(unbuilt.begin(), unbuilt.end()).find("_Metallic"), std::string::npos);
}

TEST_F(MaterialTest, StreamedReadingKeepsTheFirstDuplicateAndRefusesImpossibleCounts)
{
    Material* material = Make(lit);
    std::vector<uint8_t> bytes = WriteObjectBytes(*material, 0);
    // Two floats of one name: the last float map written is turned into duplicates by hand.
    Material* probe = Track(Material::ProduceInitialized());
    // With both the saved maps and the sheet emptied, the two floats added next are the entries to
    // look for in the written bytes.
    probe->GetSavedProperties().Clear();
    probe->ClearProperties();
    probe->GetSavedProperties().m_Floats[Id("_A").index] = 1.0f;
    probe->GetSavedProperties().m_Floats[Id("_B").index] = 2.0f;
    std::vector<uint8_t> dup = WriteObjectBytes(*probe, 0);
    const std::string text(dup.begin(), dup.end());
    const size_t b = text.find("_B");
    ASSERT_NE(b, std::string::npos);
    // Changes the one letter after the underscore, turning "_B" into "_A". The length stays the
    // same, so no stored size has to be corrected.
    dup[b + 1] = 'A';
    Material* read = Track(Material::ProduceInitialized());
    ReadMaterial(*read, dup);
    ASSERT_EQ(read->GetSavedProperties().m_Floats.size(), 1u);
    // The entries were written in name order, so 1.0 came before 2.0. The first one stays and the
    // later duplicate is ignored.
    EXPECT_EQ(read->GetSavedProperties().m_Floats.at(Id("_A").index), 1.0f);

    // A count larger than the data: refused and logged, the material stays usable.
    std::vector<uint8_t> broken(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() - 8));
    LogEntryCapture log;
    Material* damaged = Track(Material::ProduceInitialized());
    {
        // The read is spelled out here because ReadMaterial would also require all bytes to be
        // consumed, which a damaged read need not do.
        BlockCopy copy(broken, 256);
        MemoryCacherReadBlocks cacher(copy.blocks.data(), broken.size(), 256);
        BinaryReadTransfer transfer;
        transfer.SetupRead(0).InitRead(cacher, 0, broken.size());
        damaged->TransferRead(transfer);
    }
    damaged->AfterLoad(0);
    EXPECT_GE(log.Entries().size(), 1u);
    // The lit shader and the error shader have one pass each, so this holds whichever of them the
    // material ends up using.
    EXPECT_EQ(damaged->GetPassCount(), 1);
}

TEST_F(MaterialTest, TheCheckedReaderKeepsAbsentMapsEmptiesTagsAndReadsVersionTwoKeys)
{
    Material* material = Make(lit);
    material->SetOverrideTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
    TypeTree tree;
    // The tree and the bytes are made from the same material with the same flags, since the reader
    // uses the one to find its way through the other.
    GenerateTypeTree(*material, tree, 0);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*material, 0);

    Material* read = Track(Material::ProduceInitialized());
    // Emptied first so that equal float maps below prove they were read and were not there
    // already.
    read->GetSavedProperties().Clear();
    CheckedReadMaterial(*read, tree, bytes);
    EXPECT_EQ(read->GetSavedProperties().m_Floats, material->GetSavedProperties().m_Floats);
    EXPECT_EQ(read->GetSharedMaterialDataPeek()->overrideTags.size(), 1u);

    // Older data: version-2 keys read into the same map, the first of a name winning; the maps the
    // data lacks are kept, and the override tags are emptied though the data has no tag map.
    LegacyMaterial legacy;
    legacy.m_Name = "Old";
    for (const auto& [name, value] : std::vector<std::pair<const char*, float>>{{"_Glossiness", 0.25f}, {"_Glossiness", 0.75f}, {"_Metallic", 1.0f}})
    {
        LegacyFloatEntry entry;
        entry.first.name = name;
        entry.second = value;
        legacy.m_SavedProperties.floats.push_back(entry);
    }
    StoredObject old = Store(legacy);
    const size_t colours = read->GetSavedProperties().m_Colors.size();
    // Guards the check further down: with no colours to begin with, "the maps are kept" would pass
    // without testing anything.
    ASSERT_GT(colours, 0u);
    CheckedReadMaterial(*read, old.tree, old.bytes);
    // Of the two "_Glossiness" entries, 0.25 came first and wins over 0.75. The map holds exactly
    // these two keys, so floats from the previous read, such as "_ZWrite", were replaced and not
    // merged.
    EXPECT_EQ(read->GetSavedProperties().m_Floats, (SavedPropertyMap<float>{{Id("_Glossiness").index, 0.25f}, {Id("_Metallic").index, 1.0f}}));
    EXPECT_EQ(read->GetSavedProperties().m_Colors.size(), colours);
    EXPECT_TRUE(read->GetSharedMaterialDataPeek()->overrideTags.empty());
    legacy.withSheet = false;
    StoredObject nameOnly = Store(legacy);
    CheckedReadMaterial(*read, nameOnly.tree, nameOnly.bytes);
    EXPECT_EQ(read->GetSavedProperties().m_Floats.size(), 2u) << "no saved properties in the data: the maps stay";

}

// Works on property sheets alone, so it needs neither the device nor the shaders of the fixture.
TEST(MaterialSheetBuilding, SavedAndBuiltFormsConvertEachOther)
{
    ScopedActiveColorSpace linear(1);
    ShaderPropertySheet defaults(kMemTempAlloc);
    // The colour flag decides the conversion: "_Color" goes into the sheet in linear space, while
    // "_Plain" is stored as given.
    defaults.SetVector(SheetTestName("_Color"), Vector4f(0.5f, 0.5f, 0.5f, 1.0f), kShaderPropFlagColor);
    defaults.SetVector(SheetTestName("_Plain"), Vector4f(1, 0, 0, 0.5f), 0);
    defaults.SetFloat(SheetTestName("_Cutoff"), 0.5f, 0);
    FastTexturePropertyName mainTex;
    mainTex.Init("_MainTex");
    defaults.AddTextureProperty(mainTex, nullptr);
    FastTexturePropertyName bare(SheetTestName("_Bare"));
    // Added by its plain name and without a scale or offset, so its saved entry has to fall back
    // to scale (1, 1) and offset (0, 0).
    defaults.GetOrAddTextureProperty(bare);

    OndrelPropertySheet saved;
    // The result tells whether anything was added, so a second call on the same sheet must answer
    // false.
    EXPECT_TRUE(AddMissingSavedProperties(saved, defaults));
    EXPECT_FALSE(AddMissingSavedProperties(saved, defaults)) << "nothing missing the second time";
    const ColorRGBAf color = saved.m_Colors.at(SheetTestName("_Color").index);
    EXPECT_NEAR(color.r, 0.5f, 1e-6f) << "converted to linear and back";
    // "_MainTex_ST" is a vector in the sheet, but its contents are saved as the scale and offset
    // of the texture entry, so it must not appear among the colours too.
    EXPECT_EQ(saved.m_Colors.count(SheetTestName("_MainTex_ST").index), 0u) << "companions are never saved";
    EXPECT_EQ(saved.m_TexEnvs.at(SheetTestName("_Bare").index).m_Scale, Vector2f(1, 1));
    EXPECT_EQ(saved.m_TexEnvs.at(SheetTestName("_Bare").index).m_Offset, Vector2f(0, 0));

    // Applying: a colour for a vector without the colour mark stays as it is; a texture that is
    // gone binds none with a unit texel size but keeps scale and offset.
    ShaderPropertySheet sheet(kMemTempAlloc);
    // Applying fills in values for properties the sheet already declares, so the sheet begins as a
    // copy of the defaults.
    sheet.CopyFrom(defaults);
    saved.m_Colors[SheetTestName("_Plain").index] = ColorRGBAf(1, 0, 0, 0.5f);
    OndrelTexEnv gone;
    // An id with no object behind it plays the part of a texture that no longer exists.
    gone.m_Texture = PPtr<Texture>(987654);
    gone.m_Scale = Vector2f(2, 3);
    gone.m_Offset = Vector2f(0.25f, 0.5f);
    saved.m_TexEnvs[mainTex.name.index] = gone;
    ApplySavedProperties(saved, sheet);
    EXPECT_EQ(sheet.GetVector(sheet.FindPropertyIndex(SheetTestName("_Plain"), kShaderPropVector)), Vector4f(1, 0, 0, 0.5f));
    const ShaderTextureValue& texture = sheet.GetTextureValue(sheet.FindTexturePropertyOffset(mainTex.name));
    EXPECT_EQ(texture.texID.m_ID, 0u);
    // The companion indices of a texture count from the first vector, so the start of the vector
    // range is added to get an index into the whole sheet.
    const int vectors = sheet.GetTypeStart(kShaderPropVector);
    // Scale and offset share one vector: scale in x and y, offset in z and w.
    EXPECT_EQ(sheet.GetVector(vectors + texture.stIndex), Vector4f(2, 3, 0.25f, 0.5f));
    EXPECT_EQ(sheet.GetVector(vectors + texture.texelSizeIndex), Vector4f(1, 1, 1, 1));

    // The sorted view orders by name, not by id.
    OndrelPropertySheet blend;
    for (const char* name : {"_SrcBlend", "_Cutoff", "_DstBlend"})
        blend.m_Floats[SheetTestName(name).index] = 1.0f;
    dynamic_array<std::pair<int32_t, float>> sorted(kMemTempAlloc);
    GetSortedFloats(blend, sorted);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_STREQ(FastPropertyName(sorted[0].first).GetName(), "_Cutoff");
    EXPECT_STREQ(FastPropertyName(sorted[1].first).GetName(), "_DstBlend");
    EXPECT_STREQ(FastPropertyName(sorted[2].first).GetName(), "_SrcBlend");

    // Merging keeps the target's entries.
    OndrelPropertySheet target;
    target.m_Floats[SheetTestName("_Cutoff").index] = 9.0f;
    MergeMissingSavedProperties(target, blend);
    // "_Cutoff" was there already and keeps 9, not the 1 from the other sheet. The two blend
    // factors are new, which makes three.
    EXPECT_EQ(target.m_Floats.size(), 3u);
    EXPECT_EQ(target.m_Floats.at(SheetTestName("_Cutoff").index), 9.0f);
}

TEST_F(MaterialTest, TheEngineMaterialsAreMadeOnceAndForgottenAtCleanup)
{
    Material::InitializeClass();
    // The start-up event is raised by hand, after InitializeClass, because the test does not run
    // the engine's own graphics start.
    EngineCallbackLists::Get().engineGraphicsInitialized.Invoke();
    Material* fallback = Material::GetRendererFallbackMaterial();
    ASSERT_NE(fallback, nullptr);
    materials.push_back(fallback->GetInstanceID());
    EXPECT_EQ(fallback->GetHideFlags(), 61u);
    EXPECT_EQ(fallback->GetShader(), error);
    Material* standard = Track(Material::GetStandardMaterial());
    ASSERT_NE(standard, nullptr);
    // The second call must return the material made by the first, not another one.
    EXPECT_EQ(Material::GetStandardMaterial(), standard);
    EXPECT_EQ(standard->GetShader(), error) << "no \"Standard\" shader here";
    Material* stencil = Track(Material::GetStencilWriteMaterial());
    EXPECT_NE(stencil, standard);
    EXPECT_EQ(Material::GetDefaultOrStandardMaterial(), standard) << "no pipeline";
    // Cleanup makes the class forget its materials: the fallback is then null, while the standard
    // material is made anew when asked for. TearDown calls it again, so a second call has to be
    // harmless.
    Material::CleanupClass();
    EXPECT_EQ(Material::GetRendererFallbackMaterial(), nullptr);
    EXPECT_NE(Track(Material::GetStandardMaterial()), standard);
}

TEST_F(MaterialTest, ReplacingAShaderPointsItsMaterialsAtTheErrorShaderOrRebuildsThem)
{
    Material* material = Make(lit);
    // Holding a reference makes the record shared, so the replacement has to give the material a
    // new record and leave this one as it was.
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    Material::ReplaceDestroyedShader(lit);
    EXPECT_EQ(material->GetSharedMaterialDataPeek()->shaderInstanceID, error->GetInstanceID());
    EXPECT_EQ(held->shaderInstanceID, lit->GetInstanceID()) << "a held record is never written";
    held->Release();

    // A repair that switched the cached shader to the error shader's form: rebuilt on next use.
    Material* other = Make(lit);
    // This call only queues the reset; the shader changes when the deferred updates are processed
    // below.
    Shader::QueueResetToErrorShader(lit);
    {
        GLConsoleCapture console;
        Shader::ProcessDeferredShaderUpdates();
    }
    EXPECT_FALSE(other->GetSharedMaterialDataPeek()->IsBuilt());
    // Asking for a property rebuilds the record from the shader's new form, which does not declare
    // "_Metallic".
    EXPECT_FALSE(other->HasProperty(Id("_Metallic")));
}
