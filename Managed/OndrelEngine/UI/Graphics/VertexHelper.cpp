// The vertex helper's appending, record access, whole-list conversions and mesh writing, and its
// description.
#include "Managed/OndrelEngine/UI/Graphics/VertexHelper.h"

#include <algorithm>
#include <type_traits>

#include "Managed/OndrelEngine/UIModule/CanvasRenderer.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine::UI
{
// Eight channel lists with one entry per vertex, plus a list of triangle indices, hold a mesh
// under construction. Vertices arrive through the Add calls, through stream conversion, or through
// the Append calls, which open slots at the end and write them by pointer; WriteToMesh then passes
// the lists to a mesh. One index addresses the same vertex in every channel, so the eight lists
// must grow together. The lists come from the pool in the constructor and go back in Dispose,
// after which the helper must not be used; Clear between builds keeps their capacity.
void VertexHelper::cctor()
{
    Statics& s = StaticsStorage();
    // Both defaults go to vertices added without a normal or tangent of their own, in the short
    // AddVertex and in the Append quads. The normal points along negative Z.
    s.DefaultNormal = Vector3(0.0f, 0.0f, -1.0f);
    s.DefaultTangent = Vector4(1.0f, 0.0f, 0.0f, -1.0f);
}

void VertexHelper::ctor()
{
    Base::ctor();
    // The helper owns these lists until Dispose returns them, so a helper that is dropped without
    // Dispose does not give them back to the pool.
    positions = ListPool<Vector3>::Get();
    colors = ListPool<Color32>::Get();
    uv0s = ListPool<Vector2>::Get();
    uv1s = ListPool<Vector2>::Get();
    uv2s = ListPool<Vector2>::Get();
    uv3s = ListPool<Vector2>::Get();
    normals = ListPool<Vector3>::Get();
    tangents = ListPool<Vector4>::Get();
    indices = ListPool<int32_t>::Get();
}

void VertexHelper::ctor(mr::Ref<Mesh> mesh)
{
    // The plain constructor has to run first, as it supplies the lists that the copies below are
    // added to.
    ctor();
    positions->AddRange(mesh->get_vertices());
    colors->AddRange(mesh->get_colors32());
    uv0s->AddRange(mesh->get_uv());
    uv1s->AddRange(mesh->get_uv2());
    uv2s->AddRange(mesh->get_uv3());
    uv3s->AddRange(mesh->get_uv4());
    normals->AddRange(mesh->get_normals());
    tangents->AddRange(mesh->get_tangents());
    // Only the triangles of submesh 0 are taken over, matching WriteToMesh, which writes submesh 0
    // alone.
    indices->AddRange(mesh->GetTriangles(0));
}

namespace
{
// Empties a list of plain vector values: nothing in the items refers to the managed heap, so the
// stale values past the end need no wiping (every slot is written before it counts again).
template <class T>
void EmptyValueList(System::Collections::Generic::List<T>& list)
{
    // Guards the shortcut: an item type that is not trivially copyable fails to compile here
    // instead of leaving stale items behind.
    static_assert(std::is_trivially_copyable_v<T>);
    list._size = 0;
    // List enumerators compare the version, so the step makes one that is still open notice the
    // change, as the list's own Clear would.
    ++list._version;
}
} // namespace

void VertexHelper::Clear()
{
    // All nine lists are emptied together. Leaving one out would shift its entries against the
    // other channels, or keep indices to vertices that are gone.
    EmptyValueList(*positions);
    EmptyValueList(*colors);
    EmptyValueList(*uv0s);
    EmptyValueList(*uv1s);
    EmptyValueList(*uv2s);
    EmptyValueList(*uv3s);
    EmptyValueList(*normals);
    EmptyValueList(*tangents);
    EmptyValueList(*indices);
}

// Fills the caller's record from entry i of each channel. The index must lie in 0 to VertexCount -
// 1.
void VertexHelper::ReadVertex(UIVertex& vertex, int32_t i)
{
    vertex.position = positions->get_Item(i);
    vertex.color = colors->get_Item(i);
    vertex.uv0 = uv0s->get_Item(i);
    vertex.uv1 = uv1s->get_Item(i);
    vertex.uv2 = uv2s->get_Item(i);
    vertex.uv3 = uv3s->get_Item(i);
    vertex.normal = normals->get_Item(i);
    vertex.tangent = tangents->get_Item(i);
}

// Replaces an existing vertex and does not grow the lists, so new vertices have to come in through
// an Add or Append call. Unlike AddVertex it stores all four UV sets.
void VertexHelper::WriteVertex(UIVertex vertex, int32_t i)
{
    positions->set_Item(i, vertex.position);
    colors->set_Item(i, vertex.color);
    uv0s->set_Item(i, vertex.uv0);
    uv1s->set_Item(i, vertex.uv1);
    uv2s->set_Item(i, vertex.uv2);
    uv3s->set_Item(i, vertex.uv3);
    normals->set_Item(i, vertex.normal);
    tangents->set_Item(i, vertex.tangent);
}

void VertexHelper::AddVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent)
{
    positions->Add(position);
    colors->Add(color);
    uv0s->Add(uv0);
    uv1s->Add(uv1);
    // These two channels have no parameter but still need an entry, or their lists would fall
    // behind the others and later reads by index would miss.
    uv2s->Add(Vector2());
    uv3s->Add(Vector2());
    normals->Add(normal);
    tangents->Add(tangent);
}

