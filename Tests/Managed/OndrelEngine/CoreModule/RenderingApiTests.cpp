// The rendering script API's managed side over recording fakes of its internal calls: what each
// member passes to its binding (arguments, order, the defaults of every overload), the mesh
// helpers' checks, the render-texture descriptor's fill and validation, the sorting-layer values
// on a fixture tag manager, the atlas request protocol, the GUI state-object cache and the
// ambient settings.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/GUILayer.h"
#include "Managed/OndrelEngine/CoreModule/Graphics.h"
#include "Managed/OndrelEngine/CoreModule/Mesh.h"
#include "Managed/OndrelEngine/CoreModule/RenderSettings.h"
#include "Managed/OndrelEngine/CoreModule/Renderer.h"
#include "Managed/OndrelEngine/CoreModule/U2D/SpriteAtlas.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/2D/Common/SpriteRenderer.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"

namespace
{
using ObjectModelTestSupport::ThrownClass;
using ObjectModelTestSupport::ThrownMessage;
using ScriptingTestHarness::FakeInternalCall;
namespace OE = OndrelEngine;
using MeshChannel = OE::Mesh::InternalShaderChannel;

// What the fakes saw, one text per call.
std::vector<std::string> g_RenderingCalls;
// The fakes are lambdas without captures, turned into plain function pointers by the unary plus.
// They cannot hold a fixture pointer, so they record into a namespace-scope list.
void SawRenderingCall(const std::string& text)
{
    g_RenderingCalls.push_back(text);
}
// std::to_string prints six decimals, and the trailing zeros are cut: 0.5 goes from "0.500000" to
// "0.5", and 1 from "1.000000" through "1." to "1". The rounding also lets 0.1f read as "0.1", so
// expected texts can use the short form.
std::string RenderingFloatText(float v)
{
    std::string text = std::to_string(v);
    // The decimal point stops the search, so zeros before it survive: 100 becomes "100." and then
    // "100", not "1".
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}
std::string RenderingBoolText(bool v)
{
    return v ? "true" : "false";
}

// Owns the script harness and gives each test an empty call list. The property-name registry is
// process-wide and may exist already, so the fixture creates it only when absent and cleans up
// only what it created.
class RenderingApi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_RenderingCalls.clear();
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            m_MadePropertyNames = true;
        }
    }
    void TearDown() override
    {
        if (m_MadePropertyNames)
            CleanupPropertyNames(nullptr);
        g_RenderingCalls.clear();
    }
    // Swapping hands over the recorded calls and leaves the shared list empty, so each expectation
    // covers just the calls made since the previous Take.
    std::vector<std::string> Take()
    {
        std::vector<std::string> calls;
        calls.swap(g_RenderingCalls);
        return calls;
    }
    // Counting does not clear the log, so the number adds up over a test: two refused reads with
    // the same message give 2.
    size_t Logged(const std::string& text) { return harness.Log().Count(text); }

    // As a base-class member it is built before the fakes that derived fixtures hold as members
    // and destroyed after them. Fakes local to a test body also end before it.
    ScriptHarness::Harness harness;
    bool m_MadePropertyNames = false;
};

