// The vertex helper's appending, record access, whole-list conversions and mesh writing, and its
// description.
#include "Managed/OndrelEngine/UI/Graphics/VertexHelper.h"

#include "Managed/OndrelEngine/UIModule/CanvasRenderer.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace OndrelEngine::UI
{
void VertexHelper::cctor()
{
    Statics& s = StaticsStorage();
    s.DefaultNormal = Vector3(0.0f, 0.0f, -1.0f);
    s.DefaultTangent = Vector4(1.0f, 0.0f, 0.0f, -1.0f);
}

void VertexHelper::ctor()
{
    Base::ctor();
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
    ctor();
    positions->AddRange(mesh->get_vertices());
    colors->AddRange(mesh->get_colors32());
    uv0s->AddRange(mesh->get_uv());
    uv1s->AddRange(mesh->get_uv2());
    uv2s->AddRange(mesh->get_uv3());
    uv3s->AddRange(mesh->get_uv4());
    normals->AddRange(mesh->get_normals());
    tangents->AddRange(mesh->get_tangents());
    indices->AddRange(mesh->GetTriangles(0));
}

void VertexHelper::Clear()
{
    positions->Clear();
    colors->Clear();
    uv0s->Clear();
    uv1s->Clear();
    uv2s->Clear();
    uv3s->Clear();
    normals->Clear();
    tangents->Clear();
    indices->Clear();
}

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
    AddVertex(vertex.position, vertex.color, vertex.uv0, vertex.uv1, vertex.normal, vertex.tangent);
}

void VertexHelper::AddTriangle(int32_t a, int32_t b, int32_t c)
{
    indices->Add(a);
    indices->Add(b);
    indices->Add(c);
}

void VertexHelper::AddQuad(mr::Array<UIVertex> quad)
{
    const int32_t start = get_VertexCount();
    for (int32_t i = 0; i < 4; ++i)
        AddVertex(quad[i]);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddIndexedStream(ListRef<UIVertex> vertices, ListRef<int32_t> streamIndices)
{
    if (vertices.ObjectStart() != nullptr)
        CanvasRenderer::SplitUIVertexStreamsInternal(vertices, positions, colors, uv0s, uv1s, uv2s, uv3s, normals, tangents);
    if (streamIndices.ObjectStart() != nullptr)
    {
        const int32_t count = streamIndices->get_Count();
        for (int32_t i = 0; i < count; ++i)
            indices->Add(streamIndices->get_Item(i));
    }
}

void VertexHelper::AddTriangleList(ListRef<UIVertex> vertices)
{
    if (vertices.ObjectStart() == nullptr)
        return;
    CanvasRenderer::SplitUIVertexStreams(vertices, positions, colors, uv0s, uv1s, uv2s, uv3s, normals, tangents, indices);
}

void VertexHelper::ExportTriangleList(ListRef<UIVertex> stream)
{
    if (stream.ObjectStart() == nullptr)
        return;
    CanvasRenderer::CreateUIVertexStream(stream, positions, colors, uv0s, uv1s, uv2s, uv3s, normals, tangents, indices);
}

void VertexHelper::WriteToMesh(mr::Ref<Mesh> mesh)
{
    mesh->Clear();
    if (get_VertexCount() >= VertexHelperText::kVertexLimit)
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8(VertexHelperText::kTooManyVertices));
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

void VertexHelper::Dispose()
{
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
