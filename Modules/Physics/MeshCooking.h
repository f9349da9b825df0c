// Mesh cooking: the kit meshes of the engine's meshes. MemoryStream is the in-memory kit stream;
// CookMeshToKitMesh and CookMeshToBytes cook with the general cooker's parameters and their own
// changes to them (in a cooker of the cook's own, so that the general one reads the same before
// and after, and a mesh loading on another thread may cook meanwhile); CreateKitMeshFromBakedBytes
// reads baked bytes back; the collision-mesh extraction takes a mesh's positions and triangles,
// with exactly equal vertices merged. The general cooker lives from the physics module's
// initialisation to its cleanup; the physics manager owns a second one (the fast cooker), which
// nothing cooks with yet.
#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKitMesh.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/MemoryLabels.h"

class Mesh;

// Bit meanings of a mesh collider's cooking options.
enum MeshCookingOptions : int32_t
{
    kCookingInflateConvexHull = 1,
    kCookingForSimulationSpeed = 2,
    kCookingMeshCleaning = 4,
    kCookingSkipVertexMerge = 8,
    kCookingDefaultOptions = 14,
};

// Bytes written in and read out. Capacity, size and read position are kept in 64 bits; a write
// that would take the stream past 4 GiB is refused (reported, the stream unchanged).
class MemoryStream final : public PhysicsKit::OutputStream, public PhysicsKit::InputStream
{
public:
    static constexpr uint64_t kLargestSize = uint64_t(1) << 32;
    // An empty stream that owns what it is given.
    explicit MemoryStream(MemLabelId label);
    // A stream over bytes it does not own (read position 0).
    MemoryStream(const void* data, uint64_t size, MemLabelId label);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Appends; at or past the capacity a new buffer of the capacity plus 4,096 bytes (for writes
    // of up to 4,096) or plus twice the write is made.
    uint32_t write(const void* source, uint32_t count) override;
    // Copies min(count, what is left) from the read position.
    uint32_t read(void* destination, uint32_t count) override;
    uint64_t remaining() const override { return m_Size - m_ReadPosition; }

    const uint8_t* GetData() const { return m_Data; }
    uint64_t GetSize() const { return m_Size; }
    uint64_t GetCapacity() const { return m_Capacity; }
    uint64_t GetReadPosition() const { return m_ReadPosition; }

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Capacity = 0;
    uint64_t m_Size = 0;
    uint64_t m_ReadPosition = 0;
    bool m_OwnsData = true;
    MemLabelId m_Label;
};

// A mesh's collision vertices and 32-bit triangle indices (triangle and quad sub-meshes, base
// vertices added). False without vertices (no message) and for vertex data that is not on the
// CPU (an error naming the mesh).
bool ExtractCollisionMesh(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices, bool skipMerge);
// Merges vertices whose three coordinates have the same bit patterns; the indices follow.
void MergeIdenticalVertices(dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices);

// Kit meshes cross the module interface as opaque handles: the address of their KitMeshBase.
void* AsHandle(PhysicsKit::KitMeshBase* mesh);
inline PhysicsKit::KitMeshBase* KitMeshOfHandle(void* handle)
{
    return static_cast<PhysicsKit::KitMeshBase*>(handle);
}

// The kit mesh (PhysicsKit::ConvexMesh or TriangleMesh) of the mesh as the options ask, the
// matrix (the transform's scale and skew) applied when transformType is not 0; null, reported,
// when refused.
void* CookMeshToKitMesh(Mesh& mesh, bool convex, int32_t options, const Matrix4x4f& matrix, uint32_t transformType, float skinWidth);
// The mesh's baked bytes (cleared when refused).
void CookMeshToBytes(Mesh& mesh, bool convex, int32_t options, bool platformFlag, dynamic_array<uint8_t>& out);
// A kit mesh from baked bytes; null with an error for a null or short buffer and for bytes the
// kit refuses.
void* CreateKitMeshFromBakedBytes(bool convex, const void* bytes, size_t length);

// The general cooker (null while physics is not initialised), made and released by the module.
PhysicsKit::Cooking* GetPhysicsKitCooking();
void CreatePhysicsKitCooking();
void ReleasePhysicsKitCooking();
// The manager's fast cooker: its parameters; null, with the warning, without a foundation.
PhysicsKit::Cooking* CreateFastCooker();