TEST_F(RenderingApi, PropertyNamesAndMaterialMembersForwardById)
{
    using OE::Shader;
    EXPECT_EQ(Shader::PropertyToID(nullptr), -1);
    const int32_t gloss = Shader::PropertyToID(mr::String::FromUtf8("_Glossiness"));
    EXPECT_EQ(Shader::PropertyToID(mr::String::FromUtf8("_Glossiness")), gloss);
    EXPECT_NE(Shader::PropertyToID(mr::String::FromUtf8("_Metallic")), gloss);
    // -1 is the answer for a null name, so a real name must not receive it.
    EXPECT_NE(gloss, -1);
    // Short names convert on the stack, long ones through an engine string; both name the same.
    for (const std::string& text : {std::string("_Gr\xC3\xB6\xC3\x9F" "e"), std::string(300, 'x'), std::string()})
        EXPECT_EQ(Shader::PropertyToID(mr::String::FromUtf8(text.c_str())), GetPropertyNameId(text.c_str())) << text.size();
    // Ids depend on what the registry has handed out so far, so expected texts are built from
    // looked-up ids and not from fixed numbers.
    const std::string color = std::to_string(GetPropertyNameId("_Color"));
    const std::string mainTex = std::to_string(GetPropertyNameId("_MainTex"));

    // A static local can be used inside a lambda without capturing it, which keeps the lambda
    // convertible to a function pointer. It is filled in before the constructor runs.
    static ScriptingObjectPtr s_Self;
    FakeInternalCall withShader("OndrelEngine.Material::Internal_CreateWithShader", +[](ScriptingObjectPtr self, ScriptingObjectPtr shader) {
        SawRenderingCall(std::string("CreateWithShader ") + RenderingBoolText(self == s_Self) + " " + RenderingBoolText(shader != nullptr));
    });
    FakeInternalCall withMaterial("OndrelEngine.Material::Internal_CreateWithMaterial", +[](ScriptingObjectPtr self, ScriptingObjectPtr source) {
        SawRenderingCall(std::string("CreateWithMaterial ") + RenderingBoolText(self != source && source != nullptr));
    });
    FakeInternalCall setFloat("OndrelEngine.Material::SetFloatImpl",
        +[](ScriptingObjectPtr, int32_t id, float v) { SawRenderingCall("SetFloatImpl " + std::to_string(id) + " " + RenderingFloatText(v)); });
    FakeInternalCall setInt("OndrelEngine.Material::SetIntImpl",
        +[](ScriptingObjectPtr, int32_t id, int32_t v) { SawRenderingCall("SetIntImpl " + std::to_string(id) + " " + std::to_string(v)); });
    // The colour arrives by pointer here, while the managed setter takes it by value. The getter
    // fakes use the same form in reverse and write their answer through the pointer.
    FakeInternalCall setColor("OndrelEngine.Material::INTERNAL_CALL_SetColorImpl", +[](ScriptingObjectPtr, int32_t id, OE::Color* c) {
        SawRenderingCall("SetColorImpl " + std::to_string(id) + " " + RenderingFloatText(c->r) + "," + RenderingFloatText(c->g) + "," + RenderingFloatText(c->b) + "," + RenderingFloatText(c->a));
    });
    // Recording x and w, the two ends of the vector, is enough to show that the whole value
    // arrived: (7, 0, 0, 9) gives "7,9".
    FakeInternalCall setVector("OndrelEngine.Material::INTERNAL_CALL_SetVectorImpl", +[](ScriptingObjectPtr, int32_t id, OE::Vector4* v) {
        SawRenderingCall("SetVectorImpl " + std::to_string(id) + " " + RenderingFloatText(v->x) + "," + RenderingFloatText(v->w));
    });
    // "true" means that the texture is null, the reverse of what the shader argument's text says
    // in the constructor fake.
    FakeInternalCall setTexture("OndrelEngine.Material::SetTextureImpl",
        +[](ScriptingObjectPtr, int32_t id, ScriptingObjectPtr t) { SawRenderingCall("SetTextureImpl " + std::to_string(id) + " " + RenderingBoolText(t == nullptr)); });
    FakeInternalCall getFloat("OndrelEngine.Material::GetFloatImpl", +[](ScriptingObjectPtr, int32_t id) {
        SawRenderingCall("GetFloatImpl " + std::to_string(id));
        return 2.5f;
    });
    // The four components differ, so reading g as 0.5 and b as 0.75 later also shows that they
    // were not mixed up.
    FakeInternalCall getColor("OndrelEngine.Material::INTERNAL_CALL_GetColorImpl", +[](ScriptingObjectPtr, int32_t id, OE::Color* c) {
        SawRenderingCall("GetColorImpl " + std::to_string(id));
        *c = OE::Color(0.25f, 0.5f, 0.75f, 1.0f);
    });
    // The return type is spelled out because a lambda that only returns nullptr would deduce
    // std::nullptr_t, and its function pointer would have another type.
    FakeInternalCall getTexture("OndrelEngine.Material::GetTextureImpl", +[](ScriptingObjectPtr, int32_t id) -> ScriptingObjectPtr {
        SawRenderingCall("GetTextureImpl " + std::to_string(id));
        return nullptr;
    });
    FakeInternalCall hasProperty("OndrelEngine.Material::HasProperty", +[](ScriptingObjectPtr, int32_t id) {
        SawRenderingCall("HasProperty " + std::to_string(id));
        return true;
    });

    // The constructors reach the native side with the new object, after the base constructor.
    mr::Ref<OE::Material> material = mr::Ref<OE::Material>(mr::AllocateInstance<OE::Material>());
    // Allocation and construction are separate steps here so that the object's address is known
    // before the constructor makes its native call. With mr::New the fake would have nothing to
    // compare self with.
    s_Self = material.ObjectStart();
    material->ctor(mr::New<Shader>());
    mr::New<OE::Material>(material);
    EXPECT_EQ(Take(), (std::vector<std::string>{"CreateWithShader true true", "CreateWithMaterial true"}));

    const std::string g = std::to_string(gloss);
    const mr::String name = mr::String::FromUtf8("_Glossiness");
    // The overloads that take a name resolve it first, so each of these calls should arrive with
    // the id held in gloss.
    material->SetFloat(name, 0.5f);
    material->SetInt(name, 3);
    material->SetColor(name, OE::Color(1, 0, 0, 1));
    material->SetVector(name, OE::Vector4(7, 0, 0, 9));
    material->SetTexture(name, nullptr);
    EXPECT_FLOAT_EQ(material->GetFloat(name), 2.5f);
    EXPECT_FLOAT_EQ(material->GetColor(name).g, 0.5f);
    EXPECT_EQ(material->GetTexture(name).ObjectStart(), nullptr);
    EXPECT_TRUE(material->HasProperty(name));
    // The overload that takes an id must end in the same native call as the one that takes a name,
    // with the id unchanged.
    material->SetFloat(gloss, 1.5f);
    material->set_color(OE::Color(0, 1, 0, 1));
    // The 0.75 comes from the fake, not from the colour written one line earlier, whose b is 0.
    // This proves that the getter asks the native side instead of remembering the value.
    EXPECT_FLOAT_EQ(material->get_color().b, 0.75f);
    (void)material->get_mainTexture();
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "SetFloatImpl " + g + " 0.5",
                          "SetIntImpl " + g + " 3",
                          "SetColorImpl " + g + " 1,0,0,1",
                          "SetVectorImpl " + g + " 7,9",
                          "SetTextureImpl " + g + " true",
                          "GetFloatImpl " + g,
                          "GetColorImpl " + g,
                          "GetTextureImpl " + g,
                          "HasProperty " + g,
                          "SetFloatImpl " + g + " 1.5",
                          "SetColorImpl " + color + " 0,1,0,1",
                          "GetColorImpl " + color,
                          "GetTextureImpl " + mainTex,
                      }));
    // A null name reaches the by-id call as -1.
    material->SetFloat(mr::String(), 1.0f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"SetFloatImpl -1 1"}));
}

// The recording mesh fakes: readability, present channels, submesh count and what the
// array-producing call answers are set per case.
struct MeshFakeState
{
    bool readable = true;
    bool hasChannel = true;
    int32_t subMeshCount = 1;
    // Handed back unchanged by the fake of the array-producing call. Null means that the native
    // side gave no array.
    ScriptingObjectPtr allocResult = nullptr;
    // The object last passed to SetArrayForChannelImpl or SetIndicesImpl. Tests compare its
    // address with a list's backing array to prove that nothing was copied.
    ScriptingObjectPtr lastValues = nullptr;
};
// Global because the fakes cannot capture; MeshApi resets it before and after each test.
MeshFakeState g_Mesh;

// Adds a set of mesh fakes and one ready mesh to the base fixture. The fakes answer from g_Mesh,
// so a test changes behaviour by setting a field there instead of installing another fake.
class MeshApi : public RenderingApi
{
protected:
    void SetUp() override
    {
        RenderingApi::SetUp();
        g_Mesh = MeshFakeState();
        // The constructor calls Internal_Create, so the mesh is made here, once the member fakes
        // exist. The Take that follows drops that recorded call, and tests start with an empty
        // list.
        mesh = mr::New<OE::Mesh>();
        Take();
    }
    void TearDown() override
    {
        // Also lets go of the raw object pointers before the harness is destroyed.
        g_Mesh = MeshFakeState();
        RenderingApi::TearDown();
    }

