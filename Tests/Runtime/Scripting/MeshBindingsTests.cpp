// The mesh natives behind the managed Mesh, on engine meshes: a mesh built from script reads back
// what was written, and every bad argument a script can pass (short and long arrays, arrays of
// another element type, counts past the array, bad submeshes and indices, NaN colours, an
// unreadable or destroyed mesh) is the engine's logged error or the managed exception, and leaves
// the mesh as it was.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Managed/OndrelEngine/CoreModule/Mesh.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace MeshBindingsTestsDetail
{
namespace OE = OndrelEngine;
using MeshChannel = OE::Mesh::InternalShaderChannel;
using MeshFormat = OE::Mesh::InternalVertexChannelType;
// Stands for the engine's managed generic list, the type the script-facing setters of the managed
// Mesh are given in these tests.
template <class T>
using ManagedList = System::Collections::Generic::List<T>;

// Builds the managed list a script would pass. An empty vector gives an empty list, which the
// channel setters treat as a request to remove the channel.
template <class T>
mr::Ref<ManagedList<T>> ListOf(const std::vector<T>& values)
{
    // The capacity is four more than the count, so the list's backing array is longer than its
    // contents: 4 vertices sit in room for 8. A setter that took the array's length for the
    // element count would fail the size checks in these tests.
    auto list = mr::New<ManagedList<T>>(static_cast<int32_t>(values.size() + 4));
    for (const T& v : values)
        list->Add(v);
    return list;
}

// The corners span a different range on each axis, so bounds with two axes mixed up cannot pass.
// Only the last corner leaves the z = 0 plane, which makes it the one to check for a lost or
// shifted element.
std::vector<OE::Vector3> Quad()
{
    return {OE::Vector3(0, 0, 0), OE::Vector3(2, 0, 0), OE::Vector3(2, 1, 0), OE::Vector3(0, 1, -3)};
}

::Mesh& NativeMesh(const mr::Ref<OE::Mesh>& mesh)
{
    // The native pointer is dereferenced unchecked, so this may be called only while the native
    // mesh exists. The reference it returns ends with that mesh, not with the managed wrapper.
    return *static_cast<::Mesh*>(Scripting::GetNativePtrFromWrapper(mesh.ObjectStart()));
}

// A quad of four vertices with normals, two triangles and its bounds, made through the script API.
mr::Ref<OE::Mesh> MakeQuad()
{
    // Each caller gets a mesh of its own and has to destroy the native side itself through
    // DestroyObjectHighLevel.
    mr::Ref<OE::Mesh> mesh = mr::New<OE::Mesh>();
    // The channel errors quote the mesh's name, and the expected texts below contain 'Rock', so
    // changing the name breaks those checks.
    NativeMesh(mesh).SetName("Rock");
    // Vertices have to come first: the normals must match the vertex count, and the triangle
    // indices must lie below it.
    mesh->SetVertices(ListOf(Quad()));
    mesh->SetNormals(ListOf(std::vector<OE::Vector3>(4, OE::Vector3(0, 0, -1))));
    // The triangles share the edge 0-2 and between them use all four vertices. That is why the
    // later attempt to shrink the mesh to 3 vertices has to be refused: index 3 is still in use.
    mesh->SetTriangles(ListOf(std::vector<int32_t>{0, 1, 2, 0, 2, 3}), 0);
    mesh->RecalculateBounds();
    return mesh;
}

// The class of the managed exception `run` throws, or "none".
template <class F>
std::string ThrownClassOf(F run)
{
    // Only managed exceptions are caught here. Any other C++ exception leaves this function and
    // fails the test under its own message.
    try
    {
        run();
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        return e.Object()->GetClass()->m_Name;
    }
    // A call that does not throw gives a word that is no exception's class name, so a comparison
    // with the expected class fails and prints it.
    return "none";
}

// The managed exception's message as UTF-8.
std::string MessageOf(const mr::MirrakExceptionWrapper& e)
{
    // The managed message can be a null string. It is returned as "", so callers cannot tell a
    // null message from an empty one.
    mr::String message = e.Get()->get_Message();
    return message.get() == nullptr ? std::string() : Scripting::StringToCoreString(message.get()).c_str();
}

// Copies a managed array into a vector, so that EXPECT_EQ can compare it with a literal list and
// print both sides when they differ.
std::vector<int32_t> Values(mr::Array<int32_t> array)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < array.get_Length(); ++i)
        out.push_back(array[i]);
    return out;
}
} // namespace MeshBindingsTestsDetail

