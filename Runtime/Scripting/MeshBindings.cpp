// The natives of OndrelEngine.Mesh: creation, channels read into new arrays of their managed
// element type and written from the script's array (its first arraySize elements), indices per
// submesh, clearing and bounds. Each checks the managed array it is given against the channel's
// element type and the count against the array's length, so a wrong array is a logged error and
// no change, never a read past its end. A null or destroyed mesh raises NullReferenceException.
// Main thread.
#include <cstring>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Utilities/Format.h"

namespace MeshBindings
{
// The managed vertex-channel format that asks for 32-bit colours.
constexpr int32_t kChannelTypeFloat = 0;

Mesh& Self(ScriptingObjectPtr self)
{
    return Scripting::NativeOrRaise<Mesh>(self);
}

const char* ChannelName(int32_t channel)
{
    return channel >= 0 && channel < kShaderChannelCount ? kShaderChannelScriptNames[channel] : "an unknown channel";
}

// Bytes of one managed element a channel is read into or written from; 0 when the channel,
// format and dimension name no array the script API makes.
int32_t ElementBytes(int32_t channel, int32_t format, int32_t dimension)
{
    switch (channel)
    {
    case kShaderChannelVertex:
    case kShaderChannelNormal:
        return 12;
    case kShaderChannelTangent:
        return 16;
    case kShaderChannelColor:
        return format != kChannelTypeFloat ? 4 : 16;
    case kShaderChannelTexCoord0:
    case kShaderChannelTexCoord1:
    case kShaderChannelTexCoord2:
    case kShaderChannelTexCoord3:
        return dimension >= 2 && dimension <= 4 ? dimension * 4 : 0;
    default:
        return 0;
    }
}

// The managed element class of a channel's array (null when the class cache lacks it).
ScriptingClassPtr ElementClass(int32_t channel, int32_t format, int32_t dimension)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (channel == kShaderChannelColor)
        return format != kChannelTypeFloat ? core.color32 : core.color;
    switch (ElementBytes(channel, format, dimension))
    {
    case 8:
        return core.vector2;
    case 12:
        return core.vector3;
    case 16:
        return core.vector4;
    default:
        return nullptr;
    }
}

// The array's first `count` elements when they are `elementBytes` wide and the array holds that
// many; otherwise an error naming `what`, and false. A null array or a count of 0 is no data.
bool CheckedElements(ScriptingArrayPtr array, int32_t count, int32_t elementBytes, const char* what, const void*& data, uint32_t& outCount)
{
    data = nullptr;
    outCount = 0;
    if (array == nullptr || count == 0)
        return true;
    if (count < 0)
    {
        ErrorString(Format("Mesh.%s: the element count %d is negative.", what, count));
        return false;
    }
    const uint32_t size = array->GetClass() != nullptr ? array->GetClass()->m_ElementSize : 0;
    if (static_cast<int32_t>(size) != elementBytes)
    {
        ErrorString(Format("Mesh.%s: the supplied array's elements are %u bytes, the channel's are %d.", what, size, elementBytes));
        return false;
    }
    if (static_cast<size_t>(count) > Scripting::GetArrayLength(array))
    {
        // The count travels apart from the array: one past its end would read outside it.
        if (std::strcmp(what, "triangles") == 0)
            ErrorString(Format("Mesh.%s: the element count %d is larger than the supplied array (%zu).", what, count, Scripting::GetArrayLength(array)));
        else
            ErrorString(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", what));
        return false;
    }
    data = Scripting::GetArrayElementAddress(array, 0, static_cast<size_t>(elementBytes));
    outCount = static_cast<uint32_t>(count);
    return true;
}

void Mesh_Internal_Create(ScriptingObjectPtr self)
{
    // Without a wrapper to own it the mesh would be reachable from nothing.
    if (self == nullptr)
        Scripting::RaiseNullException("(null)");
    Mesh* mesh = ONDREL_NEW(Mesh, kMemBaseObject)(kMemBaseObject);
    Object::AllocateAndAssignInstanceID(mesh);
    mesh->Reset();
    Scripting::ConnectWrapperToNative(self, mesh);
    mesh->AfterLoad(4);
}

bool Mesh_get_canAccess(ScriptingObjectPtr self)
{
    return Self(self).CanAccess();
}

int32_t Mesh_get_subMeshCount(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(Self(self).GetSubMeshCount());
}

bool Mesh_HasChannel(ScriptingObjectPtr self, int32_t channel)
{
    return Self(self).HasChannel(channel);
}

void Mesh_PrintErrorCantAccessChannel(ScriptingObjectPtr self, int32_t channel)
{
    Self(self).PrintErrorCantAccessChannel(channel);
}

void Mesh_ClearImpl(ScriptingObjectPtr self, bool keepVertexLayout)
{
    Self(self).Clear(keepVertexLayout);
}

void Mesh_RecalculateBoundsImpl(ScriptingObjectPtr self)
{
    Self(self).RecalculateBounds();
}

ScriptingArrayPtr Mesh_GetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh, bool applyBaseVertex)
{
    const Mesh& mesh = Self(self);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    // A negative submesh reads as one past every list, so the engine reports it.
    mesh.GetIndices(indices, static_cast<uint32_t>(subMesh), applyBaseVertex);
    ScriptingClassPtr element = GetCommonScriptingClasses().int32;
    if (element == nullptr)
        return nullptr;
    ScriptingArrayPtr array = Scripting::NewArray(element, sizeof(int32_t), indices.size());
    if (!indices.empty())
        std::memcpy(Scripting::GetArrayElementAddress(array, 0, sizeof(int32_t)), indices.data(), indices.size() * sizeof(uint32_t));
    return array;
}

