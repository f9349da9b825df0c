// OndrelEngine.Mesh's bindings, helpers and description.
#include "Managed/OndrelEngine/CoreModule/Mesh.h"

#include "Platform/ManagedRuntime/InternalCallRegistry.h"

namespace OndrelEngine
{
using MeshRef = mr::Ref<Mesh>;
using ObjectRef = mr::Ref<mr::Object>;

// Ties the script-side mesh to the engine: thin wrappers pass the mesh and their arguments to
// engine functions found by signature string, and the helpers around them test readability and
// ranges first. Channel lists arrive from the header's setters through SetSizedArrayForChannel and
// go on to SetArrayForChannelImpl; triangle lists pass CheckCanAccessSubmesh before
// SetTrianglesImpl hands them to SetIndicesImpl. Failed access checks log an error and return
// normally, while the two channel-mapping helpers throw ArgumentException. The descriptions at the
// end register the enums and the class with the runtime.
void Mesh::ctor()
{
    Base::ctor();
    Internal_Create(MeshRef(this));
}

void Mesh::Internal_Create(MeshRef self)
{
    // The string names the engine function by its managed signature and the pointer type gives its
    // native shape. The compiler cannot compare the two, so change them together. This method is
    // static, so the mesh appears in the string as well.
    MR_ICALL("OndrelEngine.Mesh::Internal_Create(OndrelEngine.Mesh)", void (*)(MeshRef))(self);
}

mr::Array<int32_t> Mesh::GetTriangles(int32_t submesh)
{
    // The check has already logged the reason, with "indices" as the wording chosen by false. The
    // caller gets an empty array, not null, and can read its length without a test.
    if (!CheckCanAccessSubmesh(submesh, false))
        return mr::Array<int32_t>::New(0);
    return GetIndicesImpl(submesh, true);
}

void Mesh::SetTriangles(ListRef<int32_t> triangles, int32_t submesh, bool calculateBounds, int32_t baseVertex)
{
    if (!CheckCanAccessSubmesh(submesh, true))
        return;
    // A null list counts as 0 because get_Count needs an object. The count travels separately
    // since a list's backing array can be longer than its contents: 6 indices in an array with
    // room for 8 pass 6, which leaves the 2 spare slots out.
    const int32_t count = triangles.ObjectStart() != nullptr ? triangles->get_Count() : 0;
    SetTrianglesImpl(submesh, NoAllocHelpers::ExtractArrayFromList(ObjectRef(triangles)), count, calculateBounds, baseVertex);
}

void Mesh::RecalculateBounds()
{
    if (get_canAccess())
        RecalculateBoundsImpl();
    else
        Debug::LogError(mr::String::Concat(mr::String::FromUtf8("Not allowed to call RecalculateBounds() on mesh '"), get_name(),
                            mr::String::FromUtf8("'")),
            mr::Ref<Object>(this));
}

bool Mesh::get_canAccess()
{
    // For an instance method the string lists only the managed parameters, here none, yet the
    // native function still takes the mesh as its first argument.
    return MR_ICALL("OndrelEngine.Mesh::get_canAccess()", bool (*)(MeshRef))(MeshRef(this));
}

int32_t Mesh::get_subMeshCount()
{
    return MR_ICALL("OndrelEngine.Mesh::get_subMeshCount()", int32_t (*)(MeshRef))(MeshRef(this));
}

mr::Array<int32_t> Mesh::GetIndicesImpl(int32_t submesh, bool applyBaseVertex)
{
    return MR_ICALL("OndrelEngine.Mesh::GetIndicesImpl(System.Int32,System.Boolean)", mr::Array<int32_t> (*)(MeshRef, int32_t, bool))(
        MeshRef(this), submesh, applyBaseVertex);
}

bool Mesh::SetIndicesImpl(int32_t submesh, MeshTopology topology, ObjectRef indicesArray, int32_t arraySize, bool calculateBounds,
    int32_t baseVertex)
{
    return MR_ICALL("OndrelEngine.Mesh::SetIndicesImpl(System.Int32,OndrelEngine.MeshTopology,System.Array,System.Int32,System.Boolean,"
                    "System.Int32)",
        bool (*)(MeshRef, int32_t, MeshTopology, ObjectRef, int32_t, bool, int32_t))(
        MeshRef(this), submesh, topology, indicesArray, arraySize, calculateBounds, baseVertex);
}

void Mesh::PrintErrorCantAccessChannel(Channel channel)
{
    // A nested type is spelled with a slash after its outer class in these signatures, unlike the
    // :: of the C++ name.
    MR_ICALL("OndrelEngine.Mesh::PrintErrorCantAccessChannel(OndrelEngine.Mesh/InternalShaderChannel)", void (*)(MeshRef, Channel))(
        MeshRef(this), channel);
}

bool Mesh::HasChannel(Channel channel)
{
    return MR_ICALL("OndrelEngine.Mesh::HasChannel(OndrelEngine.Mesh/InternalShaderChannel)", bool (*)(MeshRef, Channel))(
        MeshRef(this), channel);
}

void Mesh::SetArrayForChannelImpl(Channel channel, Format format, int32_t dim, ObjectRef values, int32_t arraySize)
{
    // dim counts elements of the given format: Vector3 positions go as Float with 3, Color32
    // colours as Color with 1.
    MR_ICALL("OndrelEngine.Mesh::SetArrayForChannelImpl(OndrelEngine.Mesh/InternalShaderChannel,OndrelEngine.Mesh/"
             "InternalVertexChannelType,System.Int32,System.Array,System.Int32)",
        void (*)(MeshRef, Channel, Format, int32_t, ObjectRef, int32_t))(MeshRef(this), channel, format, dim, values, arraySize);
}

ObjectRef Mesh::GetAllocArrayFromChannelImpl(Channel channel, Format format, int32_t dim)
{
    // The result is untyped; GetAllocArrayFromChannel casts it to an array of T, so T has to agree
    // with format and dim, such as Vector4 with Float and 4.
    return MR_ICALL("OndrelEngine.Mesh::GetAllocArrayFromChannelImpl(OndrelEngine.Mesh/InternalShaderChannel,OndrelEngine.Mesh/"
                    "InternalVertexChannelType,System.Int32)",
        ObjectRef (*)(MeshRef, Channel, Format, int32_t))(MeshRef(this), channel, format, dim);
}

void Mesh::ClearImpl(bool keepVertexLayout)
{
    MR_ICALL("OndrelEngine.Mesh::ClearImpl(System.Boolean)", void (*)(MeshRef, bool))(MeshRef(this), keepVertexLayout);
}

void Mesh::RecalculateBoundsImpl()
{
    MR_ICALL("OndrelEngine.Mesh::RecalculateBoundsImpl()", void (*)(MeshRef))(MeshRef(this));
}

Mesh::Channel Mesh::GetUVChannel(int32_t uvIndex)
{
    // The unsigned cast covers both ends in one test: -1 becomes 4294967295 and is rejected just
    // like 4. SetUvsImpl tests the range itself and logs, so a bad index from SetUVs never gets
    // this far.
    if (static_cast<uint32_t>(uvIndex) > 3u)
        mr::Throw<System::ArgumentException>(mr::String::FromUtf8(kBadUVIndex), mr::String::FromUtf8("uvIndex"));
    // Works because TexCoord0 to TexCoord3 are numbered 3 to 6 without a gap: uvIndex 2 gives 5,
    // TexCoord2. Renumbering the enum would break it.
    return static_cast<Channel>(uvIndex + 3);
}

int32_t Mesh::DefaultDimensionForChannel(Channel channel)
{
    switch (channel)
    {
    case Channel::Vertex:
    case Channel::Normal:
        return 3;
    // The 4 applies to colours stored as floats. The Color32 accessors bypass this function and
    // pass Format::Color with dimension 1.
    case Channel::Color:
    case Channel::Tangent:
        return 4;
    case Channel::TexCoord0:
    case Channel::TexCoord1:
    case Channel::TexCoord2:
    case Channel::TexCoord3:
        return 2;
    }
    // Reached only by a value outside the enumerators, such as 8 cast to Channel. No return
    // follows, so the function depends on Throw not coming back.
    mr::Throw<System::ArgumentException>(mr::String::FromUtf8(kBadChannel), mr::String::FromUtf8("channel"));
}

void Mesh::SetSizedArrayForChannel(Channel channel, Format format, int32_t dim, ObjectRef values, int32_t valuesCount)
{
    // The list setters all end here, and this is the one readability test on their way;
    // SetArrayForChannelImpl adds none. A refused write returns like a successful one, with only
    // the logged error to tell them apart.
    if (get_canAccess())
        SetArrayForChannelImpl(channel, format, dim, values, valuesCount);
    else
        PrintErrorCantAccessChannel(channel);
}

bool Mesh::CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles)
{
    const char* what = errorAboutTriangles ? "triangles" : "indices";
    // Readability comes first, so an unreadable mesh with a bad index logs one error, and the
    // submesh count is not asked for.
    if (!get_canAccess())
    {
        Debug::LogError(mr::String::Concat(mr::String::FromUtf8((std::string("Not allowed to access ") + what + " on mesh '").c_str()),
            get_name(), mr::String::FromUtf8("' (isReadable is false; Read/Write must be enabled in import settings)")));
        return false;
    }
    // With 2 submeshes, 0 and 1 pass, while -1 and 2 log the error below.
    if (submesh >= 0 && submesh < get_subMeshCount())
        return true;
    Debug::LogError(mr::String::FromUtf8((std::string("Failed accessing ") + what + ". Submesh index is out of bounds.").c_str()),
        mr::Ref<Object>(this));
    return false;
}
} // namespace OndrelEngine