TEST(MeshBindings, AMeshBuiltFromScriptReadsBackWhatWasWritten)
{
    using namespace MeshBindingsTestsDetail;
    // Declared before any managed reference, so it is built first and destroyed last, after the
    // references held by this function are gone.
    ScriptHarness::Harness harness;
    mr::Ref<OE::Mesh> mesh = MakeQuad();
    ::Mesh& native = NativeMesh(mesh);
    EXPECT_TRUE(mesh->get_canAccess());
    // No submesh count was set anywhere: SetTriangles for submesh 0 was accepted on a new mesh,
    // which reports one submesh.
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_EQ(native.GetVertexCount(), 4u);
    mr::Array<OE::Vector3> vertices = mesh->get_vertices();
    ASSERT_EQ(vertices.get_Length(), 4);
    EXPECT_EQ(vertices[3].z, -3.0f);
    EXPECT_EQ(mesh->get_normals()[2].z, -1.0f);
    EXPECT_EQ(Values(mesh->GetTriangles(0)), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    // The extent is half the size. On z the corners run from -3 to 0, which gives centre -1.5 and
    // extent 1.5; on x they run from 0 to 2, which gives 1 and 1.
    const AABB& bounds = native.GetLocalAABB();
    EXPECT_EQ(bounds.m_Center, Vector3f(1, 0.5f, -1.5f));
    EXPECT_EQ(bounds.m_Extent, Vector3f(1, 0.5f, 1.5f));

    // Texture coordinates of 2, 3 and 4 floats, 32-bit colours, tangents; colours as floats.
    mesh->SetUVs(1, ListOf(std::vector<OE::Vector2>{OE::Vector2(0, 0), OE::Vector2(1, 0), OE::Vector2(1, 1), OE::Vector2(0.25f, 1)}));
    // The index given to SetUVs counts from 0 while the property names count from 1, so set 1 is
    // read back through uv2.
    EXPECT_EQ(mesh->get_uv2()[3].x, 0.25f);
    EXPECT_EQ(mesh->get_uv().get_Length(), 0) << "an absent set reads empty";
    // The elements of a new managed array start at zero, so element 2 is the only one with
    // something to find when it is read back.
    mr::Array<OE::Vector4> uv3 = mr::Array<OE::Vector4>::New(4);
    uv3[2] = OE::Vector4(1, 2, 3, 4);
    // The native is called directly with the component count (4) and the element count (4) as
    // separate arguments. TexCoord2 is the third set, the one behind get_uv3.
    mesh->SetArrayForChannelImpl(MeshChannel::TexCoord2, MeshFormat::Float, 4, uv3, 4);
    EXPECT_EQ(native.GetVertexData().GetChannel(kShaderChannelTexCoord2).dimension, 4);
    // The native returns an untyped array whose element type follows from the format and component
    // count asked for, so the cast must match them: four floats make a Vector4.
    EXPECT_EQ(mr::Cast<mr::Array<OE::Vector4>>(mesh->GetAllocArrayFromChannelImpl(MeshChannel::TexCoord2, MeshFormat::Float, 4))[2].w, 4.0f);
    mesh->SetColors(ListOf(std::vector<OE::Color32>(4, OE::Color32(10, 20, 30, 255))));
    EXPECT_EQ(mesh->get_colors32()[1].g, 20);
    // The colours were written as bytes and are now asked for as floats, so each byte comes back
    // divided by 255: blue 30 reads as about 0.1176. The comparison allows for rounding.
    mr::Array<OE::Color> floats = mr::Cast<mr::Array<OE::Color>>(mesh->GetAllocArrayFromChannelImpl(MeshChannel::Color, MeshFormat::Float, 4));
    ASSERT_EQ(floats.get_Length(), 4);
    EXPECT_NEAR(floats[0].b, 30.0f / 255.0f, 1e-6f);
    mesh->SetTangents(ListOf(std::vector<OE::Vector4>(4, OE::Vector4(1, 0, 0, -1))));
    EXPECT_EQ(mesh->get_tangents()[0].w, -1.0f);

    // An empty list removes a channel; Clear keeps the layout and drops the geometry.
    mesh->SetNormals(ListOf(std::vector<OE::Vector3>{}));
    EXPECT_FALSE(mesh->HasChannel(MeshChannel::Normal));
    // A channel outside the enum's range is answered with false, and the check that follows shows
    // that it logs nothing either.
    EXPECT_FALSE(mesh->HasChannel(static_cast<MeshChannel>(-1)));
    // The streamed message is evaluated only when the expectation fails, so entry 0 is not touched
    // while the log is empty.
    EXPECT_TRUE(harness.Log().Entries().empty()) << harness.Log().Entries()[0].message;
    mesh->Clear();
    EXPECT_EQ(native.GetVertexCount(), 0u);
    EXPECT_EQ(mesh->get_vertices().get_Length(), 0);
    DestroyObjectHighLevel(&native, true);
}

// Indices are stored in the mesh's index format: past 65,535 a 16-bit mesh keeps their low 16
// bits (the script chooses 32-bit indices through the index format).
TEST(MeshBindings, LargeIndicesKeepTheIndexFormat)
{
    using namespace MeshBindingsTestsDetail;
    ScriptHarness::Harness harness;
    mr::Ref<OE::Mesh> mesh = mr::New<OE::Mesh>();
    // With 70,000 vertices the index 69,999 is in range, so the bounds check accepts it and only
    // the width of the stored index can change it.
    std::vector<OE::Vector3> many(70000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = OE::Vector3(static_cast<float>(i), 0, 0);
    mesh->SetVertices(ListOf(many));
    mesh->SetTriangles(ListOf(std::vector<int32_t>{0, 1, 69999}), 0);
    EXPECT_EQ(NativeMesh(mesh).GetIndexFormat(), kMeshIndexFormat16);
    // The low 16 bits of 69,999 are 69,999 - 65,536 = 4,463. The call succeeds and the triangle
    // then refers to vertex 4,463.
    EXPECT_EQ(Values(mesh->GetTriangles(0)), (std::vector<int32_t>{0, 1, 69999 & 0xFFFF}));
    NativeMesh(mesh).SetIndexFormat(kMeshIndexFormat32);
    // The triangles are written again after the format change because the 16-bit copy has already
    // lost the high bits; widening it could not bring 69,999 back.
    mesh->SetTriangles(ListOf(std::vector<int32_t>{0, 1, 69999}), 0);
    EXPECT_EQ(Values(mesh->GetTriangles(0)), (std::vector<int32_t>{0, 1, 69999}));
    // RecalculateBounds is not called in this test, so the bounds come from the setters
    // themselves. The x values run from 0 to 69,999, a half size of 34,999.5, which a float holds
    // exactly.
    EXPECT_EQ(NativeMesh(mesh).GetLocalAABB().m_Extent.x, 69999.0f / 2.0f);
    DestroyObjectHighLevel(&NativeMesh(mesh), true);
}

// All rows run in turn on one mesh, which is possible only because each must leave the quad
// untouched. The unreadable and destroyed states come last, since they change what every later
// call would do.
TEST(MeshBindings, BadArgumentsAreLoggedOrRaisedAndChangeNothing)
{
    using namespace MeshBindingsTestsDetail;
    ScriptHarness::Harness harness;
    mr::Ref<OE::Mesh> mesh = MakeQuad();
    ::Mesh& native = NativeMesh(mesh);
    // The common end of the size errors. Each row puts its channel's name in front, so an error
    // reported for the wrong channel does not match.
    const std::string tooShort = "is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";
    // Each array is wrong in one way for the normals channel. This one has the right count, 4, but
    // elements of 8 bytes instead of 12; the next has the right element size but only 2 elements.
    // The index array holds three zeros, which are valid indices, so a refusal must come from
    // another argument.
    mr::Array<OE::Vector2> twoFloats = mr::Array<OE::Vector2>::New(4);
    mr::Array<OE::Vector3> threeFloats = mr::Array<OE::Vector3>::New(2);
    mr::Array<int32_t> indices = mr::Array<int32_t>::New(3);
    mr::Array<OE::Color> nanColors = mr::Array<OE::Color>::New(4);
    // Each component tests a different conversion: NaN, above 1, below 0, and a value halfway
    // between two bytes.
    for (int32_t i = 0; i < 4; ++i)
        nanColors[i] = OE::Color(std::numeric_limits<float>::quiet_NaN(), 2.0f, -1.0f, 0.5f);
    // Rows named "native" call the natives directly and so reach their own checks; the script
    // methods can refuse earlier with another text, as with submesh 1 and submesh 7. In the base
    // vertex row, indices 0, 1, 2 plus 2 become 2, 3, 4, and 4 is past the last vertex, 3.
    const struct
    {
        const char* what;
        // The lambdas capture the mesh and the arrays by reference, so those must outlive the
        // table. A lambda may also hold an expectation on the call's own return value.
        std::function<void()> call;
        std::string logged; // the error the call logs ("" for none)
    } rows[] = {
        {"normals one short", [&] { mesh->SetNormals(ListOf(std::vector<OE::Vector3>(3))); }, "Mesh.normals " + tooShort},
        {"normals one long", [&] { mesh->SetNormals(ListOf(std::vector<OE::Vector3>(5))); }, "Mesh.normals " + tooShort},
        {"colours one short", [&] { mesh->SetColors(ListOf(std::vector<OE::Color32>(3))); }, "Mesh.colors " + tooShort},
        {"uv one long", [&] { mesh->SetUVs(0, ListOf(std::vector<OE::Vector2>(5))); }, "Mesh.uv " + tooShort},
        {"tangents one short", [&] { mesh->SetTangents(ListOf(std::vector<OE::Vector4>(3))); }, "Mesh.tangents " + tooShort},
        {"vertices under the triangles", [&] { mesh->SetVertices(ListOf(std::vector<OE::Vector3>(3))); },
            "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array."},
        {"four triangle indices", [&] { mesh->SetTriangles(ListOf(std::vector<int32_t>{0, 1, 2, 3}), 0); },
            "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."},
        {"an index at the vertex count", [&] { mesh->SetTriangles(ListOf(std::vector<int32_t>{0, 1, 4}), 0); },
            "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"},
        {"a negative index", [&] { mesh->SetTriangles(ListOf(std::vector<int32_t>{0, -1, 2}), 0); },
            "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"},
        {"a base vertex past the vertices", [&] { mesh->SetTriangles(ListOf(std::vector<int32_t>{0, 1, 2}), 0, true, 2); },
            "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"},
        {"a submesh past the list", [&] { mesh->SetTriangles(ListOf(std::vector<int32_t>{0, 1, 2}), 1); },
            "Failed accessing triangles. Submesh index is out of bounds."},
        {"reading a negative submesh", [&] { EXPECT_EQ(mesh->GetTriangles(-1).get_Length(), 0); }, "Failed accessing indices. Submesh index is out of bounds."},
        {"native read of submesh 7", [&] { EXPECT_EQ(mesh->GetIndicesImpl(7, true).get_Length(), 0); },
            "Failed getting indices. Submesh index is out of bounds."},
        {"native write of submesh 7", [&] { EXPECT_FALSE(mesh->SetIndicesImpl(7, OE::MeshTopology::Triangles, indices, 3, true, 0)); },
            "Failed setting triangles. Submesh index is out of bounds."},
        {"native write without indices", [&] { EXPECT_FALSE(mesh->SetIndicesImpl(0, OE::MeshTopology::Triangles, nullptr, 3, true, 0)); },
            "failed setting triangles. triangles is NULL"},
        {"native write past the array", [&] { EXPECT_FALSE(mesh->SetIndicesImpl(0, OE::MeshTopology::Triangles, indices, 6, true, 0)); },
            "Mesh.triangles: the element count 6 is larger than the supplied array (3)."},
        {"native write of vectors as indices", [&] { EXPECT_FALSE(mesh->SetIndicesImpl(0, OE::MeshTopology::Triangles, threeFloats, 2, true, 0)); },
            "Mesh.triangles: the supplied array's elements are 12 bytes, the channel's are 4."},
        {"native write of a negative count", [&] { mesh->SetArrayForChannelImpl(MeshChannel::Normal, MeshFormat::Float, 3, threeFloats, -2); },
            "Mesh.normals: the element count -2 is negative."},
        {"native write of pairs as normals", [&] { mesh->SetArrayForChannelImpl(MeshChannel::Normal, MeshFormat::Float, 3, twoFloats, 4); },
            "Mesh.normals: the supplied array's elements are 8 bytes, the channel's are 12."},
        {"native write past the vertex array", [&] { mesh->SetArrayForChannelImpl(MeshChannel::Vertex, MeshFormat::Float, 3, threeFloats, 4); },
            "Mesh.vertices " + tooShort},
        {"native write of normals past the array", [&] { mesh->SetArrayForChannelImpl(MeshChannel::Normal, MeshFormat::Float, 3, threeFloats, 4); },
            "Mesh.normals " + tooShort},
        {"native write of uv2 past the array", [&] { mesh->SetArrayForChannelImpl(MeshChannel::TexCoord1, MeshFormat::Float, 2, twoFloats, 5); },
            "Mesh.uv2 " + tooShort},
        {"native write of channel 9", [&] { mesh->SetArrayForChannelImpl(static_cast<MeshChannel>(9), MeshFormat::Float, 3, threeFloats, 2); }, ""},
        {"native write of 5-float uvs", [&] { mesh->SetArrayForChannelImpl(MeshChannel::TexCoord0, MeshFormat::Float, 5, twoFloats, 4); }, ""},
        {"native read of 5-float uvs", [&] { EXPECT_EQ(mesh->GetAllocArrayFromChannelImpl(MeshChannel::TexCoord0, MeshFormat::Float, 5).ObjectStart(), nullptr); }, ""},
        {"native read of channel -3", [&] { EXPECT_EQ(mesh->GetAllocArrayFromChannelImpl(static_cast<MeshChannel>(-3), MeshFormat::Float, 3).ObjectStart(), nullptr); }, ""},
        {"the channel error of channel 12", [&] { mesh->PrintErrorCantAccessChannel(static_cast<MeshChannel>(12)); },
            "Not allowed to access an unknown channel on mesh 'Rock'"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // The log is emptied before each call so that the count below covers this row alone.
        harness.Log().Clear();
        row.call();
        // Copied before the mesh is read back, so nothing logged by the reads below can enter the
        // count.
        const auto entries = harness.Log().Entries();
        if (row.logged.empty())
        {
            // Rows without a text cover unknown channels and component counts: a write is ignored
            // and a read gives a null array, both silently.
            EXPECT_TRUE(entries.empty()) << entries[0].message;
        }
        else
        {
            // Fatal, because the next line reads entry 0. The text is then searched for within the
            // message, so anything logged around it is accepted.
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_NE(entries[0].message.find(row.logged), std::string::npos) << entries[0].message;
        }
        // From here to the end of the loop the whole quad is checked again, so a partial write
        // shows up in the row that made it and not in a later one.
        EXPECT_EQ(native.GetVertexCount(), 4u);
        EXPECT_EQ(mesh->get_vertices()[1].x, 2.0f);
        EXPECT_EQ(mesh->get_normals().get_Length(), 4);
        EXPECT_EQ(mesh->get_normals()[0].z, -1.0f);
        EXPECT_EQ(Values(mesh->GetTriangles(0)), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    }

    // NaN and out-of-range float colours are stored as the nearest 32-bit colour, NaN as 0.
    harness.Log().Clear();
    mesh->SetArrayForChannelImpl(MeshChannel::Color, MeshFormat::Float, 4, nanColors, 4);
    mr::Array<OE::Color32> stored = mesh->get_colors32();
    ASSERT_EQ(stored.get_Length(), 4);
    EXPECT_EQ(stored[3].r, 0);
    EXPECT_EQ(stored[3].g, 255);
    EXPECT_EQ(stored[3].b, 0);
    // 0.5 * 255 is 127.5, which rounds up to 128; cutting off the fraction would give 127.
    EXPECT_EQ(stored[3].a, 128);

    // An unreadable mesh: the channel error naming the channel and the mesh, an empty array.
    native.SetIsReadable(false);
    harness.Log().Clear();
    // This mesh has no third set of texture coordinates, yet the read logs an error. On a readable
    // mesh an absent set reads empty without one, so the access check comes before the question
    // whether the channel exists.
    EXPECT_EQ(mesh->get_uv3().get_Length(), 0);
    EXPECT_EQ(harness.Log().Count("Not allowed to access uv3 on mesh 'Rock' (isReadable is false; Read/Write must be enabled in import settings)"), 1u);
    // Made readable again so that the exceptions below can come only from the mesh being
    // destroyed.
    native.SetIsReadable(true);

    // A destroyed mesh raises NullReferenceException from every native.
    DestroyObjectHighLevel(&native, true);
    // The managed wrapper outlives the native mesh and is what the calls below go through. The
    // reference `native` is dangling from here on and must not be used.
    EXPECT_EQ(ThrownClassOf([&] { mesh->get_canAccess(); }), "NullReferenceException");
    // Written out instead of using ThrownClassOf because the message is checked as well as the
    // class.
    try
    {
        mesh->get_vertices();
        // Reached only when the call returns normally. It records a failure without ending the
        // test, so the remaining natives are still tried.
        ADD_FAILURE() << "no exception";
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        EXPECT_EQ(e.Object()->GetClass()->m_Name, std::string("NullReferenceException"));
        EXPECT_EQ(MessageOf(e), "");
    }
    EXPECT_EQ(ThrownClassOf([&] { mesh->get_subMeshCount(); }), "NullReferenceException");
    EXPECT_EQ(ThrownClassOf([&] { mesh->ClearImpl(true); }), "NullReferenceException");
    EXPECT_EQ(ThrownClassOf([&] { mesh->RecalculateBoundsImpl(); }), "NullReferenceException");
    EXPECT_EQ(ThrownClassOf([&] { mesh->HasChannel(MeshChannel::Vertex); }), "NullReferenceException");
    EXPECT_EQ(ThrownClassOf([&] { mesh->GetIndicesImpl(0, false); }), "NullReferenceException");
    // The arguments here and in the next call would be acceptable on a live mesh, so the destroyed
    // mesh is the only reason to throw.
    EXPECT_EQ(ThrownClassOf([&] { mesh->SetIndicesImpl(0, OE::MeshTopology::Triangles, indices, 3, true, 0); }), "NullReferenceException");
    EXPECT_EQ(ThrownClassOf([&] { mesh->SetArrayForChannelImpl(MeshChannel::Normal, MeshFormat::Float, 3, threeFloats, 2); }), "NullReferenceException");
    EXPECT_EQ(ThrownClassOf([&] { mesh->GetAllocArrayFromChannelImpl(MeshChannel::Vertex, MeshFormat::Float, 3); }), "NullReferenceException");
    EXPECT_EQ(ThrownClassOf([&] { mesh->PrintErrorCantAccessChannel(MeshChannel::Vertex); }), "NullReferenceException");
    // This case has no destroyed mesh: the wrapper passed in is itself null, and the result is the
    // same exception class.
    EXPECT_EQ(ThrownClassOf([&] { OE::Mesh::Internal_Create(mr::Ref<OE::Mesh>()); }), "NullReferenceException");
}
