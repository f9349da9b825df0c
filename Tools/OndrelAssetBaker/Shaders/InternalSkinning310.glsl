#version 310 es
// The built-in skinning kernels for OpenGL ES 3.1: one bind-pose vertex per invocation, 64 to a
// group, skinned by the blend of its bones' matrices into the output stream.
//
// One text makes the twelve kernels: whoever builds them puts three defines after the version
// line (kernel k: BONES 1 for k 0-3, 2 for 4-7, 4 for 8-11; NORMALS k & 1; TANGENTS k & 2), so
// no kernel branches on the vertex format.
//
// Buffers, all tightly packed 32-bit words:
// - g_mBones: the skin matrices, column-major 4 x 4 floats (64 bytes each);
// - g_SourceVBO and g_MeshVertsOut: the skinned stream of the mesh, per vertex a float3
//   position, a float3 normal when NORMALS, a float4 tangent when TANGENTS;
// - g_SourceSkin: per vertex the bone index (1 bone), or BONES float weights then BONES indices.
// Positions take the matrix's translation, normals and tangents its upper 3 x 3 only; a tangent's
// w is kept. A tangent without a normal is copied unchanged, as the CPU kernels copy it.
#ifndef BONES
#define BONES 4
#endif
#ifndef NORMALS
#define NORMALS 1
#endif
#ifndef TANGENTS
#define TANGENTS 1
#endif

#define STRIDE (3 + 3 * NORMALS + 4 * TANGENTS)
#define TANGENT_OFFSET (3 + 3 * NORMALS)
#define SKIN_WORDS (BONES == 1 ? 1 : 2 * BONES)

layout(local_size_x = 64) in;

layout(std430, binding = 0) readonly buffer g_mBones
{
    mat4 bones[];
};
layout(std430, binding = 1) readonly buffer g_SourceVBO
{
    float sourceVertices[];
};
layout(std430, binding = 2) readonly buffer g_SourceSkin
{
    uint skin[];
};
layout(std430, binding = 3) writeonly buffer g_MeshVertsOut
{
    float outputVertices[];
};
uniform int g_VertCount;

// The upper 3 x 3 of m applied to d, in the CPU kernels' order of operations.
vec3 SkinDirection(mat4 m, vec3 d)
{
    vec3 r = m[0].xyz * d.x;
    r += m[1].xyz * d.y;
    r += m[2].xyz * d.z;
    return r;
}

vec3 SourceVector3(uint at)
{
    return vec3(sourceVertices[at], sourceVertices[at + 1u], sourceVertices[at + 2u]);
}

void WriteVector3(uint at, vec3 v)
{
    outputVertices[at] = v.x;
    outputVertices[at + 1u] = v.y;
    outputVertices[at + 2u] = v.z;
}

void main()
{
    uint vertex = gl_GlobalInvocationID.x;
    if (vertex >= uint(g_VertCount))
        return;

    uint record = vertex * uint(SKIN_WORDS);
#if BONES == 1
    mat4 m = bones[skin[record]];
#else
    // The first bone scaled by its weight, then each further bone added at its weight.
    mat4 m = bones[skin[record + uint(BONES)]] * uintBitsToFloat(skin[record]);
    for (int k = 1; k < BONES; ++k)
        m += bones[skin[record + uint(BONES + k)]] * uintBitsToFloat(skin[record + uint(k)]);
#endif

    uint base = vertex * uint(STRIDE);
    WriteVector3(base, SkinDirection(m, SourceVector3(base)) + m[3].xyz);
#if NORMALS
    WriteVector3(base + 3u, SkinDirection(m, SourceVector3(base + 3u)));
#endif
#if TANGENTS
    uint tangent = base + uint(TANGENT_OFFSET);
#if NORMALS
    WriteVector3(tangent, SkinDirection(m, SourceVector3(tangent)));
#else
    WriteVector3(tangent, SourceVector3(tangent));
#endif
    outputVertices[tangent + 3u] = sourceVertices[tangent + 3u];
#endif
}
