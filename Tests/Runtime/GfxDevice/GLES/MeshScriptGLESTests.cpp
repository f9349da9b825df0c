// A mesh built by a script end to end: the script sets positions and texture coordinates, fills
// two submeshes with SetTriangles, reads the arrays back and recalculates the bounds; the mesh
// is then drawn now (every submesh) on Mesa and the frame matches its golden picture.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Managed/OndrelEngine/CoreModule/Mesh.h"
#include "Runtime/BaseClasses/DestroyObjects.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/GfxDevice/GLES/RendererGLESFixture.h"
#include "Tests/Support/GoldenImage.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/SourceDirectory.h"

namespace MeshScriptGLESTestsDetail
{
using namespace RendererGLESTesting;
namespace OE = OndrelEngine;
template <class T>
using ManagedList = System::Collections::Generic::List<T>;

template <class T>
mr::Ref<ManagedList<T>> ListOf(const std::vector<T>& values)
{
    auto list = mr::New<ManagedList<T>>(static_cast<int32_t>(values.size()));
    for (const T& v : values)
        list->Add(v);
    return list;
}

template <class T>
std::vector<T> Values(mr::Array<T> array)
{
    std::vector<T> out;
    for (int32_t i = 0; i < array.get_Length(); ++i)
        out.push_back(array[i]);
    return out;
}

class MeshScriptGLESMesa : public RendererGLESMesa
{
protected:
    void StartRenderers() override {}
    void StopRenderers() override {}
};

TEST_F(MeshScriptGLESMesa, AScriptBuiltMeshOfTwoSubmeshesDrawsItsGoldenPicture)
{
    // The harness makes its own object world: first, so that the device's objects live in it.
    auto harness = std::make_unique<ScriptHarness::Harness>();
    ONDREL_EXPECT_GL_CONTEXT(Start());

    // Two quads: the left one over the whole texture, the right one on its white texel.
    const std::vector<OE::Vector3> positions = {OE::Vector3(-0.8f, -0.6f, 0), OE::Vector3(-0.1f, -0.6f, 0), OE::Vector3(-0.1f, 0.6f, 0),
        OE::Vector3(-0.8f, 0.6f, 0), OE::Vector3(0.1f, -0.3f, 0), OE::Vector3(0.7f, -0.3f, 0), OE::Vector3(0.7f, 0.3f, 0),
        OE::Vector3(0.1f, 0.3f, 0)};
    const std::vector<OE::Vector2> uvs = {OE::Vector2(0, 0), OE::Vector2(1, 0), OE::Vector2(1, 1), OE::Vector2(0, 1), OE::Vector2(0.75f, 0.75f),
        OE::Vector2(0.75f, 0.75f), OE::Vector2(0.75f, 0.75f), OE::Vector2(0.75f, 0.75f)};
    const std::vector<int32_t> left = {0, 1, 2, 0, 2, 3};
    const std::vector<int32_t> right = {4, 5, 6, 4, 6, 7};
    mr::Ref<OE::Mesh> script = mr::New<OE::Mesh>();
    Mesh& mesh = *static_cast<Mesh*>(Scripting::GetNativePtrFromWrapper(script.ObjectStart()));
    script->SetVertices(ListOf(positions));
    script->SetUVs(0, ListOf(uvs));
    mesh.SetSubMeshCount(2, false); // the script API has no submesh-count setter
    script->SetTriangles(ListOf(left), 0);
    script->SetTriangles(ListOf(right), 1);
    script->RecalculateBounds();

    ASSERT_EQ(script->get_subMeshCount(), 2);
    const std::vector<OE::Vector3> readPositions = Values(script->get_vertices());
    ASSERT_EQ(readPositions.size(), positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_TRUE(readPositions[i].x == positions[i].x && readPositions[i].y == positions[i].y && readPositions[i].z == positions[i].z) << i;
    const std::vector<OE::Vector2> readUvs = Values(script->get_uv());
    ASSERT_EQ(readUvs.size(), uvs.size());
    EXPECT_EQ(readUvs[2].x, 1.0f);
    EXPECT_EQ(readUvs[7].y, 0.75f);
    EXPECT_EQ(Values(script->GetTriangles(0)), left);
    EXPECT_EQ(Values(script->GetTriangles(1)), right);
    const auto expectNear = [](const Vector3f& actual, const Vector3f& expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-6f);
        EXPECT_NEAR(actual.y, expected.y, 1e-6f);
        EXPECT_NEAR(actual.z, expected.z, 1e-6f);
    };
    expectNear(mesh.GetLocalAABB().m_Center, Vector3f(-0.05f, 0, 0));
    expectNear(mesh.GetLocalAABB().m_Extent, Vector3f(0.75f, 0.6f, 0));
    expectNear(mesh.GetSubMesh(0).localAABB.m_Center, Vector3f(-0.45f, 0, 0));
    expectNear(mesh.GetSubMesh(1).localAABB.m_Extent, Vector3f(0.3f, 0.3f, 0));
    EXPECT_TRUE(harness->Log().Entries().empty()) << harness->Log().Entries()[0].message;

    Texture2D* texture = MakeTexture();
    Material* material = MakeMaterial(*texture);
    RenderTexture* target = Own(RenderTexture::CreateFromCode(0));
    target->SetWidth(kTargetSize);
    target->SetHeight(kTargetSize);
    ASSERT_TRUE(target->Create());
    device->BeginFrame();
    const std::vector<uint8_t> drawn = Render(*target, *material, [&](int32_t) { DrawUtil::DrawMeshRaw(mesh, -1, MathConstants::Identity4x4()); });
    RenderTexture::SetActive(nullptr);
    device->EndFrame();
    EXPECT_TRUE(device->GetWrapper().CheckErrors("script mesh", __FILE__, __LINE__));
    const GoldenImage::Comparison golden =
        GoldenImage::Compare(TestSupport::SourcePath("Tests/Golden/Meshes"), "script_mesh_two_submeshes", kTargetSize, kTargetSize, drawn.data());
    EXPECT_TRUE(golden.matches) << golden.message;
    // The right quad is white; the corner keeps the clear colour.
    const uint8_t* white = &drawn[(size_t(kTargetSize / 2) * kTargetSize + size_t(kTargetSize * 0.7f)) * 4];
    EXPECT_EQ(int(white[0]) + int(white[1]) + int(white[2]), 3 * 255);
    EXPECT_EQ(drawn[0], 26);

    DestroyObjectHighLevel(&mesh, true);
    for (auto id = m_Owned.rbegin(); id != m_Owned.rend(); ++id)
        if (Object* object = GetInstanceIDMap()->Find(*id))
            DestroyObjectHighLevel(object, true);
    m_Owned.clear();
    if (Material* fallback = FindDefaultMaterial())
        DestroyObjectHighLevel(fallback, true);
    m_Folder.reset(); // its shaders go before the harness's world
    harness.reset();
}
} // namespace MeshScriptGLESTestsDetail