void VertexHelper::AddVertex(Vector3 position, Color32 color, Vector2 uv0)
{
    const Statics& s = S();
    AddVertex(position, color, uv0, Vector2(), s.DefaultNormal, s.DefaultTangent);
}

void VertexHelper::AddVertex(UIVertex vertex)
{
    // The record's uv2 and uv3 are not passed on and end up as zero; WriteVertex can set them
    // afterwards.
    AddVertex(vertex.position, vertex.color, vertex.uv0, vertex.uv1, vertex.normal, vertex.tangent);
}

// The indices count from the helper's first vertex and are stored without a range check, so the
// caller must make sure the vertices exist by the time the mesh is written.
void VertexHelper::AddTriangle(int32_t a, int32_t b, int32_t c)
{
    indices->Add(a);
    indices->Add(b);
    indices->Add(c);
}

void VertexHelper::AddQuad(mr::Array<UIVertex> quad)
{
    // Taken before the corners are added, so it is the number of the first one. With 8 vertices
    // present the triangles become 8, 9, 10 and 10, 11, 8. The array must hold at least four
    // records.
    const int32_t start = get_VertexCount();
    for (int32_t i = 0; i < 4; ++i)
        AddVertex(quad[i]);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddIndexedStream(ListRef<UIVertex> vertices, ListRef<int32_t> streamIndices)
{
    // Either argument may be null and is then skipped, so vertices or indices can be added alone.
    if (vertices.ObjectStart() != nullptr)
        CanvasRenderer::SplitUIVertexStreamsInternal(vertices, positions, colors, uv0s, uv1s, uv2s, uv3s, normals, tangents);
    if (streamIndices.ObjectStart() != nullptr)
    {
        const int32_t count = streamIndices->get_Count();
        // The indices are copied unchanged, without adding the number of vertices already present.
        // For a helper that is not empty the caller must have offset them.
        for (int32_t i = 0; i < count; ++i)
            indices->Add(streamIndices->get_Item(i));
    }
}

void VertexHelper::AddTriangleList(ListRef<UIVertex> vertices)
{
    if (vertices.ObjectStart() == nullptr)
        return;
    // Hands over the index list as well, unlike AddIndexedStream, because here the vertices come
    // without indices of their own.
    CanvasRenderer::SplitUIVertexStreams(vertices, positions, colors, uv0s, uv1s, uv2s, uv3s, normals, tangents, indices);
}

void VertexHelper::ExportTriangleList(ListRef<UIVertex> stream)
{
    if (stream.ObjectStart() == nullptr)
        return;
    // The opposite direction of AddTriangleList: the channels and indices are the source and the
    // caller's list receives the records.
    CanvasRenderer::CreateUIVertexStream(stream, positions, colors, uv0s, uv1s, uv2s, uv3s, normals, tangents, indices);
}

void VertexHelper::WriteToMesh(mr::Ref<Mesh> mesh)
{
    mesh->Clear();
    // The limit itself is refused too. The mesh has been emptied by then, so after the exception
    // it holds no geometry, while the helper keeps its lists.
    if (get_VertexCount() >= VertexHelperText::kVertexLimit)
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8(VertexHelperText::kTooManyVertices));
    // Positions go first because they set the vertex count that the other channels and the
    // triangle indices refer to; the bounds come last, from the finished data.
    mesh->SetVertices(positions);
    mesh->SetColors(colors);
    mesh->SetUVs(0, uv0s);
    mesh->SetUVs(1, uv1s);
    mesh->SetUVs(2, uv2s);
    mesh->SetUVs(3, uv3s);
    mesh->SetNormals(normals);
    mesh->SetTangents(tangents);
    mesh->SetTriangles(indices, 0);
    mesh->RecalculateBounds();
}