bool Mesh_SetIndicesImpl(ScriptingObjectPtr self, int32_t subMesh, int32_t topology, ScriptingArrayPtr indices, int32_t arraySize,
    bool calculateBounds, int32_t baseVertex)
{
    Mesh& mesh = Self(self);
    const void* data = nullptr;
    uint32_t count = 0;
    if (!CheckedElements(indices, arraySize, sizeof(int32_t), "triangles", data, count))
        return false;
    // Indices that are given but cannot be read are refused by the engine as missing.
    if (indices == nullptr && arraySize > 0)
        count = static_cast<uint32_t>(arraySize);
    if (subMesh == -1)
    {
        if (mesh.GetSubMeshCount() != 1)
            mesh.SetSubMeshCount(1, true);
        subMesh = 0;
    }
    const uint32_t flags = Mesh::kIndicesMarkCollisionDirty | (calculateBounds ? 0u : Mesh::kIndicesSkipBounds);
    return mesh.SetIndices(data, count, static_cast<uint32_t>(subMesh), static_cast<MeshTopology>(topology), flags,
        static_cast<uint32_t>(baseVertex));
}

void Mesh_SetArrayForChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension, ScriptingArrayPtr values,
    int32_t arraySize)
{
    Mesh& mesh = Self(self);
    const int32_t bytes = ElementBytes(channel, format, dimension);
    // Texture coordinates of another dimension, and channels outside the table, are not written.
    if (bytes == 0)
        return;
    const void* data = nullptr;
    uint32_t count = 0;
    if (!CheckedElements(values, arraySize, bytes, ChannelName(channel), data, count))
        return;
    switch (channel)
    {
    case kShaderChannelVertex:
        mesh.SetVertices(static_cast<const Vector3f*>(data), count);
        break;
    case kShaderChannelNormal:
        mesh.SetNormals(static_cast<const Vector3f*>(data), count);
        break;
    case kShaderChannelTangent:
        mesh.SetTangents(static_cast<const Vector4f*>(data), count);
        break;
    case kShaderChannelColor:
        if (format != kChannelTypeFloat)
            mesh.SetColors32(static_cast<const ColorRGBA32*>(data), count);
        else
            mesh.SetColors(static_cast<const ColorRGBAf*>(data), count);
        break;
    default:
        mesh.SetUv(channel - kShaderChannelTexCoord0, static_cast<const float*>(data), dimension, count);
        break;
    }
}

ScriptingArrayPtr Mesh_GetAllocArrayFromChannelImpl(ScriptingObjectPtr self, int32_t channel, int32_t format, int32_t dimension)
{
    const Mesh& mesh = Self(self);
    const int32_t bytes = ElementBytes(channel, format, dimension);
    ScriptingClassPtr element = bytes != 0 ? ElementClass(channel, format, dimension) : nullptr;
    if (element == nullptr)
        return nullptr;
    const uint32_t count = mesh.GetVertexCount();
    ScriptingArrayPtr array = Scripting::NewArray(element, bytes, count);
    if (count == 0)
        return array;
    void* out = Scripting::GetArrayElementAddress(array, 0, static_cast<size_t>(bytes));
    const bool packedColor = channel == kShaderChannelColor && format != kChannelTypeFloat;
    mesh.ExtractChannel(static_cast<ShaderChannel>(channel), packedColor ? kVertexFormatColor : kVertexFormatFloat, packedColor ? 4 : bytes / 4, out);
    return array;
}
} // namespace MeshBindings

#define ONDREL_MESH_ICALL(method, function) \
    ONDREL_INTERNAL_CALL_REGISTRATION(Register_Mesh_##method, "OndrelEngine.Mesh::" #method, &MeshBindings::function)
ONDREL_MESH_ICALL(Internal_Create, Mesh_Internal_Create);
ONDREL_MESH_ICALL(get_canAccess, Mesh_get_canAccess);
ONDREL_MESH_ICALL(get_subMeshCount, Mesh_get_subMeshCount);
ONDREL_MESH_ICALL(HasChannel, Mesh_HasChannel);
ONDREL_MESH_ICALL(PrintErrorCantAccessChannel, Mesh_PrintErrorCantAccessChannel);
ONDREL_MESH_ICALL(ClearImpl, Mesh_ClearImpl);
ONDREL_MESH_ICALL(RecalculateBoundsImpl, Mesh_RecalculateBoundsImpl);
ONDREL_MESH_ICALL(GetIndicesImpl, Mesh_GetIndicesImpl);
ONDREL_MESH_ICALL(SetIndicesImpl, Mesh_SetIndicesImpl);
ONDREL_MESH_ICALL(SetArrayForChannelImpl, Mesh_SetArrayForChannelImpl);
ONDREL_MESH_ICALL(GetAllocArrayFromChannelImpl, Mesh_GetAllocArrayFromChannelImpl);
#undef ONDREL_MESH_ICALL
