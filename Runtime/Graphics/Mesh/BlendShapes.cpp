/*
 * Turns channel weights into weighted frames and adds their displacements to vertices. Both entry
 * points walk the channels through BlendShapeWeightChannel, which picks the frames and hands them
 * to a callback. For whole meshes the callback is ApplyBlendShapeFrame, which runs over all
 * displacements of the frame; for four sampled vertices it searches the frame for each of them.
 * Contributions add up, so several channels may move the same vertex, and the blend-shape data is
 * only read.
 */
#include "Runtime/Graphics/Mesh/BlendShapes.h"

#include <cstring>

#include "Runtime/Utilities/Checksum.h"

namespace
{
// Chosen once per frame as a template argument, so the loop over displacements carries no test for
// normals or tangents. Each variant includes the channels of the one before it.
enum BlendShapeFrameVariant
{
    kPositionOnly,
    kPositionNormal,
    kPositionNormalTangent
};

// Touches exactly three floats, so the fourth component of a tangent keeps its value.
inline void BlendShapeAddScaled(uint8_t* target, const Vector3f& delta, float weight)
{
    float* f = reinterpret_cast<float*>(target);
    float v[3];
    std::memcpy(v, f, sizeof(v));
    v[0] += delta.x * weight;
    v[1] += delta.y * weight;
    v[2] += delta.z * weight;
    std::memcpy(f, v, sizeof(v));
}

template<BlendShapeFrameVariant Variant>
void BlendShapeAddFrame(const BlendShapeVertex* displacements, uint32_t count, const BlendShapeApplyJob& job, uint8_t* destination, float weight)
{
    const uint32_t vertexCount = static_cast<uint32_t>(job.vertexCount);
    const size_t stride = static_cast<size_t>(job.stride);
    for (uint32_t i = 0; i < count; ++i)
    {
        const BlendShapeVertex& d = displacements[i];
        // An index outside the vertex copy would write past the destination, so that displacement
        // is skipped and the others still apply.
        if (d.index >= vertexCount)
            continue;
        uint8_t* vertex = destination + d.index * stride;
        // The position sits at the start of the vertex; only normal and tangent have offsets in
        // the job.
        BlendShapeAddScaled(vertex, d.vertex, weight);
        if constexpr (Variant != kPositionOnly)
            BlendShapeAddScaled(vertex + job.normalOffset, d.normal, weight);
        if constexpr (Variant == kPositionNormalTangent)
            BlendShapeAddScaled(vertex + job.tangentOffset, d.tangent, weight);
    }
}

// True when the frame's displacements lie inside the data.
bool BlendShapeFrameFits(const MeshBlendShape& frame, const BlendShapeData& data)
{
    // Added in 64 bits, because a 32-bit sum of a large firstVertex and the count could wrap to a
    // small number and pass.
    return uint64_t(frame.firstVertex) + frame.vertexCount <= data.vertices.size();
}

// Calls apply(frameIndex, frameWeight) for the one or two frames a channel weight reaches.
template<class Apply>
void BlendShapeWeightChannel(const BlendShapeData& data, const MeshBlendShapeChannel& channel, float w, Apply&& apply)
{
    // Written as a negated comparison so that a NaN weight also returns here.
    if (!(w > kBlendShapeWeightEpsilon))
        return;
    const int32_t first = channel.frameIndex;
    const int32_t n = channel.frameCount;
    if (first < 0 || n <= 0 || int64_t(first) + n > int64_t(data.fullWeights.size()) || int64_t(first) + n > int64_t(data.shapes.size()))
        return;
    const float* full = data.fullWeights.data() + first;
    // Below the first full weight the frame fades in from the undeformed mesh: full weight 50 and
    // w 25 give 0.5. A single frame also comes here above its full weight, and the callbacks clamp
    // the result to 1.
    if (w < full[0] || n == 1)
    {
        apply(first, w / full[0]);
        return;
    }
    int32_t j = 0;
    // Relies on full weights in ascending order. With {50, 100} and w 75, j stays 0 and both
    // frames get 0.5; with w 120, j reaches 1, the last frame.
    while (j < n - 1 && full[j + 1] < w)
        ++j;
    // Beyond the last frame's full weight the last frame applies whole (no extrapolation).
    if (j == n - 1)
    {
        apply(first + j, 1.0f);
        return;
    }
    const float lo = full[j];
    const float hi = full[j + 1];
    // Two frames at the same full weight: the later one applies whole.
    const float t = hi > lo ? (w - lo) / (hi - lo) : 1.0f;
    apply(first + j, 1.0f - t);
    apply(first + j + 1, t);
}
} // namespace

