// Projector: a behaviour that projects its material onto the renderers inside its frustum
// (decals, blob shadows, light spots). While enabled it is registered with the render manager
// under a render queue; each camera render it appends one custom render node whose draw
// callback re-draws every receiving node with the projector's material. Main thread, except the
// draw callback, which runs where the render node is drawn and reads only the node's draw data.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Matrix4x4.h"

class Camera;
class LinearBlockBuffer;
class Material;
class RenderNodeQueue;
class SharedMaterialData;

// The four matrices of a projector, each to be multiplied by a receiver's local-to-world matrix.
struct ProjectorMatrices
{
    Matrix4x4f projector; // world position to projector texture coordinates
    Matrix4x4f distance;  // x' = distance along the axis / far
    Matrix4x4f clip;      // x' = (distance - near) / (far - near)
    Matrix4x4f culling;   // its frustum planes select the receivers
};

class Projector final : public Behaviour
{
public:
    static constexpr int kClassVersion = 2;
    // Render queue of a projector without a material, and of one whose material draws at 2000.
    static constexpr int kDefaultRenderQueue = 2501;

    explicit Projector(MemLabelId label);
    ~Projector() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();

    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    ONDREL_DECLARE_OBJECT_SERIALIZE(Projector)

    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    // The queue the projector registers under for `material` (null: none).
    static int GetRenderQueueFor(const Material* material);

    Matrix4x4f GetProjectionMatrix() const;
    void CalculateMatrices(ProjectorMatrices& out);

    // Appends this projector's node at `nodeIndex` for the render manager's current camera when
    // it has a material and receivers; answers the number of nodes appended (0 or 1).
    int AddRenderNode(int renderQueue, uint32_t nodeIndex, RenderNodeQueue& queue, LinearBlockBuffer& pageBuffer);
    // The part of AddRenderNode that does not need a camera: false when the camera may not see
    // the projector (layer, replacement shader).
    bool IsVisibleToCamera(const Camera& camera) const;

    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f;
    uint32_t m_IgnoreLayers = 0;
    int32_t m_Material = 0;
};

// Registers the render-node append function with the render manager (class initialisation).
void InstallProjectorRenderNodes();