MR_DESCRIBE_ENUM(OndrelEngine::MeshTopology, c)
{
    using M = OndrelEngine::MeshTopology;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "MeshTopology");
    // The values have a gap, Triangles being 0 and Quads 2, so each name is paired with its
    // enumerator and not with a position.
    c.Value("Triangles", M::Triangles).Value("Quads", M::Quads).Value("Lines", M::Lines).Value("LineStrip", M::LineStrip).Value("Points", M::Points);
}

MR_DESCRIBE_ENUM(OndrelEngine::Mesh::InternalShaderChannel, c)
{
    using M = OndrelEngine::Mesh::InternalShaderChannel;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "InternalShaderChannel");
    c.Value("Vertex", M::Vertex).Value("Normal", M::Normal).Value("Color", M::Color).Value("TexCoord0", M::TexCoord0);
    c.Value("TexCoord1", M::TexCoord1).Value("TexCoord2", M::TexCoord2).Value("TexCoord3", M::TexCoord3).Value("Tangent", M::Tangent);
}

MR_DESCRIBE_ENUM(OndrelEngine::Mesh::InternalVertexChannelType, c)
{
    using M = OndrelEngine::Mesh::InternalVertexChannelType;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "InternalVertexChannelType");
    c.Value("Float", M::Float).Value("Color", M::Color);
}