    FakeInternalCall create{"OndrelEngine.Mesh::Internal_Create", +[](ScriptingObjectPtr self) { SawRenderingCall("Internal_Create"); }};
    // The readability errors quote the mesh's name, so the tests can look for 'Rock' in the log.
    FakeInternalCall name{"OndrelEngine.Object::get_name", +[](ScriptingObjectPtr) -> ScriptingObjectPtr {
                              return mr::String::FromUtf8("Rock").ObjectStart();
                          }};
    // Readability is answered without being recorded, as is the submesh count, so these queries do
    // not show up in the expected call lists. HasChannel does record, because whether it was asked
    // is part of what is tested.
    FakeInternalCall canAccess{"OndrelEngine.Mesh::get_canAccess", +[](ScriptingObjectPtr) { return g_Mesh.readable; }};
    FakeInternalCall hasChannel{"OndrelEngine.Mesh::HasChannel", +[](ScriptingObjectPtr, int32_t channel) {
                                    SawRenderingCall("HasChannel " + std::to_string(channel));
                                    return g_Mesh.hasChannel;
                                }};
    FakeInternalCall subMeshCount{"OndrelEngine.Mesh::get_subMeshCount", +[](ScriptingObjectPtr) { return g_Mesh.subMeshCount; }};
    FakeInternalCall printError{"OndrelEngine.Mesh::PrintErrorCantAccessChannel",
        +[](ScriptingObjectPtr, int32_t channel) { SawRenderingCall("PrintErrorCantAccessChannel " + std::to_string(channel)); }};
    FakeInternalCall alloc{"OndrelEngine.Mesh::GetAllocArrayFromChannelImpl", +[](ScriptingObjectPtr, int32_t channel, int32_t format, int32_t dim) {
                               SawRenderingCall("GetAlloc " + std::to_string(channel) + " " + std::to_string(format) + " " + std::to_string(dim));
                               return g_Mesh.allocResult;
                           }};
    // The text holds channel, format, dimension and count in that order, with " null" added when
    // no array came. A null list and an empty list can therefore be told apart although both have
    // count 0.
    FakeInternalCall setArray{"OndrelEngine.Mesh::SetArrayForChannelImpl",
        +[](ScriptingObjectPtr, int32_t channel, int32_t format, int32_t dim, ScriptingObjectPtr values, int32_t count) {
            g_Mesh.lastValues = values;
            SawRenderingCall("SetArray " + std::to_string(channel) + " " + std::to_string(format) + " " + std::to_string(dim) + " " +
                std::to_string(count) + (values == nullptr ? " null" : ""));
        }};
    // Returns a new array of three elements. That length separates a native answer from the empty
    // array a refused read gives.
    FakeInternalCall getIndices{"OndrelEngine.Mesh::GetIndicesImpl", +[](ScriptingObjectPtr, int32_t submesh, bool applyBaseVertex) {
                                    SawRenderingCall("GetIndicesImpl " + std::to_string(submesh) + " " + RenderingBoolText(applyBaseVertex));
                                    return static_cast<ScriptingObjectPtr>(mr::Array<int32_t>::New(3).ObjectStart());
                                }};
    // The text holds submesh, topology, index count, the bounds flag and the base vertex, in that
    // order.
    FakeInternalCall setIndices{"OndrelEngine.Mesh::SetIndicesImpl", +[](ScriptingObjectPtr, int32_t submesh, int32_t topology,
                                                                         ScriptingObjectPtr indices, int32_t count, bool bounds, int32_t base) {
                                    g_Mesh.lastValues = indices;
                                    SawRenderingCall("SetIndicesImpl " + std::to_string(submesh) + " " + std::to_string(topology) + " " +
                                        std::to_string(count) + " " + RenderingBoolText(bounds) + " " + std::to_string(base));
                                    return true;
                                }};
    FakeInternalCall clear{"OndrelEngine.Mesh::ClearImpl", +[](ScriptingObjectPtr, bool keep) { SawRenderingCall("ClearImpl " + RenderingBoolText(keep)); }};
    FakeInternalCall bounds{"OndrelEngine.Mesh::RecalculateBoundsImpl", +[](ScriptingObjectPtr) { SawRenderingCall("RecalculateBoundsImpl"); }};

    mr::Ref<OE::Mesh> mesh;
};

TEST_F(MeshApi, ChannelTablesRefuseValuesOutsideThem)
{
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<int32_t>(OE::Mesh::GetUVChannel(i)), i + 3);
    // The values lie just outside both ends, plus the largest int. Adding 3 to 0x7FFFFFFF would
    // overflow, so the range has to be checked before the offset is added.
    for (int32_t bad : {-1, 4, 0x7FFFFFFF})
        EXPECT_EQ(ThrownClass([&] { OE::Mesh::GetUVChannel(bad); }), "ArgumentException") << bad;
    // Indexed by channel: positions and normals have 3 components, colours 4, the four
    // texture-coordinate channels 2 and tangents 4.
    const int32_t dims[] = {3, 3, 4, 2, 2, 2, 2, 4};
    for (int32_t c = 0; c < 8; ++c)
        EXPECT_EQ(OE::Mesh::DefaultDimensionForChannel(static_cast<MeshChannel>(c)), dims[c]) << c;
    for (int32_t bad : {-1, 8})
        EXPECT_EQ(ThrownClass([&] { OE::Mesh::DefaultDimensionForChannel(static_cast<MeshChannel>(bad)); }), "ArgumentException") << bad;
}

TEST_F(MeshApi, ChannelReadsCheckReadabilityPresenceAndTheArrayType)
{
    // Unreadable: the channel error and an empty array, nothing asked of the channel.
    g_Mesh.readable = false;
    EXPECT_EQ(mesh->get_vertices().get_Length(), 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"PrintErrorCantAccessChannel 0"}));
    // Absent: an empty array without an error.
    g_Mesh.readable = true;
    // Readability was reset to true just before, so the missing channel is the sole reason for the
    // empty array here.
    g_Mesh.hasChannel = false;
    EXPECT_EQ(mesh->get_normals().get_Length(), 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"HasChannel 1"}));
    // Present: the native array itself; uv2 is texture-coordinate channel 4; colours ask for
    // the packed format with one dimension.
    g_Mesh.hasChannel = true;
    mr::Array<OE::Vector2> uvs = mr::Array<OE::Vector2>::New(2);
    g_Mesh.allocResult = uvs.ObjectStart();
    EXPECT_EQ(mesh->get_uv2().ObjectStart(), uvs.ObjectStart());
    mr::Array<OE::Color32> colors = mr::Array<OE::Color32>::New(2);
    g_Mesh.allocResult = colors.ObjectStart();
    EXPECT_EQ(mesh->get_colors32().ObjectStart(), colors.ObjectStart());
    // The GetAlloc numbers are channel, format and dimension. Colours use dimension 1 although the
    // channel's default is 4, because a packed colour counts as one element.
    EXPECT_EQ(Take(), (std::vector<std::string>{"HasChannel 4", "GetAlloc 4 0 2", "HasChannel 2", "GetAlloc 2 2 1"}));
    // Another array type than the member's.
    g_Mesh.allocResult = uvs.ObjectStart();
    // The stored array holds Vector2 values while tangents have four components, so the cast to
    // the member's array type has to fail instead of reinterpreting the memory.
    EXPECT_EQ(ThrownClass([&] { mesh->get_tangents(); }), "InvalidCastException");
    g_Mesh.allocResult = nullptr;
    // Null passes the type check and comes back as null, unlike the empty array returned for an
    // unreadable mesh or an absent channel.
    EXPECT_EQ(mesh->get_vertices().ObjectStart(), nullptr);
}

TEST_F(MeshApi, ListWritesPassTheBackingArrayAndCount)
{
    // The capacity of 8 against three elements makes the backing array longer than the content.
    // The count of 3 in the expected call can therefore only come from the list, not from the
    // array's length.
    auto list = mr::New<System::Collections::Generic::List<OE::Vector3>>(8);
    for (int i = 0; i < 3; ++i)
        list->Add(OE::Vector3(static_cast<float>(i), 0, 0));
    mesh->SetVertices(list);
    EXPECT_EQ(g_Mesh.lastValues, list->_items.ObjectStart()); // no copy, the long array itself
    // A null list is passed on as a null array with count 0, not refused.
    mesh->SetNormals(nullptr);
    EXPECT_EQ(g_Mesh.lastValues, nullptr);
    auto colors = mr::New<System::Collections::Generic::List<OE::Color32>>();
    colors->Add(OE::Color32(1, 2, 3, 4));
    mesh->SetColors(colors);
    // The list is empty but not null, so the call for uv index 3, channel 6, ends in count 0
    // without the " null" mark.
    auto uvs = mr::New<System::Collections::Generic::List<OE::Vector2>>();
    mesh->SetUVs(3, uvs);
    mesh->SetTangents(nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"SetArray 0 0 3 3", "SetArray 1 0 3 0 null", "SetArray 2 2 1 1", "SetArray 6 0 2 0",
                          "SetArray 7 0 4 0 null"}));

    // A bad uv index logs and calls nothing; an unreadable mesh reports the channel.
    mesh->SetUVs(4, uvs);
    EXPECT_EQ(Logged(OE::Mesh::kInvalidUVIndexError), 1u);
    g_Mesh.readable = false;
    // The null list would have reached SetArrayForChannelImpl while the mesh was readable. Now the
    // channel error is the one recorded call.
    mesh->SetNormals(nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"PrintErrorCantAccessChannel 1"}));
}

