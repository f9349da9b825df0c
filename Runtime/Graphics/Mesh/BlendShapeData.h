// A mesh's blend shapes as the mesh core uses them: the per-vertex displacements of every frame,
// the frames, the named channels and their full weights. Part of the Mesh object (not of its
// shared data); main thread. Channel lookups compare name hashes (the CRC-32 of the name).
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/InternedString.h"
#include "Runtime/Math/Vector3.h"

// One displacement of one frame: position, normal and tangent (x, y, z) offsets of a vertex.
struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index = 0;
};

// One frame: its displacements are vertices[firstVertex ...] for vertexCount entries.
struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};

// A named channel owning frames frameIndex .. frameIndex + frameCount - 1.
struct MeshBlendShapeChannel
{
    InternedString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
};

struct BlendShapeData
{
    explicit BlendShapeData(MemLabelId label) : vertices(label), shapes(label), channels(label), fullWeights(label) {}

    uint32_t GetChannelCount() const { return static_cast<uint32_t>(channels.size()); }
    /// The first channel with this name hash; -1 when none has it.
    int GetChannelIndex(uint32_t nameHash) const
    {
        for (size_t i = 0; i < channels.size(); ++i)
            if (channels[i].nameHash == nameHash)
                return static_cast<int>(i);
        return -1;
    }
    /// The channel's name; "" for an index outside the channels.
    const char* GetChannelName(int index) const
    {
        if (index < 0 || static_cast<size_t>(index) >= channels.size())
            return "";
        const char* name = channels[static_cast<size_t>(index)].name.c_str();
        return name != nullptr ? name : "";
    }
    /// Frees every array and releases the channel names.
    void Clear()
    {
        vertices.clear_and_free();
        shapes.clear_and_free();
        channels.clear_and_free();
        fullWeights.clear_and_free();
    }

    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<MeshBlendShape> shapes;
    dynamic_array<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights;
};