namespace
{
// Count more items at the end of the list, uninitialised (the caller writes them): one capacity
// check and one version step for the whole run.
template <class T>
T* AppendSlots(System::Collections::Generic::List<T>& list, int32_t count)
{
    // Summed in 64 bits so that a large count cannot wrap around before the comparison. With size
    // 10, count 4 and capacity 12 the need is 14, so the list grows, the result points at slot 10
    // and the size becomes 14.
    const int64_t needed = int64_t(list._size) + count;
    if (needed > list.get_Capacity()) [[unlikely]]
        list.set_Capacity(mr::GrownCapacity(list.get_Capacity(), needed));
    // Read only after the capacity change, since growing replaces the item array. For the same
    // reason the pointer is good only until the list grows again.
    T* slots = list._items.Data() + list._size;
    list._size = static_cast<int32_t>(needed);
    ++list._version;
    return slots;
}

// Grows the capacity alone: size and version stay, so nothing becomes visible in the list and
// later appends within the reserve need no reallocation.
template <class T>
void ReserveSlots(System::Collections::Generic::List<T>& list, int32_t count)
{
    const int64_t needed = int64_t(list._size) + count;
    if (needed > list.get_Capacity())
        list.set_Capacity(mr::GrownCapacity(list.get_Capacity(), needed));
}
} // namespace

VertexHelper::AppendedVertices VertexHelper::AppendVertices(int32_t count)
{
    AppendedVertices out;
    // Read before the slots are added, so it is the number of the first new vertex. The caller
    // must write every channel of the new run, since the slots already count as vertices.
    out.start = positions->get_Count();
    out.positions = AppendSlots(*positions, count);
    out.colors = AppendSlots(*colors, count);
    out.uv0s = AppendSlots(*uv0s, count);
    out.uv1s = AppendSlots(*uv1s, count);
    out.uv2s = AppendSlots(*uv2s, count);
    out.uv3s = AppendSlots(*uv3s, count);
    out.normals = AppendSlots(*normals, count);
    out.tangents = AppendSlots(*tangents, count);
    return out;
}

int32_t* VertexHelper::AppendIndices(int32_t count)
{
    return AppendSlots(*indices, count);
}

void VertexHelper::Reserve(int32_t vertexCount, int32_t indexCount)
{
    ReserveSlots(*positions, vertexCount);
    ReserveSlots(*colors, vertexCount);
    ReserveSlots(*uv0s, vertexCount);
    ReserveSlots(*uv1s, vertexCount);
    ReserveSlots(*uv2s, vertexCount);
    ReserveSlots(*uv3s, vertexCount);
    ReserveSlots(*normals, vertexCount);
    ReserveSlots(*tangents, vertexCount);
    ReserveSlots(*indices, indexCount);
}

namespace
{
// The default channels of n vertices and the two triangles of each of their quads.
void FinishQuads(VertexHelper::AppendedVertices& v, int32_t* index, int32_t quadCount, Color32 color, Vector3 normal, Vector4 tangent)
{
    // One channel at a time: each fill is a plain run of stores the compiler can widen.
    const int32_t n = quadCount * 4;
    std::fill_n(v.colors, n, color);
    std::fill_n(v.uv1s, n, Vector2());
    std::fill_n(v.uv2s, n, Vector2());
    std::fill_n(v.uv3s, n, Vector2());
    std::fill_n(v.normals, n, normal);
    std::fill_n(v.tangents, n, tangent);
    for (int32_t q = 0; q < quadCount; ++q)
    {
        // For two quads after 8 existing vertices, the second has start 12 and writes index slots
        // 6 to 11 with 12, 13, 14, 14, 15, 12. The pattern is the one AddQuad uses.
        const int32_t start = v.start + q * 4;
        int32_t* at = index + q * 6;
        at[0] = start;
        at[1] = start + 1;
        at[2] = start + 2;
        at[3] = start + 2;
        at[4] = start + 3;
        at[5] = start;
    }
}
} // namespace

void VertexHelper::AppendQuad(Vector2 cornerMin, Vector2 cornerMax, Color32 color, Vector2 uvMin, Vector2 uvMax)
{
    AppendedVertices v = AppendVertices(4);
    // This can grow only the index list, so the vertex arrays behind the pointers in v are not
    // replaced.
    int32_t* index = AppendIndices(6);
    // The corners run from the minimum up the left side, across and down the right. The UVs below
    // follow the same order, so each corner keeps its own texture point.
    v.positions[0] = Vector3(cornerMin.x, cornerMin.y, 0.0f);
    v.positions[1] = Vector3(cornerMin.x, cornerMax.y, 0.0f);
    v.positions[2] = Vector3(cornerMax.x, cornerMax.y, 0.0f);
    v.positions[3] = Vector3(cornerMax.x, cornerMin.y, 0.0f);
    v.uv0s[0] = Vector2(uvMin.x, uvMin.y);
    v.uv0s[1] = Vector2(uvMin.x, uvMax.y);
    v.uv0s[2] = Vector2(uvMax.x, uvMax.y);
    v.uv0s[3] = Vector2(uvMax.x, uvMin.y);
    const Statics& s = S();
    FinishQuads(v, index, 1, color, s.DefaultNormal, s.DefaultTangent);
}