TEST_F(MeshApi, IndexListsCheckReadabilityAndSubmeshBounds)
{
    // Submeshes 0 and 1 are valid, which makes 2 the first index past the end.
    g_Mesh.subMeshCount = 2;
    // The short overload asks for the base vertex to be applied, recorded as "true".
    EXPECT_EQ(mesh->GetTriangles(1).get_Length(), 3);
    auto triangles = mr::New<System::Collections::Generic::List<int32_t>>(16);
    for (int32_t i = 0; i < 6; ++i)
        triangles->Add(i);
    // Leaves out the last two arguments, which become true for the bounds and 0 for the base
    // vertex. The count is 6, the list's size, although its capacity is 16.
    mesh->SetTriangles(triangles, 1);
    EXPECT_EQ(g_Mesh.lastValues, triangles->_items.ObjectStart());
    // Both optional values differ from their defaults, so the recorded "false 7" proves that they
    // are forwarded.
    mesh->SetTriangles(triangles, 0, false, 7);
    mesh->Clear();
    mesh->RecalculateBounds();
    EXPECT_EQ(Take(), (std::vector<std::string>{"GetIndicesImpl 1 true", "SetIndicesImpl 1 0 6 true 0", "SetIndicesImpl 0 0 6 false 7",
                          "ClearImpl true", "RecalculateBoundsImpl"}));

    // Out of range: the submesh error in each wording, an empty array, no native call.
    EXPECT_EQ(mesh->GetTriangles(2).get_Length(), 0);
    // A negative index is refused like one past the end and with the same message, which explains
    // the count of 2 below. Reads say "indices" and writes say "triangles".
    EXPECT_EQ(mesh->GetTriangles(-1).get_Length(), 0);
    mesh->SetTriangles(triangles, 2);
    EXPECT_EQ(Logged("Failed accessing indices. Submesh index is out of bounds."), 2u);
    EXPECT_EQ(Logged("Failed accessing triangles. Submesh index is out of bounds."), 1u);
    // Unreadable: the indices error naming the mesh; bounds are left alone.
    g_Mesh.readable = false;
    EXPECT_EQ(mesh->GetTriangles(0).get_Length(), 0);
    // Submesh 0 is in range, so the refusal comes from readability alone.
    mesh->SetTriangles(triangles, 0);
    mesh->RecalculateBounds();
    EXPECT_EQ(Logged("Not allowed to access indices on mesh 'Rock'"), 1u);
    EXPECT_EQ(Logged("Not allowed to access triangles on mesh 'Rock'"), 1u);
    EXPECT_EQ(Logged("Not allowed to call RecalculateBounds() on mesh 'Rock'"), 1u);
    EXPECT_TRUE(Take().empty());
}

// A copy of the descriptor from the latest native call. The fake receives just a pointer, so the
// values are copied out to be inspected after the call.
OE::RenderTextureDescriptor g_LastDescriptor;

TEST_F(RenderingApi, TemporaryRenderTexturesFillAndCheckTheirDescriptor)
{
    using OE::RenderTexture;
    using OE::RenderTextureDescriptor;
    FakeInternalCall temporary("OndrelEngine.RenderTexture::INTERNAL_CALL_GetTemporary_Internal",
        +[](RenderTextureDescriptor* desc) -> ScriptingObjectPtr {
            g_LastDescriptor = *desc;
            SawRenderingCall("GetTemporary_Internal");
            return nullptr;
        });
    // Flattens the twelve fields into one text, each followed by a space, hence the trailing space
    // in the expected strings. The order is that of the initialiser list: width, height, samples,
    // volume depth and so on.
    auto fields = [](const RenderTextureDescriptor& d) {
        std::string text;
        for (int32_t v : {d.m_Width, d.m_Height, d.m_MsaaSamples, d.m_VolumeDepth, d.m_MipCount, d.m_ColorFormat, d.m_DepthIndex, d.m_Dimension,
                 d.m_ShadowSamplingMode, d.m_VrUsage, d.m_Flags, d.m_Memoryless})
            text += std::to_string(v) + " ";
        return text;
    };
    // The depth argument is in bits and is stored as an index: 24 becomes 2, as the seventh number
    // shows.
    RenderTexture::GetTemporary(256, 256, 24);
    EXPECT_EQ(fields(g_LastDescriptor), "256 256 1 1 0 7 2 2 2 0 166 0 ");
    // 8 bits are stored as index 1, which reads back as 16 in the table further down.
    RenderTexture::GetTemporary(64, 32, 8, OE::RenderTextureFormat::ARGBHalf);
    EXPECT_EQ(fields(g_LastDescriptor), "64 32 1 1 0 2 1 2 2 0 166 0 ");
    // The sample count of 2 shows up in third place, and 0 depth bits give index 0. The flags go
    // from 166, which is 128+32+4+2, to 1186, which is 1024+128+32+2: one bit is added and the 4
    // is dropped.
    RenderTexture::GetTemporaryImpl(4, 4, 0, OE::RenderTextureFormat::Default, 1, 2, 0, 0, true);
    EXPECT_EQ(fields(g_LastDescriptor), "4 4 2 1 0 7 0 2 2 0 1186 0 ");
    EXPECT_EQ(Take().size(), 3u);

    // Validation, in order, before any native call.
    RenderTextureDescriptor good = g_LastDescriptor;
    // Each row overrides five fields of a valid descriptor. The last column holds what ThrownClass
    // returns, "none" standing for a call that threw nothing.
    const struct
    {
        int32_t width, height, volumeDepth, msaa, depthIndex;
        const char* thrown;
    } cases[] = {
        {0, 0, 0, 3, 0, "ArgumentException"},       // width first
        {4, -1, 0, 3, 0, "ArgumentException"},      // then height
        {4, 4, 0, 1, 0, "ArgumentException"},       // volume depth
        {4, 4, 1, 3, 0, "ArgumentException"},       // MSAA 3
        {4, 4, 1, 8, 3, "IndexOutOfRangeException"}, // depth index outside the table
        {4, 4, 1, 8, 2, "none"},                    // MSAA 8 and 24 bits accepted
    };
    for (const auto& c : cases)
    {
        // Starting from the valid copy each time keeps one row's bad values out of the next. The
        // copy is needed because an accepted call overwrites g_LastDescriptor.
        RenderTextureDescriptor desc = good;
        desc.m_Width = c.width;
        desc.m_Height = c.height;
        desc.m_VolumeDepth = c.volumeDepth;
        desc.m_MsaaSamples = c.msaa;
        desc.m_DepthIndex = c.depthIndex;
        EXPECT_EQ(ThrownClass([&] { RenderTexture::GetTemporary(desc); }), c.thrown) << c.width << c.height << c.volumeDepth << c.msaa;
    }
    // Six rows but one native call: the five refused descriptors were stopped on the managed side.
    EXPECT_EQ(Take(), (std::vector<std::string>{"GetTemporary_Internal"}));
    EXPECT_EQ(g_LastDescriptor.m_Flags, 1186 | 32);

    RenderTextureDescriptor desc = good;
    // The position is the depth index and the value the bits reported for it, the reverse of the
    // mapping used when a descriptor is filled.
    const int32_t bits[] = {0, 16, 24};
    for (int32_t i = 0; i < 3; ++i)
    {
        desc.m_DepthIndex = i;
        EXPECT_EQ(desc.get_depthBufferBits(), bits[i]);
    }
    // The lower end is guarded as well; the validation rows above covered index 3 at the upper
    // end.
    desc.m_DepthIndex = -1;
    EXPECT_EQ(ThrownClass([&] { desc.get_depthBufferBits(); }), "IndexOutOfRangeException");
}