MR_DESCRIBE(OndrelEngine::Mesh, c)
{
    using OndrelEngine::Mesh;
    c.Name(OndrelEngine::kCoreModuleAssembly, "OndrelEngine", "Mesh").Sealed().Nested<Mesh::InternalShaderChannel>().Nested<Mesh::InternalVertexChannelType>();
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Internal_Create, mr::Private);
    MR_PROPERTY_GET(c, vertices);
    MR_PROPERTY_GET(c, normals);
    MR_PROPERTY_GET(c, tangents);
    MR_PROPERTY_GET(c, uv);
    MR_PROPERTY_GET(c, uv2);
    MR_PROPERTY_GET(c, uv3);
    MR_PROPERTY_GET(c, uv4);
    MR_PROPERTY_GET(c, colors32);
    MR_METHOD(c, SetVertices, mr::Public);
    MR_METHOD(c, SetNormals, mr::Public);
    MR_METHOD(c, SetTangents, mr::Public);
    MR_METHOD(c, SetColors, mr::Public);
    MR_METHOD(c, SetUVs, mr::Public);
    MR_METHOD(c, GetTriangles, mr::Public);
    // SetTriangles is overloaded, so each entry spells out its signature to pick one; the name
    // alone would be ambiguous.
    MR_METHOD_SIG(c, SetTriangles, mr::Public, void(OndrelEngine::ListRef<int32_t>, int32_t));
    MR_METHOD_SIG(c, SetTriangles, mr::Public, void(OndrelEngine::ListRef<int32_t>, int32_t, bool, int32_t));
    MR_METHOD(c, Clear, mr::Public);
    MR_METHOD(c, RecalculateBounds, mr::Public);
    MR_PROPERTY_GET(c, canAccess);
    MR_PROPERTY_GET(c, subMeshCount);
    // From here on the members are described as private although the C++ class declares them
    // public, which lets other C++ code call them directly.
    MR_METHOD(c, GetIndicesImpl, mr::Private);
    MR_METHOD(c, SetIndicesImpl, mr::Private);
    MR_METHOD(c, PrintErrorCantAccessChannel, mr::Private);
    MR_METHOD(c, HasChannel, mr::Private);
    MR_METHOD(c, SetArrayForChannelImpl, mr::Private);
    MR_METHOD(c, GetAllocArrayFromChannelImpl, mr::Private);
    MR_METHOD(c, ClearImpl, mr::Private);
    MR_METHOD(c, RecalculateBoundsImpl, mr::Private);
    MR_STATIC_METHOD(c, GetUVChannel, mr::Private);
    MR_STATIC_METHOD(c, DefaultDimensionForChannel, mr::Private);
    MR_METHOD(c, SetSizedArrayForChannel, mr::Private);
    MR_METHOD(c, CheckCanAccessSubmesh, mr::Private);
    MR_METHOD(c, SetTrianglesImpl, mr::Private);
}
