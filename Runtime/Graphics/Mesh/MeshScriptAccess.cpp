// The mesh's single-channel access for scripts: normals, tangents, colours and texture
// coordinates written from arrays of the vertex count, indices read back widened, triangle lists
// for collision meshes, and channels read out converted to floats or 32-bit colours. Main thread.
#include <cstring>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/TriangleStrips.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace MeshScriptAccessDetail
{
// One channel of `count` vertices of `format` x `dimension` components, packed, as a single-stream
// layout for the vertex conversion.
struct PackedChannel
{
    StreamInfo streams[kMaxVertexStreams];
    ChannelInfo channels[kShaderChannelCount];

    // Only this channel and stream 0 are filled in. The stride is the component size times the
    // dimension, so three 4-byte floats give 12 and the records follow each other without gaps.
    PackedChannel(ShaderChannel channel, VertexFormat format, int dimension)
    {
        channels[channel] = ChannelInfo{0, 0, static_cast<uint8_t>(format), static_cast<uint8_t>(dimension)};
        streams[0].channelMask = 1u << channel;
        streams[0].offset = 0;
        streams[0].stride = static_cast<uint32_t>(GetVertexFormatSize(format) * dimension);
    }
};
} // namespace MeshScriptAccessDetail

// Writes `count` packed records of `format` x `dimension` into `channel`, after the size checks
// every channel setter shares; `name` is the channel's name in the message.
static bool SetPackedChannel(Mesh& mesh, ShaderChannel channel, const void* data, uint32_t count, VertexFormat format, int dimension,
    const char* name)
{
    // Null or empty input means "remove the channel". It is tested before the count check, so an
    // empty array is not reported as out of bounds.
    if (data == nullptr || count == 0)
    {
        // Nothing to remove: the mesh returns early, neither unshared nor marked dirty.
        if (!mesh.GetVertexData().HasChannel(channel))
            return true;
        mesh.UnshareMeshData();
        mesh.RemoveChannel(channel);
        mesh.SetChannelsDirty(1u << channel, false);
        return true;
    }
    if (count != mesh.GetVertexCount())
    {
        ErrorString(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.", name));
        return false;
    }
    // Unsharing must come before the channel is looked up, because the reference below points into
    // the mesh's own vertex data, and everything after this line changes that data.
    mesh.UnshareMeshData();
    const ChannelInfo& current = mesh.GetVertexData().GetChannel(channel);
    if (current.format != format || current.dimension != dimension)
    {
        // A channel in another format or size is made again in the written one.
        if (current.IsValid())
            mesh.RemoveChannel(channel);
        mesh.AddChannel(channel, format, static_cast<uint8_t>(dimension));
    }
    // Looked up after the channel may have been remade, since adding or removing a channel can
    // change the streams, the offsets and the data pointer.
    const VertexData& vertices = mesh.GetVertexData();
    const MeshScriptAccessDetail::PackedChannel source(channel, format, dimension);
    // The mask holds this one channel, so the other channels interleaved in the same stream keep
    // their values.
    CopyVertexDataChannels(count, 1u << channel, source.streams, source.channels, static_cast<const uint8_t*>(data), vertices.GetStreams(),
        vertices.GetChannels().channels, vertices.GetDataPtr());
    mesh.SetChannelsDirty(1u << channel, false);
    return true;
}

void Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    SetPackedChannel(*this, kShaderChannelNormal, normals, count, kVertexFormatFloat, 3, kShaderChannelScriptNames[kShaderChannelNormal]);
}

void Mesh::SetTangents(const Vector4f* tangents, uint32_t count)
{
    SetPackedChannel(*this, kShaderChannelTangent, tangents, count, kVertexFormatFloat, 4, kShaderChannelScriptNames[kShaderChannelTangent]);
}

void Mesh::SetColors(const ColorRGBAf* colors, uint32_t count)
{
    // Removal is left to SetColors32, so that both colour setters treat empty input alike.
    if (colors == nullptr || count == 0)
    {
        SetColors32(nullptr, 0);
        return;
    }
    // Checked before packing, so that a wrong count costs no temporary array.
    if (count != GetVertexCount())
    {
        ErrorString(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
            kShaderChannelScriptNames[kShaderChannelColor]));
        return;
    }
    // Colours are stored as 32-bit values, so the float colours are packed into a temporary array
    // first; it lives until SetColors32 has returned.
    dynamic_array<ColorRGBA32> packed(kMemTempAlloc);
    packed.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
        packed[i] = ColorRGBA32(colors[i]);
    SetColors32(packed.data(), count);
}

void Mesh::SetUv(int uvIndex, const float* uvs, int dimension, uint32_t count)
{
    // Four sets of one to four components are accepted; anything else is ignored without a
    // message. The range check also keeps the sum below inside the texture coordinate channels:
    // index 2 gives kShaderChannelTexCoord0 + 2.
    if (uvIndex < 0 || uvIndex > 3 || dimension < 1 || dimension > 4)
        return;
    const ShaderChannel channel = static_cast<ShaderChannel>(kShaderChannelTexCoord0 + uvIndex);
    SetPackedChannel(*this, channel, uvs, count, kVertexFormatFloat, dimension, kShaderChannelScriptNames[channel]);
}