TEST_F(RenderingApi, TextureMembersPassTheirDefaults)
{
    // The native pointer is recorded as a number, so a texture created without one ends in 0.
    FakeInternalCall create("OndrelEngine.Texture2D::Internal_Create",
        +[](ScriptingObjectPtr self, int32_t w, int32_t h, int32_t format, bool mipmap, bool linear, mr::IntPtr native) {
            SawRenderingCall("Internal_Create " + RenderingBoolText(self != nullptr) + " " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(format) +
                " " + RenderingBoolText(mipmap) + " " + RenderingBoolText(linear) + " " + std::to_string(native.m_Value));
        });
    FakeInternalCall apply("OndrelEngine.Texture2D::Apply",
        +[](ScriptingObjectPtr, bool mips, bool noLongerReadable) { SawRenderingCall("Apply " + RenderingBoolText(mips) + " " + RenderingBoolText(noLongerReadable)); });
    FakeInternalCall read("OndrelEngine.Texture2D::INTERNAL_CALL_ReadPixels", +[](ScriptingObjectPtr, OE::Rect* r, int32_t x, int32_t y, bool mips) {
        SawRenderingCall("ReadPixels " + RenderingFloatText(r->m_XMin) + "," + RenderingFloatText(r->m_Height) + " " + std::to_string(x) + " " + std::to_string(y) + " " + RenderingBoolText(mips));
    });
    // With nothing but a size, the texture gets format 4, a mipmap chain, no linear flag and a
    // null native pointer. The next line overrides format and mipmaps, and linear stays false.
    mr::Ref<OE::Texture2D> texture = mr::New<OE::Texture2D>(5, 7);
    mr::New<OE::Texture2D>(8, 9, OE::TextureFormat::RGB24, false);
    texture->Apply();
    // The fake records the rectangle's x and height, the first and last of its four values: (1, 2,
    // 3, 4) gives "1,4". The omitted mipmap argument becomes true.
    texture->ReadPixels(OE::Rect(1, 2, 3, 4), 5, 6);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Internal_Create true 5 7 4 true false 0", "Internal_Create true 8 9 3 false false 0",
                          "Apply true false", "ReadPixels 1,4 5 6 true"}));
}

// Serializes the tag manager through its transfer operations, so that the default layer's
// position is taken from the data.
struct StoredTagManager
{
    // Borrowed, not owned; the test deletes the managers itself.
    TagManager* manager;
    static const char* GetTypeString() { return "TagManager"; }
    // The direction is chosen at compile time from the exact transfer type: BinaryWriteTransfer
    // writes the manager, and any other type reads into it.
    template <class T>
    void Transfer(T& t)
    {
        if constexpr (std::is_same_v<T, BinaryWriteTransfer>)
            manager->TransferWrite(t);
        else
            manager->TransferRead(t);
    }
};

TEST_F(RenderingApi, SortingLayersAndRendererSortingFields)
{
    auto makeTags = [] {
        return static_cast<TagManager*>(Object::Produce(&ClassType::TagManager, &ClassType::TagManager, 0, kMemManager, kCreateObjectDefault));
    };
    // Two managers are needed because the layers are edited on one and loaded into the other.
    // Pushing entries into the list alone would bypass the read that works out where the default
    // layer is.
    TagManager* source = makeTags();
    TagManager* tags = makeTags();
    dynamic_array<SortingLayerEntry>& layers = source->GetSortingLayers();
    layers.clear();
    // The default layer, id 0, is deliberately in the middle, so that there are layers with values
    // below and above it.
    for (const auto& [name, id] : {std::pair<const char*, uint32_t>{"Back", 5}, {"Default", 0}, {"Front", 9}})
    {
        SortingLayerEntry entry;
        entry.name = name;
        entry.uniqueID = id;
        layers.push_back(entry);
    }
    StoredTagManager out{source}, in{tags};
    ReadBytes<BinaryReadTransfer>(WriteBytes(out), in);
    // The manager slot is global, so its former content is kept and put back at the end.
    GameManager* previous = GetGameManagerIfExists(kTagManagerIndex);
    SetGameManager(kTagManagerIndex, tags);

    const struct
    {
        int32_t id;
        // A layer's value is its position relative to the default layer at index 1: Back is 0 - 1
        // = -1 and Front is 2 - 1 = 1. The unknown id 77 gives 0, the default layer's value.
        int32_t value;
    } values[] = {{0, 0}, {5, -1}, {9, 1}, {77, 0}};
    for (const auto& c : values)
        EXPECT_EQ(OE::SortingLayer::GetLayerValueFromID(c.id), c.value) << c.id;

    GameObject& gameObject = harness.NewGameObject("sprite");
    auto* renderer = static_cast<::SpriteRenderer*>(Object::Produce(&ClassType::SpriteRenderer, &ClassType::SpriteRenderer, 0, kMemBaseObject,
        kCreateObjectDefault));
    renderer->Reset();
    gameObject.AddComponentInternal(renderer);
    // Set once before the layer changes below; reading -5 at the end shows that they leave the
    // order alone.
    renderer->SetSortingOrder(-5);
    mr::Ref<OE::Renderer> wrapper = ObjectModelTestSupport::Wrap<OE::Renderer>(*renderer);
    const struct
    {
        // The opposite direction, from value to id: -1 is index 0, so id 5, and 1 is index 2, so
        // id 9. Values 2 and -2 would be indexes 3 and -1, outside the list, and answer with the
        // default id 0.
        int16_t layerValue;
        int32_t id;
    } ids[] = {{-1, 5}, {0, 0}, {1, 9}, {2, 0}, {-2, 0}};
    for (const auto& c : ids)
    {
        renderer->SetSortingLayer(c.layerValue);
        EXPECT_EQ(wrapper->get_sortingLayerID(), c.id) << c.layerValue;
    }
    EXPECT_EQ(wrapper->get_sortingOrder(), -5);

    // The slot is restored before the managers are deleted, so it never points to a freed one. The
    // checks above are EXPECT and not ASSERT, so this cleanup runs even when one of them fails.
    SetGameManager(kTagManagerIndex, previous);
    DeleteObjectInternal(tags);
    DeleteObjectInternal(source);
}

