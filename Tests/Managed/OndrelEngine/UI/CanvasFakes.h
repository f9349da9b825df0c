// Fake natives for the UI rebuild tests while the canvas and mesh natives are not there: the
// whole-list conversions between UI vertex records and channel lists (done for real, in C++), and
// a recording mesh that keeps what was last written into it.
#pragma once

#include <cstring>
#include <vector>

#include "Managed/OndrelEngine/UIModule/CanvasRenderer.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace UiCanvasFakes
{
using namespace OndrelEngine;
template <class T>
using ListOf = System::Collections::Generic::List<T>;

template <class T>
mr::Ref<ListOf<T>> AsList(ScriptingObjectPtr object)
{
    return mr::Ref<ListOf<T>>::FromObject(static_cast<mr::Object*>(object));
}

template <class T>
void ReplaceWith(ScriptingObjectPtr target, mr::Ref<ListOf<UIVertex>> records, T UIVertex::*field)
{
    mr::Ref<ListOf<T>> list = AsList<T>(target);
    list->Clear();
    for (int32_t i = 0; i < records->get_Count(); ++i)
        list->Add(records->get_Item(i).*field);
}

inline void SplitStreams(ScriptingObjectPtr verts, ScriptingObjectPtr positions, ScriptingObjectPtr colors, ScriptingObjectPtr uv0,
    ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3, ScriptingObjectPtr normals, ScriptingObjectPtr tangents)
{
    mr::Ref<ListOf<UIVertex>> records = AsList<UIVertex>(verts);
    ReplaceWith(positions, records, &UIVertex::position);
    ReplaceWith(colors, records, &UIVertex::color);
    ReplaceWith(uv0, records, &UIVertex::uv0);
    ReplaceWith(uv1, records, &UIVertex::uv1);
    ReplaceWith(uv2, records, &UIVertex::uv2);
    ReplaceWith(uv3, records, &UIVertex::uv3);
    ReplaceWith(normals, records, &UIVertex::normal);
    ReplaceWith(tangents, records, &UIVertex::tangent);
}

inline void SplitIndices(ScriptingObjectPtr verts, ScriptingObjectPtr indices)
{
    mr::Ref<ListOf<int32_t>> list = AsList<int32_t>(indices);
    list->Clear();
    for (int32_t i = 0; i < AsList<UIVertex>(verts)->get_Count(); ++i)
        list->Add(i);
}

inline void CreateStream(ScriptingObjectPtr verts, ScriptingObjectPtr positions, ScriptingObjectPtr colors, ScriptingObjectPtr uv0,
    ScriptingObjectPtr uv1, ScriptingObjectPtr uv2, ScriptingObjectPtr uv3, ScriptingObjectPtr normals, ScriptingObjectPtr tangents,
    ScriptingObjectPtr indices)
{
    mr::Ref<ListOf<UIVertex>> out = AsList<UIVertex>(verts);
    mr::Ref<ListOf<int32_t>> index = AsList<int32_t>(indices);
    out->Clear();
    for (int32_t i = 0; i < index->get_Count(); ++i)
    {
        const int32_t at = index->get_Item(i);
        UIVertex v{};
        v.position = AsList<Vector3>(positions)->get_Item(at);
        v.color = AsList<Color32>(colors)->get_Item(at);
        v.uv0 = AsList<Vector2>(uv0)->get_Item(at);
        v.uv1 = AsList<Vector2>(uv1)->get_Item(at);
        v.uv2 = AsList<Vector2>(uv2)->get_Item(at);
        v.uv3 = AsList<Vector2>(uv3)->get_Item(at);
        v.normal = AsList<Vector3>(normals)->get_Item(at);
        v.tangent = AsList<Vector4>(tangents)->get_Item(at);
        out->Add(v);
    }
}

// What was last written into any mesh: the channels by their engine number, the indices, and
// the number of clears.
struct RecordedMesh
{
    std::vector<std::vector<float>> channels = std::vector<std::vector<float>>(8);
    std::vector<int32_t> indices;
    int32_t clears = 0;
    int32_t boundsUpdates = 0;
    size_t VertexCount() const { return channels[0].size() / 3; }
};
inline RecordedMesh g_Mesh;

inline void MeshSetChannel(ScriptingObjectPtr, int32_t channel, int32_t format, int32_t dim, ScriptingObjectPtr values, int32_t count)
{
    // Colours are four bytes, kept as one float per byte.
    std::vector<float>& target = g_Mesh.channels.at(size_t(channel));
    target.clear();
    if (values == nullptr)
        return;
    char* data = mr::Array<int32_t>::FromObject(static_cast<mr::Object*>(values)).get()->Elements();
    if (format == int32_t(OndrelEngine::Mesh::Format::Color))
    {
        for (int32_t i = 0; i < count * 4; ++i)
            target.push_back(float(reinterpret_cast<uint8_t*>(data)[i]));
        return;
    }
    target.resize(size_t(count) * size_t(dim));
    if (!target.empty()) // an empty mesh (a caret in its off phase) copies nothing
        std::memcpy(target.data(), data, target.size() * sizeof(float));
}

inline bool MeshSetIndices(ScriptingObjectPtr, int32_t, int32_t, ScriptingObjectPtr indices, int32_t count, bool, int32_t)
{
    g_Mesh.indices.clear();
    if (indices != nullptr)
    {
        auto* data = reinterpret_cast<int32_t*>(mr::Array<int32_t>::FromObject(static_cast<mr::Object*>(indices)).get()->Elements());
        g_Mesh.indices.assign(data, data + count);
    }
    return true;
}

inline void MeshClear(ScriptingObjectPtr, bool)
{
    // Emptied in place, keeping the capacity, as a mesh keeps its buffers.
    for (std::vector<float>& channel : g_Mesh.channels)
        channel.clear();
    g_Mesh.indices.clear();
    ++g_Mesh.clears;
}

// Registers the fakes for the lifetime of the object.
struct CanvasAndMeshFakes
{
    using Fake = ScriptingTestHarness::FakeInternalCall;
    Fake split{"OndrelEngine.CanvasRenderer::SplitUIVertexStreamsInternal", &SplitStreams};
    Fake splitIndices{"OndrelEngine.CanvasRenderer::SplitIndicesStreamsInternal", &SplitIndices};
    Fake create{"OndrelEngine.CanvasRenderer::CreateUIVertexStreamInternal", &CreateStream};
    Fake meshCreate{"OndrelEngine.Mesh::Internal_Create", +[](ScriptingObjectPtr) {}};
    Fake canAccess{"OndrelEngine.Mesh::get_canAccess", +[](ScriptingObjectPtr) { return true; }};
    Fake subMeshCount{"OndrelEngine.Mesh::get_subMeshCount", +[](ScriptingObjectPtr) { return int32_t(1); }};
    Fake setChannel{"OndrelEngine.Mesh::SetArrayForChannelImpl", &MeshSetChannel};
    Fake setIndices{"OndrelEngine.Mesh::SetIndicesImpl", &MeshSetIndices};
    Fake clear{"OndrelEngine.Mesh::ClearImpl", &MeshClear};
    Fake bounds{"OndrelEngine.Mesh::RecalculateBoundsImpl", +[](ScriptingObjectPtr) { ++g_Mesh.boundsUpdates; }};

    CanvasAndMeshFakes() { g_Mesh = RecordedMesh{}; }
};
} // namespace UiCanvasFakes
