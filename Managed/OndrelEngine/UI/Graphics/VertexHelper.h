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
};
} // namespace OndrelEngine::UI