// No fakes are installed here: the calls go through the engine's own natives, and the results are
// checked on the native renderer.
TEST_F(RenderingApi, RendererMaterialNativesReadAndWriteTheFirstSlot)
{
    GameObject& gameObject = harness.NewGameObject("statue");
    auto* renderer =
        static_cast<::MeshRenderer*>(Object::Produce(&ClassType::MeshRenderer, &ClassType::MeshRenderer, 0, kMemBaseObject, kCreateObjectDefault));
    renderer->Reset();
    gameObject.AddComponentInternal(renderer);
    // Starting without slots covers the empty case first: the single read gives null and the array
    // read has length 0.
    renderer->SetMaterialCount(0);
    ::Material* stone = ::Material::ProduceInitialized();
    stone->SetName("Stone");
    mr::Ref<OE::Renderer> wrapper = ObjectModelTestSupport::Wrap<OE::Renderer>(*renderer);
    mr::Ref<OE::Material> stoneWrapper = ObjectModelTestSupport::Wrap<OE::Material>(*stone);

    EXPECT_EQ(wrapper->get_sharedMaterial().ObjectStart(), nullptr) << "no slots";
    EXPECT_EQ(wrapper->get_sharedMaterials().get_Length(), 0);
    wrapper->set_material(stoneWrapper);
    ASSERT_EQ(renderer->GetMaterialCount(), 1) << "the list grows to one slot";
    // The slot stores the material's instance id, not a pointer, which is why the copy is looked
    // up through IDToPointer later.
    EXPECT_EQ(renderer->GetMaterial(0), stone->GetInstanceID());
    EXPECT_EQ(wrapper->get_sharedMaterial().ObjectStart(), stoneWrapper.ObjectStart());
    const mr::Array<mr::Ref<OE::Material>> shared = wrapper->get_sharedMaterials();
    ASSERT_EQ(shared.get_Length(), 1);
    EXPECT_EQ(mr::Ref<OE::Material>(shared[0]).ObjectStart(), stoneWrapper.ObjectStart());

    // "material" is the renderer's own copy, made once and kept in slot 0.
    const bool wasPlaying = IsWorldPlaying();
    // The playing state is switched on just for the read that makes the copy, then restored so
    // that later tests find it as it was.
    SetIsWorldPlaying(true);
    mr::Ref<OE::Material> own = wrapper->get_material();
    SetIsWorldPlaying(wasPlaying);
    ::Material* copy = renderer->GetMaterialCount() == 1 ? static_cast<::Material*>(Object::IDToPointer(renderer->GetMaterial(0))) : nullptr;
    // An ASSERT, because the following lines dereference the pointer.
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, stone);
    EXPECT_STREQ(copy->GetName(), "Stone (Instance)");
    EXPECT_EQ(own.ObjectStart(), ObjectModelTestSupport::Wrap<OE::Material>(*copy).ObjectStart());
    // The second read finds the renderer's own copy already in slot 0 and returns it instead of
    // copying the copy.
    EXPECT_EQ(wrapper->get_material().ObjectStart(), own.ObjectStart()) << "made once";

    // Assigning null stores id 0 in the slot. It does not destroy the copy, so the test still has
    // to delete both materials itself.
    wrapper->set_material(mr::Ref<OE::Material>());
    EXPECT_EQ(renderer->GetMaterial(0), 0);
    DestroyObjectHighLevel(copy, true);
    DestroyObjectHighLevel(stone, true);
}

TEST_F(RenderingApi, RendererMaterialsAndSpriteColourForward)
{
    // Static so that the fakes can reach it without a capture.
    static mr::Array<mr::Ref<OE::Material>> s_Shared;
    FakeInternalCall get("OndrelEngine.Renderer::GetMaterial", +[](ScriptingObjectPtr) -> ScriptingObjectPtr {
        SawRenderingCall("GetMaterial");
        return nullptr;
    });
    FakeInternalCall shared("OndrelEngine.Renderer::GetSharedMaterial", +[](ScriptingObjectPtr) -> ScriptingObjectPtr {
        SawRenderingCall("GetSharedMaterial");
        return nullptr;
    });
    FakeInternalCall set("OndrelEngine.Renderer::SetMaterial",
        +[](ScriptingObjectPtr, ScriptingObjectPtr material) { SawRenderingCall("SetMaterial " + RenderingBoolText(material != nullptr)); });
    FakeInternalCall array("OndrelEngine.Renderer::GetSharedMaterialArray", +[](ScriptingObjectPtr) -> ScriptingObjectPtr {
        SawRenderingCall("GetSharedMaterialArray");
        return s_Shared.ObjectStart();
    });
    // Acts as the native colour field: the setter fake stores into it and the getter fake reads it
    // back, so the value makes the full round trip through both pointers.
    static OE::Color s_Color;
    FakeInternalCall getColor("OndrelEngine.SpriteRenderer::INTERNAL_get_color", +[](ScriptingObjectPtr, OE::Color* c) { *c = s_Color; });
    FakeInternalCall setColor("OndrelEngine.SpriteRenderer::INTERNAL_set_color", +[](ScriptingObjectPtr, OE::Color* c) { s_Color = *c; });
    s_Shared = mr::Array<mr::Ref<OE::Material>>::New(2);
    // The material members are called on the derived wrapper but have to arrive at the bindings of
    // the Renderer base class, where the fakes are installed.
    mr::Ref<OE::SpriteRenderer> renderer = mr::New<OE::SpriteRenderer>();
    (void)renderer->get_material();
    (void)renderer->get_sharedMaterial();
    // Comparing addresses shows that the native array is returned as it is, without a copy.
    EXPECT_EQ(renderer->get_sharedMaterials().ObjectStart(), s_Shared.ObjectStart());
    renderer->set_material(nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"GetMaterial", "GetSharedMaterial", "GetSharedMaterialArray", "SetMaterial false"}));
    renderer->set_color(OE::Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(renderer->get_color().b, 0.3f);
    // The static would otherwise keep a reference to a managed array after the harness is gone.
    s_Shared = nullptr;
}

// The atlas manager keeps its callbacks and its registration action in statics, so they are
// cleared on both sides of a test. In TearDown this comes first, while the harness still exists.
class AtlasProtocol : public RenderingApi
{
protected:
    void SetUp() override
    {
        RenderingApi::SetUp();
        Reset();
    }
    void TearDown() override
    {
        Reset();
        RenderingApi::TearDown();
    }
    static void Reset()
    {
        using Manager = OE::U2D::SpriteAtlasManager;
        Manager::atlasRequested() = nullptr;
        Manager::onAtlasRegistered().Set(nullptr);
        // The action is kept once it has been made; clearing it lets a test observe whether a
        // request creates one.
        Manager::StaticsStorage().registerAction = nullptr;
    }
};

