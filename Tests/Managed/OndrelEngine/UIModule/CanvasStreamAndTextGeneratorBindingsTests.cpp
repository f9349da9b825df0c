// The engine's natives behind the canvas renderer's stream helpers (the lists split into channels
// and built back from indices, an index outside a channel reading its default) and the text
// generator's argument checks, through the managed lists of the UI module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/OndrelEngine/UIModule/CanvasRenderer.h"
#include "Managed/OndrelEngine/UIModule/UIModuleAssembly.h"
#include "Runtime/Scripting/TextGeneratorBindings.h"
#include "Tests/Managed/OndrelEngine/CoreModule/ObjectModelTestSupport.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"

namespace
{
using OndrelEngine::CanvasRenderer;
using OndrelEngine::Color32;
using OndrelEngine::UIVertex;
using OndrelEngine::Vector2;
using OndrelEngine::Vector3;
using OndrelEngine::Vector4;
template <class T>
using List = System::Collections::Generic::List<T>;

class CanvasStreamBindings : public ::testing::Test
{
protected:
    ScriptHarness::Harness harness{{OndrelEngine::kUIModuleAssembly}};
    mr::Ref<List<UIVertex>> verts = mr::New<List<UIVertex>>();
    mr::Ref<List<Vector3>> positions = mr::New<List<Vector3>>();
    mr::Ref<List<Color32>> colors = mr::New<List<Color32>>();
    mr::Ref<List<Vector2>> uv0 = mr::New<List<Vector2>>(), uv1 = mr::New<List<Vector2>>(), uv2 = mr::New<List<Vector2>>(),
                          uv3 = mr::New<List<Vector2>>();
    mr::Ref<List<Vector3>> normals = mr::New<List<Vector3>>();
    mr::Ref<List<Vector4>> tangents = mr::New<List<Vector4>>();
    mr::Ref<List<int32_t>> indices = mr::New<List<int32_t>>();

    void Split() { CanvasRenderer::SplitUIVertexStreams(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, indices); }
    void Create() { CanvasRenderer::CreateUIVertexStream(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, indices); }
};
} // namespace

TEST_F(CanvasStreamBindings, SplitAndCreateWithIndicesOutsideTheChannels)
{
    // Lists that held something before are emptied by the split of no vertices.
    positions->Add(Vector3(1, 2, 3));
    colors->Add(Color32(1, 2, 3, 4));
    for (auto& uv : {uv0, uv1, uv2, uv3})
        uv->Add(Vector2(1, 1));
    normals->Add(Vector3(0, 0, 1));
    tangents->Add(Vector4(1, 0, 0, 1));
    indices->Add(7);
    Split();
    for (int32_t count : {positions->get_Count(), colors->get_Count(), uv0->get_Count(), uv1->get_Count(), uv2->get_Count(), uv3->get_Count(),
             normals->get_Count(), tangents->get_Count(), indices->get_Count()})
        EXPECT_EQ(count, 0) << "an empty vertex list gives empty lists";
    for (int i = 0; i < 4; ++i)
    {
        UIVertex v{};
        v.position = Vector3(float(i), 2.0f * i, 0.0f);
        v.color = Color32(uint8_t(10 * i), 0, 0, 255);
        v.uv1 = Vector2(0.5f, float(i));
        v.tangent = Vector4(0, 1, 0, 1);
        verts->Add(v);
    }
    const int32_t version = positions->_version;
    Split();
    ASSERT_EQ(positions->get_Count(), 4);
    EXPECT_EQ(positions->_version, version + 1);
    EXPECT_EQ(positions->get_Item(3).y, 6.0f);
    EXPECT_EQ(colors->get_Item(2).r, 20);
    EXPECT_EQ(uv1->get_Item(1).y, 1.0f);
    EXPECT_EQ(tangents->get_Item(0).y, 1.0f);
    std::vector<int32_t> split;
    for (int32_t i = 0; i < indices->get_Count(); ++i)
        split.push_back(indices->get_Item(i));
    EXPECT_EQ(split, (std::vector<int32_t>{0, 1, 2, 3}));

    // Indices 0, 1, 2, 2, 3, 0 give six records, the third and fourth equal; an empty uv list and
    // indices past a channel's end (or negative) read the channel's defaults.
    indices->Clear();
    for (int32_t k : {0, 1, 2, 2, 3, 0, 9, -1})
        indices->Add(k);
    uv2->Clear();
    Create();
    ASSERT_EQ(verts->get_Count(), 8);
    EXPECT_EQ(verts->get_Item(2).position, verts->get_Item(3).position);
    EXPECT_EQ(verts->get_Item(4).position.x, 3.0f);
    EXPECT_EQ(verts->get_Item(1).uv2, Vector2(0.0f, 0.0f));
    for (int32_t i : {6, 7})
    {
        const UIVertex v = verts->get_Item(i);
        EXPECT_EQ(v.position, Vector3(0, 0, 0)) << i;
        EXPECT_EQ(v.normal, Vector3(0, 0, -1)) << i;
        EXPECT_EQ(v.color.r, 255) << i;
        EXPECT_EQ(v.color.a, 255) << i;
        EXPECT_EQ(v.tangent, Vector4(1, 0, 0, -1)) << i;
    }
}

TEST_F(CanvasStreamBindings, TextGeneratorChecksItsArgumentsFirst)
{
    using namespace TextGeneratorBindings;
    // A null list raises before the receiver is looked at; a receiver without a generator raises "GetRef".
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([] { TextGenerator_GetVerticesInternal(nullptr, nullptr); }),
        "ArgumentException: The results list cannot be null");
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([] { TextGenerator_GetLinesInternal(nullptr, nullptr); }),
        "ArgumentException: The results list cannot be null");
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([&] { TextGenerator_GetCharactersInternal(nullptr, positions.ObjectStart()); }),
        "NullReferenceException: GetRef");
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([] { TextGenerator_get_lineCount(nullptr); }), "NullReferenceException: GetRef");
    EXPECT_EQ(ObjectModelTestSupport::ThrownMessage([] { TextGenerator_Dispose_cpp(nullptr); }), "none");
}
