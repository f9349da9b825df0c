// OndrelEngine.Mesh: vertex channels read as new arrays and written from lists (the list's own
// backing array and count, never a copy), index lists per submesh, clearing and bounds, with the
// checks that keep scripts away from meshes whose data is not readable; and MeshTopology.
// Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector3.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace OndrelEngine
{
// Only Triangles asks for an index count that is a multiple of 3.
enum class MeshTopology : int32_t
{
    Triangles = 0,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};

class Mesh : public Object
{
    MR_CLASS(Mesh, Object)
public:
    enum class InternalShaderChannel : int32_t
    {
        Vertex = 0,
        Normal = 1,
        Color = 2,
        TexCoord0 = 3,
        TexCoord1 = 4,
        TexCoord2 = 5,
        TexCoord3 = 6,
        Tangent = 7,
    };
    // Float: as many 32-bit floats as the dimension; Color: four bytes (Color32).
    enum class InternalVertexChannelType : int32_t
    {
        Float = 0,
        Color = 2,
    };
    using Channel = InternalShaderChannel;
    using Format = InternalVertexChannelType;

    // The module's texts.
    static constexpr const char* kBadUVIndex = "GetUVChannel called for bad uvIndex";
    static constexpr const char* kBadChannel = "DefaultDimensionForChannel called for bad channel";
    static constexpr const char* kInvalidUVIndexError = "The uv index is invalid. Must be in the range 0 to 3.";

    void ctor();
    static void Internal_Create(mr::Ref<Mesh> self);

    mr::Array<Vector3> get_vertices() { return GetAllocArrayFromChannel<Vector3>(Channel::Vertex); }
    mr::Array<Vector3> get_normals() { return GetAllocArrayFromChannel<Vector3>(Channel::Normal); }
    mr::Array<Vector4> get_tangents() { return GetAllocArrayFromChannel<Vector4>(Channel::Tangent); }
    mr::Array<Vector2> get_uv() { return GetAllocArrayFromChannel<Vector2>(Channel::TexCoord0); }
    mr::Array<Vector2> get_uv2() { return GetAllocArrayFromChannel<Vector2>(Channel::TexCoord1); }
    mr::Array<Vector2> get_uv3() { return GetAllocArrayFromChannel<Vector2>(Channel::TexCoord2); }
    mr::Array<Vector2> get_uv4() { return GetAllocArrayFromChannel<Vector2>(Channel::TexCoord3); }
    mr::Array<Color32> get_colors32() { return GetAllocArrayFromChannel<Color32>(Channel::Color, Format::Color, 1); }

    void SetVertices(ListRef<Vector3> inVertices) { SetListForChannel(Channel::Vertex, inVertices); }
    void SetNormals(ListRef<Vector3> inNormals) { SetListForChannel(Channel::Normal, inNormals); }
    void SetTangents(ListRef<Vector4> inTangents) { SetListForChannel(Channel::Tangent, inTangents); }
    void SetColors(ListRef<Color32> inColors) { SetListForChannel(Channel::Color, Format::Color, 1, inColors); }
    void SetUVs(int32_t channel, ListRef<Vector2> uvs) { SetUvsImpl(channel, 2, uvs); }

    // An empty array (and a logged error) for an unreadable mesh or a submesh out of range.
    mr::Array<int32_t> GetTriangles(int32_t submesh);
    void SetTriangles(ListRef<int32_t> triangles, int32_t submesh) { SetTriangles(triangles, submesh, true, 0); }
    void SetTriangles(ListRef<int32_t> triangles, int32_t submesh, bool calculateBounds, int32_t baseVertex);
    void Clear() { ClearImpl(true); }
    // Logs and does nothing for an unreadable mesh.
    void RecalculateBounds();

    bool get_canAccess();
    int32_t get_subMeshCount();

    // The bindings.
    mr::Array<int32_t> GetIndicesImpl(int32_t submesh, bool applyBaseVertex);
    bool SetIndicesImpl(int32_t submesh, MeshTopology topology, mr::Ref<mr::Object> indicesArray, int32_t arraySize, bool calculateBounds,
        int32_t baseVertex);
    void PrintErrorCantAccessChannel(Channel channel);
    bool HasChannel(Channel channel);
    void SetArrayForChannelImpl(Channel channel, Format format, int32_t dim, mr::Ref<mr::Object> values, int32_t arraySize);
    mr::Ref<mr::Object> GetAllocArrayFromChannelImpl(Channel channel, Format format, int32_t dim);
    void ClearImpl(bool keepVertexLayout);
    void RecalculateBoundsImpl();

    // The helpers. uvIndex 0 to 3 gives channels 3 to 6; anything else ArgumentException.
    static Channel GetUVChannel(int32_t uvIndex);
    // 3 for positions and normals, 4 for colours and tangents, 2 for texture coordinates.
    static int32_t DefaultDimensionForChannel(Channel channel);
    void SetSizedArrayForChannel(Channel channel, Format format, int32_t dim, mr::Ref<mr::Object> values, int32_t valuesCount);
    bool CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles);
    void SetTrianglesImpl(int32_t submesh, mr::Ref<mr::Object> triangles, int32_t arraySize, bool calculateBounds, int32_t baseVertex)
    {
        SetIndicesImpl(submesh, MeshTopology::Triangles, triangles, arraySize, calculateBounds, baseVertex);
    }

    template <class T>
    mr::Array<T> GetAllocArrayFromChannel(Channel channel, Format format, int32_t dim)
    {
        if (get_canAccess())
        {
            if (HasChannel(channel))
                return mr::Cast<mr::Array<T>>(GetAllocArrayFromChannelImpl(channel, format, dim));
        }
        else
        {
            PrintErrorCantAccessChannel(channel);
        }
        return mr::Array<T>::New(0);
    }
    template <class T>
    mr::Array<T> GetAllocArrayFromChannel(Channel channel)
    {
        return GetAllocArrayFromChannel<T>(channel, Format::Float, DefaultDimensionForChannel(channel));
    }
    template <class T>
    void SetListForChannel(Channel channel, Format format, int32_t dim, ListRef<T> values)
    {
        mr::Ref<mr::Object> list(values);
        const int32_t count = values.ObjectStart() != nullptr ? values->get_Count() : 0;
        SetSizedArrayForChannel(channel, format, dim, NoAllocHelpers::ExtractArrayFromList(list), count);
    }
    template <class T>
    void SetListForChannel(Channel channel, ListRef<T> values)
    {
        SetListForChannel(channel, Format::Float, DefaultDimensionForChannel(channel), values);
    }
    template <class T>
    void SetUvsImpl(int32_t uvIndex, int32_t dim, ListRef<T> uvs)
    {
        if (uvIndex < 0 || uvIndex > 3)
        {
            Debug::LogError(mr::String::FromUtf8(kInvalidUVIndexError));
            return;
        }
        SetListForChannel(GetUVChannel(uvIndex), Format::Float, dim, uvs);
    }
};
} // namespace OndrelEngine