TEST_F(AtlasProtocol, RequestsReachEveryHandlerWithOneRegistrationAction)
{
    using Manager = OE::U2D::SpriteAtlasManager;
    using Callback = Manager::RequestAtlasCallback;
    FakeInternalCall reg("OndrelEngine.U2D.SpriteAtlasManager::Register",
        +[](ScriptingObjectPtr atlas) { SawRenderingCall(std::string("Register ") + RenderingBoolText(atlas != nullptr)); });
    // Without a handler the request reports false and does not create the registration action, as
    // the next line checks.
    EXPECT_FALSE(Manager::RequestAtlas(mr::String::FromUtf8("ui")));
    EXPECT_EQ(Manager::RegisterAction().ObjectStart(), nullptr);

    std::vector<mr::Object*> actions;
    // Builds a handler that notes its name and tag and collects the action it was given. It
    // captures the vector by reference, so it may only be invoked while this test body runs.
    auto handler = [&](const char* who) {
        return mr::New<Callback>(mr::FromLambda([&actions, who](mr::String tag, mr::Ref<Manager::AtlasAction> action) {
            SawRenderingCall(std::string(who) + " " + tag.ToUtf8());
            actions.push_back(action.ObjectStart());
        }));
    };
    // Combined delegates run in the order given, so "first" comes before "second" for each
    // request.
    Manager::atlasRequested() = mr::Combine(handler("first"), handler("second"));
    EXPECT_TRUE(Manager::RequestAtlas(mr::String::FromUtf8("ui")));
    EXPECT_TRUE(Manager::RequestAtlas(mr::String::FromUtf8("hud")));
    // Two requests times two handlers. An ASSERT, because the lines below index the vector.
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_NE(actions[0], nullptr);
    // One action object serves both handlers and both requests, so it is kept between requests and
    // not made anew.
    for (mr::Object* action : actions)
        EXPECT_EQ(action, actions[0]);
    // The action registers the atlas it is given.
    mr::Ref<OE::U2D::SpriteAtlas> atlas = mr::New<OE::U2D::SpriteAtlas>();
    Manager::RegisterAction()->Invoke(atlas);
    EXPECT_EQ(Take(), (std::vector<std::string>{"first ui", "second ui", "first hud", "second hud", "Register true"}));

    // The static initialiser leaves both callbacks null.
    Manager::onAtlasRegistered().Add(mr::New<Manager::AtlasAction>(mr::FromLambda([](mr::Ref<OE::U2D::SpriteAtlas>) {})));
    Manager::cctor();
    EXPECT_EQ(Manager::atlasRequested().ObjectStart(), nullptr);
    EXPECT_FALSE(static_cast<bool>(Manager::onAtlasRegistered()));
}

TEST_F(AtlasProtocol, RegisteredAtlasesReachTheSubscribers)
{
    using Manager = OE::U2D::SpriteAtlasManager;
    using Action = Manager::AtlasAction;
    mr::Ref<OE::U2D::SpriteAtlas> atlas = mr::New<OE::U2D::SpriteAtlas>();
    Manager::PostRegisteredAtlas(atlas); // nobody listens: nothing happens

    int seen = 0;
    mr::Ref<Action> counter = mr::New<Action>(mr::FromLambda([&seen, atlas](mr::Ref<OE::U2D::SpriteAtlas> a) {
        // The right atlas adds 1 and a wrong one 100, so a total of 2 can only mean two calls with
        // the right atlas.
        seen += a.ObjectStart() == atlas.ObjectStart() ? 1 : 100;
    }));
    Manager::onAtlasRegistered().Add(counter);
    // Adding the same delegate twice is not merged: it runs twice per post. Each Remove takes away
    // one entry, so two are needed to empty the list.
    Manager::onAtlasRegistered().Add(counter);
    Manager::PostRegisteredAtlas(atlas);
    EXPECT_EQ(seen, 2);
    Manager::onAtlasRegistered().Remove(counter);
    Manager::onAtlasRegistered().Remove(counter);
    Manager::PostRegisteredAtlas(atlas);
    EXPECT_EQ(seen, 2);
    // A delegate of another type cannot land in the field.
    auto other = mr::New<System::Action<int32_t>>(mr::FromLambda([](int32_t) {}));
    // The lambda covers both the conversion and the Add, and the check after it shows that the
    // field is still null.
    EXPECT_EQ(ThrownClass([&] { Manager::onAtlasRegistered().Add(mr::Ref<Action>::FromObject(other.ObjectStart())); }), "InvalidCastException");
    EXPECT_FALSE(static_cast<bool>(Manager::onAtlasRegistered()));
}

TEST_F(RenderingApi, ImmediateDrawingForwardsWithItsDefaults)
{
    EXPECT_EQ(OE::Graphics::MaxDrawMeshInstanceCount(), 1023);
    FakeInternalCall texCoord("OndrelEngine.GL::TexCoord3", +[](float x, float y, float z) { SawRenderingCall("TexCoord3 " + RenderingFloatText(x) + "," + RenderingFloatText(y) + "," + RenderingFloatText(z)); });
    FakeInternalCall color("OndrelEngine.GL::ImmediateColor",
        +[](float r, float g, float b, float a) { SawRenderingCall("ImmediateColor " + RenderingFloatText(r) + "," + RenderingFloatText(g) + "," + RenderingFloatText(b) + "," + RenderingFloatText(a)); });
    // The first recorded flag combines three conditions: a source, no destination and a material.
    // The rest is the pass, the render-target flag, the scale and the offset.
    FakeInternalCall blit("OndrelEngine.Graphics::INTERNAL_CALL_Internal_BlitMaterial",
        +[](ScriptingObjectPtr s, ScriptingObjectPtr d, ScriptingObjectPtr m, int32_t pass, bool setRT, OE::Vector2* scale, OE::Vector2* offset) {
            SawRenderingCall("BlitMaterial " + RenderingBoolText(s != nullptr && d == nullptr && m != nullptr) + " " + std::to_string(pass) + " " + RenderingBoolText(setRT) + " " + RenderingFloatText(scale->x) +
                "," + RenderingFloatText(scale->y) + " " + RenderingFloatText(offset->x) + "," + RenderingFloatText(offset->y));
        });
    // Filled in just before the call, so the fake can confirm that it received the very array the
    // caller passed.
    static ScriptingObjectPtr s_Offsets;
    FakeInternalCall multiTap("OndrelEngine.Graphics::Internal_BlitMultiTap",
        +[](ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr offsets) { SawRenderingCall(std::string("MultiTap ") + RenderingBoolText(offsets == s_Offsets)); });
    // The two-component form is forwarded to the three-component native with z as 0.
    OE::GL::TexCoord2(0.25f, 0.5f);
    OE::GL::Color(OE::Color(0.1f, 0.2f, 0.3f, 0.4f));
    mr::Ref<OE::Texture> source = mr::New<OE::Texture>();
    // Allocated without running a constructor, because no fake for material creation is installed
    // here and a non-null reference is enough.
    mr::Ref<OE::Material> material = mr::Ref<OE::Material>(mr::AllocateInstance<OE::Material>());
    // Without a pass argument, -1 is sent. In both calls the scale is 1,1 and the offset 0,0, so
    // the image is neither scaled nor shifted.
    OE::Graphics::Blit(source, nullptr, material);
    OE::Graphics::Blit(source, nullptr, material, 2);
    mr::Array<OE::Vector2> offsets = mr::Array<OE::Vector2>::New(2);
    s_Offsets = offsets.ObjectStart();
    OE::Graphics::BlitMultiTap(source, nullptr, material, offsets);
    EXPECT_EQ(Take(), (std::vector<std::string>{"TexCoord3 0.25,0.5,0", "ImmediateColor 0.1,0.2,0.3,0.4", "BlitMaterial true -1 true 1,1 0,0",
                          "BlitMaterial true 2 true 1,1 0,0", "MultiTap true"}));
}

