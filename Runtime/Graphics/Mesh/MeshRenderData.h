// What a mesh render node holds of its mesh between flattening and the queue's release: one
// reference on the mesh's geometry and on its device buffers (and on those of an additional-
// streams mesh), so that draws already recorded keep reading them while the mesh changes or goes.
// The skinned mesh renderer fills the same record with its skinned vertices in place of stream 0.
// Filled on the main thread or in flattening jobs; released on the thread that drops the nodes
// (the counts are atomic).
#pragma once

#include <cstdint>

#include "Runtime/Graphics/Mesh/MeshRenderingData.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

class Mesh;
struct SharedMeshData;
struct MeshBuffers;
class GfxBuffer;

struct MeshRenderData
{
    SharedMeshData* meshData = nullptr;           // one reference held
    SharedMeshData* additionalMeshData = nullptr; // one reference held, or null
    MeshBuffers* meshBuffers = nullptr;           // one reference held
    MeshBuffers* additionalMeshBuffers = nullptr; // one reference held, or null
    int32_t rendererInstanceID = 0;
    GfxBuffer* stream0Replacement = nullptr;   // replaces stream 0's buffer (skinned vertices)
    GfxBuffer* appendedNormalStream = nullptr; // one more stream, declared as the normal channel
};

/// Takes the references on `mesh` (and `additional`, when given) and stores the rest.
void FillMeshRenderData(MeshRenderData& record, const Mesh& mesh, const Mesh* additional, int32_t rendererInstanceID,
    GfxBuffer* stream0Replacement, GfxBuffer* appendedNormalStream);
/// Drops every reference the record holds and clears it.
void ReleaseMeshRenderData(MeshRenderData& record);

/// The streams, index buffer and declaration of a draw of the record for `requested` channels:
/// the mesh's streams, then the additional-streams mesh's (together at most four: the surplus is
/// left out), then the appended normal stream when allowed and room remains, then the device's
/// default stream. With `keepExisting` the output's index buffer, streams and declaration are
/// added to rather than replaced. False when there is nothing to draw.
bool GetMeshVertexStreams(const MeshRenderData& record, ShaderChannelMask requested, MeshDrawBuffers& out, bool keepExisting,
    bool allowAppendedStream);

/// The streams the mesh and its additional-streams mesh bring to a draw (four at most are used).
uint32_t CountMeshRenderStreams(const MeshBuffers& buffers);

/// The normal-only format the appended normal stream is declared with (null outside graphics).
MeshVertexFormat* GetAppendedNormalStreamFormat();
