// The reflections of the deferred shading path: the default reflection and every visible
// reflection probe drawn into "Deferred Reflections" with the G-buffer's stencil (deferred pixels
// only), probes as boxes, or as screen quads when a box holds the camera's whole depth range,
// importance 0 before 1 and larger boxes first; then added into the emission buffer. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/DeferredLightsPass.h"
#include "Runtime/Camera/SharedRendererData.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector4.h"

class Camera;
class Material;
class RenderTexture;
class Texture;
struct RenderSurfaceBase;
struct ShaderPassContext;

// What the reflections draw of one probe; the probe owner fills it.
struct DeferredReflectionProbeData
{
    Texture* cubemap = nullptr;
    Vector4f decode{1.0f, 1.0f, 0.0f, 0.0f};
    AABB bounds;          // world centre and extent
    float blendDistance = 0.0f;
    Vector3f position;
    bool boxProjection = false;
};
// Where the pass takes a visible probe's data from (false: the probe is left out). The probe
// owner installs it; returns the previous one.
using DeferredReflectionProbeLookup = bool (*)(const VisibleReflectionProbe& probe, DeferredReflectionProbeData& out);
DeferredReflectionProbeLookup SetDeferredReflectionProbeLookup(DeferredReflectionProbeLookup lookup);

// How a probe box is drawn: a screen quad when its bounding sphere spans both near·1.001 and
// far·0.999, else a box from inside (it meets the near plane), from outside with the far plane
// crossed, or marked in the stencil first (it meets neither).
enum DeferredProbeShape : int
{
    kProbeShapeQuad = 0,
    kProbeShapeMarkedBox = 1,
    kProbeShapeInsideBox = 2,
    kProbeShapeFarBox = 3,
};
DeferredProbeShape ChooseDeferredProbeShape(float sphereNear, float sphereFar, float cameraNear, float cameraFar);

struct DeferredReflectionsSetup
{
    Camera* camera = nullptr;
    Material* material = nullptr; // pass 0 draws a probe, pass 1 combines
    RenderSurfaceBase* depth = nullptr;
    RenderTexture* emission = nullptr; // null: the camera's own target (HDR)
    uint32_t creationFlags = 0;
    bool hdr = false;
};

// The reflections texture, drawn between the command buffers of events 21 and 22.
RenderTexture* RenderDeferredReflections(const DeferredReflectionsSetup& setup, const dynamic_array<VisibleReflectionProbe>& probes,
    ShaderPassContext& passContext);
// Adds the reflections into the emission buffer; nothing when the reflections shader's first
// subshader has a single pass.
void CombineDeferredReflections(const DeferredReflectionsSetup& setup, RenderTexture* reflections, ShaderPassContext& passContext);

// A test's view of the probes drawn, in order, with their shape.
using DeferredProbeDrawHook = void (*)(int32_t probeInstanceID, DeferredProbeShape shape);
DeferredProbeDrawHook SetDeferredProbeDrawHook(DeferredProbeDrawHook hook);
