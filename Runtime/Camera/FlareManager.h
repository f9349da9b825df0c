// Lens flares: a row of textured quads along the line from a light's screen position through
// the screen centre, fading in while the light is visible from a camera and out while it is off
// screen or hidden behind physics colliders. FlareManager keeps one record per flare (slots are
// freed for reuse, never removed), a brightness per flare for each camera with an enabled
// FlareLayer, and draws the flares of the camera being rendered. Main thread; the occlusion and
// geometry jobs read copies and write only their own flares' brightness and vertices.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Camera/ScreenSpaceVertex.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Transform;

/// One quad of a flare asset, copied as is into the draw data.
struct FlareElement
{
    int32_t imageIndex = 0;
    float position = 0.0f; // along the flare line: 0 at the light, 1 at the screen centre
    float size = 10.0f;
    ColorRGBAf color = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t useLightColor = 1, rotate = 0, zoom = 0, fade = 1;
};

/// What a flare asset gives the manager: its elements, texture, texture layout and fog use.
struct FlareAssetData
{
    const FlareElement* elements = nullptr;
    int32_t elementCount = 0;
    int32_t texture = 0; // texture instance id
    int32_t textureLayout = 0;
    bool useFog = false;
};
/// Resolves a flare asset's instance id; false when it names none. The asset type installs it.
using FlareAssetResolver = bool (*)(int32_t assetID, FlareAssetData& out);
FlareAssetResolver SetFlareAssetResolver(FlareAssetResolver resolver);

struct FlareRecord
{
    ColorRGBAf color = {0.0f, 0.0f, 0.0f, 0.0f};
    Vector3f position = {0.0f, 0.0f, 0.0f}; // world position, or the forward direction for a directional flare
    int32_t flare = 0;                        // flare asset instance id (0: none)
    int32_t transform = 0;                    // instance id of the transform followed
    uint32_t ignoreMask = 0xFFFFFFFFu;        // layers that do not occlude
    float strength = 0.0f;
    float fadeSpeed = 3.0f; // brightness change per second
    int32_t systemIndex = 0;
    uint8_t directional = 0;
    uint8_t inUse = 0;
};

// Flares per occlusion job.
inline constexpr int kFlaresPerVisibilityJob = 10;

/// The cell (u0, t0, u1, t1) of image `image` in a flare texture of layout `layout`, inset by the
/// half texel, t counted from the top.
void GetFlareTextureCell(int layout, int image, const Vector2f& halfTexel, float cell[4]);
/// One frame of fading towards `target` (0 or 1): up by fadeSpeed·dt, down at half that speed.
float StepFlareBrightness(float brightness, float target, float fadeSpeed, float dt);
/// Whether a flare's viewport point may be visible: strictly inside the viewport, in front of
/// the camera and, unless directional, nearer than the far plane.
bool IsFlareInViewport(const Vector3f& viewportPoint, bool directional, float farPlane);

class FlareManager
{
public:
    FlareManager();
    ~FlareManager();
    FlareManager(const FlareManager&) = delete;
    FlareManager& operator=(const FlareManager&) = delete;

    /// The first free slot (its brightness 0 for every camera), else a new one; the slot index.
    int AddFlare(int32_t systemIndex);
    void UpdateFlare(int handle, int32_t flareAsset, Transform* transform, bool directional, const ColorRGBAf& color, uint32_t ignoreMask,
        float strength, float fadeSpeed);
    /// Frees the slot for reuse (the owner forgets the handle).
    void FreeFlare(int handle);
    void SetFlareTransform(int handle, Transform* transform);
    const dynamic_array<FlareRecord>& GetRecords() const { return m_Records; }

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    bool HasCamera(Camera& camera) const { return m_Brightness.find(&camera) != m_Brightness.end(); }
    /// The camera's brightness of the slot; -1 when the camera or slot has none.
    float GetBrightness(Camera& camera, int handle) const;
    void SetBrightness(Camera& camera, int handle, float value);

    /// Refreshes positions and runs the occlusion jobs for the render manager's current camera.
    void UpdateVisibility();
    /// Updates visibility, then draws the current camera's flares through `worldToCamera`.
    void RenderFlares(const Matrix4x4f& worldToCamera);

    /// What the last RenderFlares did (tests and statistics).
    int GetLastVisibilityJobCount() const { return m_LastVisibilityJobs; }
    int GetLastDrawCount() const { return m_LastDrawCount; }

private:
    Material* GetMaterial();

    dynamic_array<FlareRecord> m_Records;
    std::map<Camera*, dynamic_array<float>> m_Brightness;
    int32_t m_MaterialID = 0;
    int m_LastVisibilityJobs = 0;
    int m_LastDrawCount = 0;
};

/// The render manager's flare manager (made with it, destroyed with it).
FlareManager* GetFlareManager();
void CreateFlareManager();
void DestroyFlareManager();

/// A camera component that makes its camera draw lens flares.
class FlareLayer final : public Behaviour
{
public:
    explicit FlareLayer(MemLabelId label) : Behaviour(label) {}
    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    void AddToManager() override;
    void RemoveFromManager() override;
};
