// The motion-vector loop: for a camera that asks for motion vectors (with depth), a full-screen
// pass writes the screen-space motion the camera's own movement causes, from the depth and the
// previous and current non-jittered view-projections; then every opaque object that moved, or
// supplies its own motion, is drawn over it with its shader's MOTIONVECTORS pass or the built-in
// one, with its previous world matrix. The texture is published as "_CameraMotionVectorsTexture"
// and this frame's view-projection is kept for the next. Object draws run as device jobs.
// Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/DrawBatcher.h"
#include "Runtime/Camera/RenderLoops/RenderLoopJobs.h"
#include "Runtime/Camera/RenderLoops/RenderQueueSort.h"
#include "Runtime/Core/DynamicArray.h"

class Camera;
class RenderTexture;
class SharedMaterialData;

// Renderer-flag bits 10-11: 0 camera motion only, 1 per-object motion, 2 force no motion.
inline constexpr int kMotionVectorsCameraOnly = 0;
inline constexpr int kMotionVectorsPerObject = 1;
inline constexpr int kMotionVectorsForceNoMotion = 2;

// Whether an opaque object gets an object draw: never in mode 0; always with skinned motion
// (flag bit 9) or its own MOTIONVECTORS pass; else when it moved (a world-matrix element more
// than 0.00001 from the previous one) or its mode is 2.
bool MotionVectorObjectDrawn(uint32_t rendererFlags, bool ownPass, const Matrix4x4f& world, const Matrix4x4f& previousWorld);
// -0.001 with dynamic batching (batched geometry is already in world space), else 0.
float MotionVectorDepthBias(bool dynamicBatching);
// The loop renders into its own texture with depth, and uses the camera pass 2, when the camera
// has no target texture or a multisampled one.
bool MotionVectorsNeedOwnDepth(const RenderTexture* target);

// The graphics settings' motion-vector shader is set, loaded and supported on a device with
// motion vectors.
bool IsMotionVectorShaderUsable();
// The camera's non-jittered view-projection for eye 0 or 1, or 2 for mono, adjusted for the device.
Matrix4x4f CalculateNonJitteredViewProjection(Camera& camera, int eye);
void SetMotionVectorCameraMatrices(Camera& camera, MotionVectorDraw& draw);
void StoreCurrentViewProjection(Camera& camera, const MotionVectorDraw& draw);

// What one object draw adds to the template draw: the item, what it draws with and its previous
// world matrix. The view-projections are the template's, the same for every object, so they are
// kept once in the loop rather than copied into every draw (a thousand objects would otherwise
// copy and allocate close to half a megabyte a frame).
struct MotionVectorObjectDraw
{
    int32_t itemIndex;
    int32_t passIndex;
    SharedMaterialData* material;
    Shader* shader;
    const void* pass;
    Matrix4x4f previousWorld;
};

struct MotionVectorRenderLoop : GfxDeviceAsyncCommand::Arg
{
    explicit MotionVectorRenderLoop(MemLabelId label);
    ~MotionVectorRenderLoop() override;
    RenderLoopContext* context = nullptr; // not counted: the scratches count it
    dynamic_array<RenderQueueItem> items;
    // The template: the built-in material and the camera's matrices every draw takes.
    MotionVectorDraw camera{};
    dynamic_array<MotionVectorObjectDraw> draws;
    // The order the jobs draw in: one entry per draw, sorted in its place.
    dynamic_array<MotionVectorDrawOrder> order;
    SharedMaterialData* material = nullptr; // one reference held
};

struct MotionVectorRenderLoopScratch : GfxDeviceAsyncCommand::ArgScratch
{
    MotionVectorRenderLoopScratch(MemLabelId label, const ShaderPassContext& passContext, RenderLoopContext* context);
};

// The whole loop (see the file comment); nothing without the depth and motion-vector bits.
void RenderMotionVectors(RenderLoopContext& context);
void ExecuteMotionVectorJobs(MotionVectorRenderLoop& loop, JobFence& dependency);
void MotionVectorRenderJob(MotionVectorRenderLoopScratch& scratch, const MotionVectorRenderLoop& loop);

// How the object draws apply passes: the material's pass unless a test installs its own.
DrawPassApplyFunc SetMotionVectorPassApplyFunction(DrawPassApplyFunc apply);