// The output is cleared first, so a bad sub-mesh index, an empty sub-mesh or absent index data all
// leave it empty; only the bad index logs an error.
void Mesh::GetIndices(dynamic_array<uint32_t>& out, uint32_t subMesh, bool applyBaseVertex) const
{
    out.clear();
    if (subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const SharedMeshData& data = *m_SharedData;
    const SubMesh& s = data.m_SubMeshes[subMesh];
    if (s.indexCount == 0 || GetSubMeshIndexData(subMesh) == nullptr)
        return;
    // The sub-mesh stores a byte offset while GetIndex counts in indices: byte 24 is index 12 with
    // 2-byte indices and index 6 with 4-byte ones.
    const uint32_t first = s.firstByte / data.GetIndexSize();
    const uint32_t add = applyBaseVertex ? s.baseVertex : 0;
    out.resize_uninitialized(s.indexCount);
    for (uint32_t i = 0; i < s.indexCount; ++i)
        out[i] = data.GetIndex(first + i) + add;
}

// The caller's buffer must hold vertex count times component size times dimension bytes. False
// with valid arguments still leaves that buffer zeroed, so a missing channel reads as zeros.
bool Mesh::ExtractChannel(ShaderChannel channel, VertexFormat format, int dimension, void* out) const
{
    const uint32_t count = GetVertexCount();
    const bool packedColor = format == kVertexFormatColor && dimension == 4;
    const bool floats = format == kVertexFormatFloat && dimension >= 1 && dimension <= 4;
    if (out == nullptr || channel < 0 || channel >= kShaderChannelCount || (!packedColor && !floats))
        return false;
    // The factors are widened to size_t before multiplying, so a large mesh does not overflow 32
    // bits.
    std::memset(out, 0, size_t(count) * size_t(GetVertexFormatSize(format)) * size_t(dimension));
    const VertexData& vertices = GetVertexData();
    const ChannelInfo& source = vertices.GetChannel(channel);
    if (!source.IsValid() || count == 0 || !IsVertexFormatConversionSupported(source.format, format))
        return false;
    // The reverse of SetPackedChannel: here the packed layout is the destination and the mesh's
    // own layout the source.
    const MeshScriptAccessDetail::PackedChannel destination(channel, format, dimension);
    CopyVertexDataChannels(count, 1u << channel, vertices.GetStreams(), vertices.GetChannels().channels, vertices.GetDataPtr(),
        destination.streams, destination.channels, static_cast<uint8_t*>(out));
    return true;
}

bool Mesh::HasChannel(int channel) const
{
    return GetVertexData().HasChannel(channel);
}

void Mesh::PrintErrorCantAccessChannel(int channel) const
{
    // The channel arrives as a plain int, so it is range checked before it indexes the name table.
    const char* name = channel >= 0 && channel < kShaderChannelCount ? kShaderChannelScriptNames[channel] : "an unknown channel";
    ErrorString(Format("Not allowed to access %s on mesh '%s' (isReadable is false; Read/Write must be enabled in import settings)", name,
        GetName()));
}

// Appends to the output and does not clear it, because the overload below gathers all sub-meshes
// into one array. Every early return leaves what was already there.
void Mesh::GetTriangles(dynamic_array<uint32_t>& out, uint32_t subMesh, bool applyBaseVertex) const
{
    if (subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const SharedMeshData& data = *m_SharedData;
    const SubMesh& s = data.m_SubMeshes[subMesh];
    if (s.topology == kPrimitiveLines || s.topology == kPrimitiveLineStrip || s.topology == kPrimitivePoints)
    {
        ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID());
        return;
    }
    if (s.indexCount == 0 || GetSubMeshIndexData(subMesh) == nullptr)
        return;
    const uint32_t first = s.firstByte / data.GetIndexSize();
    const uint32_t add = applyBaseVertex ? s.baseVertex : 0;
    // Indices are widened and offset once here, so the three topology branches below all work on
    // the same 32-bit values.
    dynamic_array<uint32_t> stored(kMemTempAlloc);
    stored.resize_uninitialized(s.indexCount);
    for (uint32_t i = 0; i < s.indexCount; ++i)
        stored[i] = data.GetIndex(first + i) + add;
    if (s.topology == kPrimitiveQuads)
    {
        // Each quad gives two triangles that share its first and third corner: 0 1 2 3 becomes 0 1
        // 2 and 0 2 3. Left-over indices are dropped, so 10 indices make 2 quads and 12 output
        // indices.
        out.reserve(out.size() + size_t(s.indexCount / 4) * 6);
        for (uint32_t q = 0; q + 3 < s.indexCount; q += 4)
        {
            const uint32_t* quad = stored.data() + q;
            const uint32_t triangles[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
            out.insert(out.end(), triangles, triangles + 6);
        }
    }
    else if (s.topology == kPrimitiveTriangleStrip)
    {
        // The old size is kept as an offset, not a pointer, because the resize can move the array.
        // The conversion then fills exactly the part that was added.
        const size_t at = out.size();
        out.resize_uninitialized(at + size_t(CountTrianglesInStrip(stored.data(), s.indexCount)) * 3);
        ConvertStripToTriangleList(stored.data(), s.indexCount, out.data() + at);
    }
    else
        out.insert(out.end(), stored.begin(), stored.end());
}

void Mesh::GetTriangles(dynamic_array<uint32_t>& out) const
{
    // The base vertex is applied because the joined list no longer tells which sub-mesh an index
    // came from. A sub-mesh of lines or points logs an error and adds nothing, and the loop goes
    // on.
    out.clear();
    for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
        GetTriangles(out, s, true);
}
