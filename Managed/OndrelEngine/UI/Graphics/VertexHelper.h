// OndrelEngine.UI.VertexHelper: collects the vertices and triangles of one UI element's mesh while
// a graphic generates it and mesh modifiers rework it: eight parallel vertex channels and one index
// list, all borrowed from the list pools, appended to, read and written as UIVertex records,
// converted from and to flat triangle lists in the engine, and finally written into a Mesh. One
// builder is reused for every generation (cleared in between). Main thread, one generation at a
// time.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Mesh.h"
#include "Managed/OndrelEngine/UI/Core/ListPool.h"
#include "Managed/OndrelEngine/TextRenderingModule/UIVertex.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace OndrelEngine::UI
{
namespace VertexHelperText
{
inline constexpr const char* kTooManyVertices = "Mesh can not have more than 65000 vertices";
inline constexpr int32_t kVertexLimit = 65000;
} // namespace VertexHelperText

class VertexHelper : public mr::Object, public System::IDisposable
{
    MR_CLASS(VertexHelper, mr::Object)
public:
    template <class T>
    using ListOf = mr::Ref<System::Collections::Generic::List<T>>;

    ListOf<Vector3> positions;
    ListOf<Color32> colors;
    ListOf<Vector2> uv0s;
    ListOf<Vector2> uv1s;
    ListOf<Vector2> uv2s;
    ListOf<Vector2> uv3s;
    ListOf<Vector3> normals;
    ListOf<Vector4> tangents;
    ListOf<int32_t> indices;

    struct Statics
    {
        Vector3 DefaultNormal;
        Vector4 DefaultTangent;
    };
    MR_STATICS(Statics)

public:
    static void cctor();
    void ctor();
    // Takes the whole content of sub-mesh 0 of the mesh (the mesh-effect base reworks it in place).
    void ctor(mr::Ref<Mesh> mesh);

    void Clear();
    int32_t get_VertexCount() { return positions->get_Count(); }
    int32_t get_IndexCount() { return indices->get_Count(); }
    void ReadVertex(UIVertex& vertex, int32_t i);
    void WriteVertex(UIVertex vertex, int32_t i);
    void AddVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    void AddVertex(Vector3 position, Color32 color, Vector2 uv0);
    // uv2 and uv3 of the record are not carried: the appended vertex has (0, 0) there.
    void AddVertex(UIVertex vertex);
    void AddTriangle(int32_t a, int32_t b, int32_t c);
    // Reads exactly elements 0 to 3; triangles (start, start+1, start+2), (start+2, start+3, start).
    void AddQuad(mr::Array<UIVertex> quad);
    // On a cleared builder: the channels from the records (when given), the indices appended.
    void AddIndexedStream(ListRef<UIVertex> vertices, ListRef<int32_t> streamIndices);
    // Replaces the content by a plain triangle list: the records' channels, indices 0 .. n-1.
    void AddTriangleList(ListRef<UIVertex> vertices);
    // One record per index, in index order (shared vertices are duplicated).
    void ExportTriangleList(ListRef<UIVertex> stream);
    // 65,000 vertices or more raise an argument error and leave the mesh cleared.
    void WriteToMesh(mr::Ref<Mesh> mesh);
    // Returns the nine lists to their pools; the builder must not be used afterwards.
    void Dispose() override;

    // Native-side bulk appending for the mesh generators (not visible to scripts): each channel
    // grows at most once and the new slots are written in place, which is what AddVertex does one
    // channel and one vertex at a time. Every handed-out slot must be written before the builder
    // is read or appended to again.
    struct AppendedVertices
    {
        Vector3* positions;
        Color32* colors;
        Vector2* uv0s;
        Vector2* uv1s;
        Vector2* uv2s;
        Vector2* uv3s;
        Vector3* normals;
        Vector4* tangents;
        int32_t start; // the index of the first appended vertex
    };
    AppendedVertices AppendVertices(int32_t count);
    int32_t* AppendIndices(int32_t count);
    // Room for this many more vertices and indices without growing (a generator that knows its
    // size asks once).
    void Reserve(int32_t vertexCount, int32_t indexCount);
    // The same as four AddVertex(position, color, uv0) calls for the corners (min.x, min.y),
    // (min.x, max.y), (max.x, max.y), (max.x, min.y) and the triangles (0, 1, 2), (2, 3, 0).
    void AppendQuad(Vector2 cornerMin, Vector2 cornerMax, Color32 color, Vector2 uvMin, Vector2 uvMax);
    // The same as AddVertex(position, color, uv0) for each of the four corners, then the two
    // triangles of AddQuad.
    void AppendQuad(const Vector3 (&corners)[4], Color32 color, const Vector2 (&uvs)[4]);
    // quadCount such quads at once: positions and uvs hold four corners a quad.
    void AppendQuads(const Vector3* positions, const Vector2* uvs, int32_t quadCount, Color32 color);
};
} // namespace OndrelEngine::UI