void VertexHelper::AppendQuad(const Vector3 (&corners)[4], Color32 color, const Vector2 (&uvs)[4])
{
    AppendQuads(corners, uvs, 1, color);
}

// Expects four positions and four UVs per quad, in corner order. The sources must not point into
// this helper's own lists, because the append may replace those arrays before they are read.
void VertexHelper::AppendQuads(const Vector3* positions, const Vector2* uvs, int32_t quadCount, Color32 color)
{
    AppendedVertices v = AppendVertices(quadCount * 4);
    int32_t* index = AppendIndices(quadCount * 6);
    for (int32_t i = 0; i < quadCount * 4; ++i)
    {
        v.positions[i] = positions[i];
        v.uv0s[i] = uvs[i];
    }
    const Statics& s = S();
    FinishQuads(v, index, quadCount, color, s.DefaultNormal, s.DefaultTangent);
}

void VertexHelper::Dispose()
{
    // Each list goes back to the pool of its item type, and the references are dropped afterwards
    // so that this helper cannot touch a list that someone else may have borrowed.
    ListPool<Vector3>::Release(positions);
    ListPool<Color32>::Release(colors);
    ListPool<Vector2>::Release(uv0s);
    ListPool<Vector2>::Release(uv1s);
    ListPool<Vector2>::Release(uv2s);
    ListPool<Vector2>::Release(uv3s);
    ListPool<Vector3>::Release(normals);
    ListPool<Vector4>::Release(tangents);
    ListPool<int32_t>::Release(indices);
    positions = nullptr;
    colors = nullptr;
    uv0s = nullptr;
    uv1s = nullptr;
    uv2s = nullptr;
    uv3s = nullptr;
    normals = nullptr;
    tangents = nullptr;
    indices = nullptr;
}
} // namespace OndrelEngine::UI

MR_DESCRIBE(OndrelEngine::UI::VertexHelper, c)
{
    using OndrelEngine::UI::VertexHelper;
    using namespace OndrelEngine;
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "VertexHelper");
    c.Implements<System::IDisposable>();
    MR_FIELD(c, positions, mr::Private);
    MR_FIELD(c, colors, mr::Private);
    MR_FIELD(c, uv0s, mr::Private);
    MR_FIELD(c, uv1s, mr::Private);
    MR_FIELD(c, uv2s, mr::Private);
    MR_FIELD(c, uv3s, mr::Private);
    MR_FIELD(c, normals, mr::Private);
    MR_FIELD(c, tangents, mr::Private);
    MR_FIELD(c, indices, mr::Private);
    MR_STATIC_FIELD(c, DefaultNormal, mr::Private);
    MR_STATIC_FIELD(c, DefaultTangent, mr::Private);
    // The two constructors are told apart by signature, as are the AddVertex overloads below by
    // their casts.
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::Ref<Mesh>));
    MR_METHOD(c, Clear, mr::Public);
    MR_PROPERTY_GET(c, VertexCount);
    MR_PROPERTY_GET(c, IndexCount);
    MR_METHOD(c, ReadVertex, mr::Public);
    MR_METHOD(c, WriteVertex, mr::Public);
    c.Method<static_cast<void (VertexHelper::*)(Vector3, Color32, Vector2, Vector2, Vector3, Vector4)>(&VertexHelper::AddVertex)>("AddVertex", mr::Public);
    c.Method<static_cast<void (VertexHelper::*)(Vector3, Color32, Vector2)>(&VertexHelper::AddVertex)>("AddVertex", mr::Public);
    c.Method<static_cast<void (VertexHelper::*)(UIVertex)>(&VertexHelper::AddVertex)>("AddVertex", mr::Public);
    MR_METHOD(c, AddTriangle, mr::Public);
    MR_METHOD(c, AddQuad, mr::Public);
    MR_METHOD(c, AddIndexedStream, mr::Public);
    MR_METHOD(c, AddTriangleList, mr::Public);
    MR_METHOD(c, ExportTriangleList, mr::Public);
    MR_METHOD(c, WriteToMesh, mr::Public);
    MR_METHOD(c, Dispose, mr::Public).Virtual();
}