uint32_t CalculateBlendShapeNameHash(const char* name)
{
    // A null name hashes like an empty one.
    return name != nullptr ? ComputeCRC32(name, std::strlen(name)) : ComputeCRC32("", 0);
}

void ApplyBlendShapeFrame(const MeshBlendShape& frame, const BlendShapeData& data, const BlendShapeApplyJob& job, void* destination, float weight)
{
    if (!(weight > kBlendShapeWeightEpsilon) || !BlendShapeFrameFits(frame, data))
        return;
    weight = weight > 1.0f ? 1.0f : weight;
    const BlendShapeVertex* displacements = data.vertices.data() + frame.firstVertex;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Tangents are applied only together with normals: a frame with tangents but no normals moves
    // positions alone.
    if (job.hasNormals && job.hasTangents && frame.hasNormals && frame.hasTangents)
        BlendShapeAddFrame<kPositionNormalTangent>(displacements, frame.vertexCount, job, out, weight);
    else if (job.hasNormals && frame.hasNormals)
        BlendShapeAddFrame<kPositionNormal>(displacements, frame.vertexCount, job, out, weight);
    else
        BlendShapeAddFrame<kPositionOnly>(displacements, frame.vertexCount, job, out, weight);
}

void ApplyBlendShapes(const BlendShapeApplyJob& job, void* destination)
{
    // When destination is the source itself there is nothing to copy, and the displacements are
    // added in place.
    if (job.vertexCount > 0 && job.stride > 0 && destination != job.sourceVertices)
        std::memcpy(destination, job.sourceVertices, size_t(job.vertexCount) * size_t(job.stride));
    if (job.blendShapes == nullptr)
        return;
    const BlendShapeData& data = *job.blendShapes;
    const size_t channels = data.channels.size() < size_t(job.weightCount > 0 ? job.weightCount : 0) ? data.channels.size() : size_t(job.weightCount);
    for (size_t i = 0; i < channels; ++i)
        BlendShapeWeightChannel(data, data.channels[i], job.weights[i],
            [&](int32_t frame, float weight) { ApplyBlendShapeFrame(data.shapes[size_t(frame)], data, job, destination, weight); });
}

void ApplyBlendShapesToSampledVertices(const BlendShapeApplyJob& job, const uint32_t vertexIndices[4], float positions[12], float normals[12])
{
    if (job.blendShapes == nullptr)
        return;
    const BlendShapeData& data = *job.blendShapes;
    const size_t channels = data.channels.size() < size_t(job.weightCount > 0 ? job.weightCount : 0) ? data.channels.size() : size_t(job.weightCount);
    for (size_t i = 0; i < channels; ++i)
    {
        BlendShapeWeightChannel(data, data.channels[i], job.weights[i], [&](int32_t frameIndex, float weight) {
            const MeshBlendShape& frame = data.shapes[size_t(frameIndex)];
            if (!(weight > kBlendShapeWeightEpsilon) || !BlendShapeFrameFits(frame, data))
                return;
            weight = weight > 1.0f ? 1.0f : weight;
            const bool withNormals = job.hasNormals && frame.hasNormals;
            const BlendShapeVertex* begin = data.vertices.data() + frame.firstVertex;
            // The binary search needs the frame's displacements sorted by ascending vertex index.
            // Each of the four lanes is searched separately, so the same vertex may be requested
            // more than once.
            for (int k = 0; k < 4; ++k)
            {
                // The first displacement whose index is not below the requested one.
                uint32_t lo = 0, hi = frame.vertexCount;
                while (lo < hi)
                {
                    const uint32_t mid = lo + (hi - lo) / 2;
                    if (begin[mid].index < vertexIndices[k])
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                // A vertex this frame does not move has no entry, and its lane stays as it was.
                if (lo == frame.vertexCount || begin[lo].index != vertexIndices[k])
                    continue;
                const BlendShapeVertex& d = begin[lo];
                positions[k] += d.vertex.x * weight;
                positions[4 + k] += d.vertex.y * weight;
                positions[8 + k] += d.vertex.z * weight;
                if (withNormals)
                {
                    normals[k] += d.normal.x * weight;
                    normals[4 + k] += d.normal.y * weight;
                    normals[8 + k] += d.normal.z * weight;
                }
            }
        });
    }
}