// Begin has no fake here, so the managed call runs the engine's own native. ThrownMessage gives
// the exception class and its message joined by a colon.
TEST_F(RenderingApi, GLBeginThroughTheEngineNativeRefusesAModeOutsideTheFive)
{
    // Mode 3 is no primitive of Begin: the native raises before anything reaches a device.
    EXPECT_EQ(ThrownMessage([] { OE::GL::Begin(3); }), "ArgumentException: Invalid mode for GL.Begin: 3");
    EXPECT_EQ(ThrownMessage([] { OE::GL::Begin(0); }), "ArgumentException: Invalid mode for GL.Begin: 0");
}

TEST_F(RenderingApi, GuiStateObjectsAreKeptPerControlAndExactType)
{
    using OE::GUIStateObjects;
    using IntList = System::Collections::Generic::List<int32_t>;
    mr::Ref<System::Type> objectType = mr::TypeOf<mr::Object>();
    mr::Ref<System::Type> listType = mr::TypeOf<IntList>();
    mr::Ref<mr::Object> first = GUIStateObjects::GetStateObject(objectType, 7);
    ASSERT_NE(first.ObjectStart(), nullptr);
    EXPECT_EQ(GUIStateObjects::GetStateObject(objectType, 7).ObjectStart(), first.ObjectStart());
    // The object belongs to the control id as well as the type, so control 8 gets its own.
    EXPECT_NE(GUIStateObjects::GetStateObject(objectType, 8).ObjectStart(), first.ObjectStart());
    // Another type under the same control replaces the object, even a derived one's base.
    mr::Ref<mr::Object> list = GUIStateObjects::GetStateObject(listType, 7);
    EXPECT_TRUE(mr::Is<IntList>(list));
    // A list is also an object, so a mere assignability test would hand back the list here. The
    // type has to match exactly, and since the first object was replaced and not kept aside, a
    // third one is made.
    mr::Ref<mr::Object> again = GUIStateObjects::GetStateObject(objectType, 7);
    EXPECT_NE(again.ObjectStart(), first.ObjectStart());
    EXPECT_NE(again.ObjectStart(), list.ObjectStart());
    // A type without a default constructor: the class library's exception.
    EXPECT_EQ(ThrownClass([] { GUIStateObjects::GetStateObject(mr::TypeOf<OE::SortingLayer>(), 9); }), "MissingMethodException");
}

TEST_F(RenderingApi, RenderSettingsPassValuesThroughTheirReferences)
{
    // Index 0 is the sky, 1 the equator and 2 the ground, the same order as the table of accessors
    // below, so row i can be checked against s_Colors[i].
    static OE::Color s_Colors[3];
    static int32_t s_Mode;
    static float s_Intensity;
    FakeInternalCall getSky("OndrelEngine.RenderSettings::get_ambientSkyColor_Injected", +[](OE::Color* c) { *c = s_Colors[0]; });
    FakeInternalCall setSky("OndrelEngine.RenderSettings::set_ambientSkyColor_Injected", +[](OE::Color* c) { s_Colors[0] = *c; });
    FakeInternalCall getEquator("OndrelEngine.RenderSettings::get_ambientEquatorColor_Injected", +[](OE::Color* c) { *c = s_Colors[1]; });
    FakeInternalCall setEquator("OndrelEngine.RenderSettings::set_ambientEquatorColor_Injected", +[](OE::Color* c) { s_Colors[1] = *c; });
    FakeInternalCall getGround("OndrelEngine.RenderSettings::get_ambientGroundColor_Injected", +[](OE::Color* c) { *c = s_Colors[2]; });
    FakeInternalCall setGround("OndrelEngine.RenderSettings::set_ambientGroundColor_Injected", +[](OE::Color* c) { s_Colors[2] = *c; });
    FakeInternalCall getMode("OndrelEngine.RenderSettings::get_ambientMode", +[] { return s_Mode; });
    FakeInternalCall setMode("OndrelEngine.RenderSettings::set_ambientMode", +[](int32_t m) { s_Mode = m; });
    FakeInternalCall getIntensity("OndrelEngine.RenderSettings::get_ambientIntensity", +[] { return s_Intensity; });
    FakeInternalCall setIntensity("OndrelEngine.RenderSettings::set_ambientIntensity", +[](float v) { s_Intensity = v; });
    using OE::RenderSettings;
    // Function pointers let one loop run the same round trip over the three colour properties.
    const struct
    {
        void (*set)(OE::Color);
        OE::Color (*get)();
    } colours[] = {
        {&RenderSettings::set_ambientSkyColor, &RenderSettings::get_ambientSkyColor},
        {&RenderSettings::set_ambientEquatorColor, &RenderSettings::get_ambientEquatorColor},
        {&RenderSettings::set_ambientGroundColor, &RenderSettings::get_ambientGroundColor},
    };
    for (int i = 0; i < 3; ++i)
    {
        // The red value is 0, 0.2 or 0.4 depending on the row, so an accessor wired to the wrong
        // colour is noticed. 1.5 and -0.25 lie outside 0 to 1 and must come back unclamped.
        const OE::Color written(0.2f * static_cast<float>(i), 1.5f, -0.25f, 0.5f);
        colours[i].set(written);
        EXPECT_EQ(s_Colors[i].r, written.r);
        const OE::Color read = colours[i].get();
        EXPECT_EQ(read.g, 1.5f);
        EXPECT_EQ(read.b, -0.25f);
    }
    // The enumeration crosses to the native side as an integer, 4 for Custom, and is converted
    // back on reading.
    RenderSettings::set_ambientMode(OE::Rendering::AmbientMode::Custom);
    EXPECT_EQ(s_Mode, 4);
    EXPECT_EQ(RenderSettings::get_ambientMode(), OE::Rendering::AmbientMode::Custom);
    RenderSettings::set_ambientIntensity(1.25f);
    // Exact comparison is fine because the value is only stored and returned, with no arithmetic
    // on the way.
    EXPECT_EQ(RenderSettings::get_ambientIntensity(), 1.25f);
}
} // namespace
