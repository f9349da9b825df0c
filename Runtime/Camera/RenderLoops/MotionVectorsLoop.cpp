/*
 * Builds a camera's motion texture in two layers: a full-screen quad for camera movement, then
 * draws for the objects that need their own. RenderMotionVectors checks the camera and shader,
 * fills a template draw with the matrices, draws the quad, and gathers the object draws into a
 * MotionVectorRenderLoop. ExecuteMotionVectorJobs cuts that loop into ranges, and each
 * MotionVectorRenderJob draws one range with its own batcher. The loop is read-only to the jobs,
 * which start from the sort's fence. The matrices are stored in the camera's history at the end,
 * after the last use of the template.
 */
#include "Runtime/Camera/RenderLoops/MotionVectorsLoop.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/BuiltinStateCaches.h"
#include "Runtime/Camera/RenderLoops/DeferredLightsPass.h"
#include "Runtime/Camera/RenderLoops/LoopPropertyNames.h"
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Shaders/FastTexturePropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/SubShader.h"

namespace
{
DrawPassApplyFunc g_MotionMotionPassApply = nullptr;
// PrepareBuiltinShaderMaterial takes this id in RenderMotionVectors, and its address is registered
// as a cache below, so it has to remain a static with a fixed address.
int32_t g_MotionMotionMaterialID = 0;
[[maybe_unused]] const bool g_MotionMotionMaterialIDForgotten = RegisterRunTimeIDCache(&g_MotionMotionMaterialID);

constexpr int kMotionRTFormatRGHalf = 13;
constexpr int kMotionMotionVectorsType = 15;
// A floor on the slice size: 100 draws on four workers make one job, not four small ones.
constexpr int kMotionMinimumDrawsPerJob = 128;

// Masks the two mode bits and shifts them down: flags with only bit 11 set (0x800) give 2, force
// no motion.
int MotionMotionMode(uint32_t flags)
{
    return static_cast<int>((flags & RendererFlags::kMotionVectorsMask) >> RendererFlags::kMotionVectorsShift);
}

// The first MOTIONVECTORS pass of a subshader, with its index (-1 when none).
const ShaderPass* MotionFindPass(const SubShader* sub, int& index)
{
    // Set before the null test, so a null result comes with index -1 on both failing paths.
    index = -1;
    if (sub == nullptr)
        return nullptr;
    for (int p = 0; p < sub->GetPassCount(); ++p)
        if (const ShaderPass* pass = sub->GetPass(p); pass != nullptr && pass->GetLightMode() == kPassLightModeMotionVectors)
        {
            index = p;
            return pass;
        }
    return nullptr;
}

// A null shader or one without a runtime shader gives null, which MotionFindPass accepts, so the
// two calls can be nested without a check between them.
const SubShader* MotionActiveSubShader(const Shader* shader)
{
    const RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShaderConst() : nullptr;
    return runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
}

// Multiplies into a copy because the operator works in place. The order matters: callers pass the
// projection first and the view second.
Matrix4x4f MotionProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r = a;
    r *= b;
    return r;
}

// The scratch comes from the job allocator because a job uses it; ExecuteMotionVectorJobs gives it
// back through the device.
GfxDeviceAsyncCommand::ArgScratch* MotionMakeMotionScratch(const ShaderPassContext& passContext, RenderLoopContext* context)
{
    return ONDREL_NEW(MotionVectorRenderLoopScratch, kMemTempJobAlloc)(kMemTempJobAlloc, passContext, context);
}

// Fails only when an entry sorts strictly before the one ahead of it, so equal neighbours count as
// ordered. One linear walk can spare the whole sort.
bool MotionDrawsInOrder(const dynamic_array<MotionVectorDrawOrder>& order, const RenderQueueSortContext& context)
{
    for (size_t i = 1; i < order.size(); ++i)
        if (CompareMotionVectorDrawOrder(context, order[i], order[i - 1]))
            return false;
    return true;
}

// The void pointer must come from a MotionVectorRenderLoop pointer, and the job from a
// MotionVectorRenderLoopScratch, as ExecuteMotionVectorJobs passes them; the static casts check
// nothing.
void MotionRunMotionJob(GfxDeviceJob* job, void* loop)
{
    MotionVectorRenderJob(*static_cast<MotionVectorRenderLoopScratch*>(job), *static_cast<const MotionVectorRenderLoop*>(loop));
}
} // namespace

// Returns the function that was installed before, so a test can put it back afterwards. A job
// reads the pointer when it sets up its batcher.
DrawPassApplyFunc SetMotionVectorPassApplyFunction(DrawPassApplyFunc apply)
{
    return std::exchange(g_MotionMotionPassApply, apply);
}

// The mode 0 test comes first, so it wins even over an object's own pass or skinning. Mode 2 draws
// an object that stands still too, because the full-screen pass has already put camera motion on
// its pixels. In mode 1 an element going from 1.0 to 1.00002 counts as movement, while a change of
// 0.000005 does not.
bool MotionVectorObjectDrawn(uint32_t rendererFlags, bool ownPass, const Matrix4x4f& world, const Matrix4x4f& previousWorld)
{
    const int mode = MotionMotionMode(rendererFlags);
    if (mode == kMotionVectorsCameraOnly)
        return false;
    if ((rendererFlags & RendererFlags::kSkinnedMotionVectorsBit) != 0 || ownPass || mode == kMotionVectorsForceNoMotion)
        return true;
    for (int k = 0; k < 16; ++k)
        if (std::fabs(world[k] - previousWorld[k]) > 0.00001f)
            return true;
    return false;
}

float MotionVectorDepthBias(bool dynamicBatching)
{
    return dynamicBatching ? -0.001f : 0.0f;
}

// The null test must come first, since it guards the call after it. A target with one sample
// shares its depth; one with 2, 4 or 8 does not.
bool MotionVectorsNeedOwnDepth(const RenderTexture* target)
{
    return target == nullptr || target->GetAntiAliasing() >= 2;
}

bool IsMotionVectorShaderUsable()
{
    const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    if (settings == nullptr || !GetGraphicsCaps().supportsRenderTextureFormat[kMotionRTFormatRGHalf])
        return false;
    // The setting can refer to nothing or to another kind of object, so null and the class are
    // both tested before the cast to Shader.
    Object* object = settings->GetBuiltinShaderSettings(GraphicsSettings::kBuiltinMotionVectors).m_Shader.Dereference();
    return object != nullptr && object->IsDerivedFrom(&ClassType::Shader) && static_cast<Shader*>(object)->IsSupported();
}

// The device adjustment changes the projection in place, so it has to come before the product.
// Without a device the matrices are multiplied unadjusted.
Matrix4x4f CalculateNonJitteredViewProjection(Camera& camera, int eye)
{
    Matrix4x4f projection = eye == 2 ? camera.GetActiveNonJitteredProjectionMatrix() : camera.GetStereoNonJitteredProjectionMatrix(eye);
    const Matrix4x4f view = eye == 2 ? camera.GetWorldToCameraMatrix() : camera.GetStereoViewMatrix(eye);
    // Adjusted as the camera's history is, so that this frame's matrix and the previous one compare.
    if (const GfxDevice* device = GetGfxDevice())
        device->CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesOpenGLDepthRange, device->GetInvertProjectionMatrix());
    return MotionProduct(projection, view);
}

// Fills only the fields that the current stereo mode uses. Single-pass stereo fills the
// two-element arrays; stereo drawn one eye at a time puts the active eye into the mono fields;
// otherwise the mono fields take the mono matrices. Code that reads the draw must therefore branch
// on GetSinglePassStereo in the same way.
void SetMotionVectorCameraMatrices(Camera& camera, MotionVectorDraw& draw)
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && device->GetSinglePassStereo() != 0)
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            // The history slot is the first eye's slot plus the eye number, so the two eyes'
            // entries must stay next to each other in the enumeration.
            draw.stereoPreviousViewProjection[eye] = camera.GetViewProjectionHistory(kHistoryPreviousEyeViewProjection0 + eye);
            draw.stereoNonJitteredViewProjection[eye] = CalculateNonJitteredViewProjection(camera, eye);
        }
    }
    else if (device != nullptr && camera.GetStereoEnabled())
    {
        const int eye = device->GetStereoActiveEye() == 1 ? 1 : 0;
        draw.previousViewProjection = camera.GetViewProjectionHistory(kHistoryPreviousEyeViewProjection0 + eye);
        draw.nonJitteredViewProjection = CalculateNonJitteredViewProjection(camera, eye);
    }
    else
    {
        draw.previousViewProjection = camera.GetViewProjectionHistory(kHistoryPreviousViewProjection);
        draw.nonJitteredViewProjection = CalculateNonJitteredViewProjection(camera, 2);
    }
}

// Takes the same three branches as SetMotionVectorCameraMatrices, so the device's stereo mode and
// active eye must not change between the two calls. It writes the current slots, not the previous
// ones that were read for this frame.
void StoreCurrentViewProjection(Camera& camera, const MotionVectorDraw& draw)
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && device->GetSinglePassStereo() != 0)
        for (int eye = 0; eye < 2; ++eye)
            camera.GetViewProjectionHistoryForWriting(kHistoryCurrentEyeViewProjection0 + eye) = draw.stereoNonJitteredViewProjection[eye];
    else if (device != nullptr && camera.GetStereoEnabled())
        camera.GetViewProjectionHistoryForWriting(kHistoryCurrentEyeViewProjection0 + (device->GetStereoActiveEye() == 1 ? 1 : 0)) =
            draw.nonJitteredViewProjection;
    else
        camera.GetViewProjectionHistoryForWriting(kHistoryCurrentViewProjection) = draw.nonJitteredViewProjection;
}

MotionVectorRenderLoop::MotionVectorRenderLoop(MemLabelId label) : AsyncCommandArg(label), items(label), draws(label), order(label) {}

// Gives back the reference RenderMotionVectors added for the loop; the pointer is still null if
// none was assigned.
MotionVectorRenderLoop::~MotionVectorRenderLoop()
{
    if (material != nullptr)
        material->Release();
}

MotionVectorRenderLoopScratch::MotionVectorRenderLoopScratch(MemLabelId label, const ShaderPassContext& passContext, RenderLoopContext* context)
    : ArgScratch(label, passContext, context)
{
}

// Splits the draws into consecutive ranges, one scratch each. With four workers, 1000 draws give a
// slice of 251 and ranges starting at 0, 251, 502 and 753; 300 draws hit the floor of 128 and give
// three ranges, the last from 256 to 300. Adding 1 after the division keeps the number of ranges
// from exceeding the job count.
void ExecuteMotionVectorJobs(MotionVectorRenderLoop& loop, JobFence& dependency)
{
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* shared = GetSharedPassContext();
    if (device == nullptr || shared == nullptr)
        return;
    const int workers = GetJobQueueThreadCount();
    const int jobCount = workers >= 2 ? workers : 1;
    const uint32_t count = static_cast<uint32_t>(loop.draws.size());
    const uint32_t slice = std::max<uint32_t>(kMotionMinimumDrawsPerJob, count / static_cast<uint32_t>(jobCount) + 1);
    dynamic_array<GfxDeviceJob*> jobs(kMemTempAlloc);
    // The second condition lets an empty list through once, giving a single job with the range 0
    // to 0.
    for (uint32_t first = 0; first < count || jobs.empty(); first += slice)
    {
        GfxDeviceAsyncCommand::ArgScratch* scratch = MotionMakeMotionScratch(*shared, loop.context);
        scratch->firstItem = first;
        scratch->lastItem = std::min(count, first + slice);
        jobs.push_back(static_cast<MotionVectorRenderLoopScratch*>(scratch));
        if (count == 0)
            break;
    }
    // The jobs read the order array that the sort may still be writing, so the sort's fence goes
    // along as their dependency.
    device->ExecuteJobsWithDevice(static_cast<int>(jobs.size()), &MotionRunMotionJob, jobs.data(), &loop, dependency);
    for (GfxDeviceJob* job : jobs)
        device->ReleaseAsyncCommandArg(static_cast<MotionVectorRenderLoopScratch*>(job));
}

// Draws one range of the sorted order. The batcher, the prepared sheets and the pass context
// belong to this job alone, so jobs can run side by side over the shared const loop.
void MotionVectorRenderJob(MotionVectorRenderLoopScratch& scratch, const MotionVectorRenderLoop& loop)
{
    GfxDevice* device = GetGfxDevice();
    const RenderLoopContext& context = *loop.context;
    if (device == nullptr || context.queue == nullptr)
        return;
    const RenderNodeQueue& queue = *context.queue;
    ShaderPassContext& passContext = scratch.passContext;
    DrawBatcher batcher;
    batcher.Init(queue, false, false, g_MotionMotionPassApply);
    const float depthBias = MotionVectorDepthBias(BuildEnablesDynamicBatching());
    const LoopPropertyNames& names = GetLoopPropertyNames();
    const bool stereo = device->GetSinglePassStereo() != 0;
    const MotionVectorDraw& camera = loop.camera;
    // Every draw's values in the order they are set, all but the previous world matrix already in
    // place (one sheet for each pair of the two flags): an empty per-draw sheet takes this layout
    // in one copy, then its own matrix.
    const FastPropertyName firstMatrix = stereo ? names.stereoNonJitteredVP : names.nonJitteredVP;
    const FastPropertyName secondMatrix = stereo ? names.stereoPreviousVP : names.previousVP;
    ShaderPropertySheet still(kMemTempAlloc), skinnedStill(kMemTempAlloc), forced(kMemTempAlloc), skinnedForced(kMemTempAlloc);
    // The position is a pair of bits: bit 0 for skinned, bit 1 for no motion. The lookup in the
    // draw loop builds the same number, so a skinned object in mode 2 takes entry 3. Reordering
    // the list would give objects the wrong flags.
    ShaderPropertySheet* const layouts[4] = {&still, &skinnedStill, &forced, &skinnedForced};
    for (int k = 0; k < 4; ++k)
    {
        ShaderPropertySheet& values = *layouts[k];
        const uint32_t append = kShaderPropFlagAppend;
        values.SetFloat(names.hasLastPositionData, (k & 1) != 0 ? 1.0f : 0.0f, append);
        values.SetFloat(names.forceNoMotion, (k & 2) != 0 ? 1.0f : 0.0f, append);
        values.SetFloat(names.motionVectorDepthBias, depthBias, append);
        values.SetMatrix(firstMatrix, stereo ? camera.stereoNonJitteredViewProjection[0] : camera.nonJitteredViewProjection, append);
        values.SetMatrix(secondMatrix, stereo ? camera.stereoPreviousViewProjection[0] : camera.previousViewProjection, append);
        // A placeholder that reserves the last place in the layout; each draw overwrites it with
        // its own previous world matrix.
        values.SetMatrix(names.previousM, Matrix4x4f(), append);
    }
    // Set by name into the copy, the matrix lands where appending it would put it only when no
    // matrix name repeats.
    const bool copyLayout = names.previousM.index != firstMatrix.index && names.previousM.index != secondMatrix.index;
    for (uint32_t d = scratch.firstItem; d < scratch.lastItem && d < loop.order.size(); ++d)
    {
        // Three steps of indirection: the sorted entry names a draw, the draw names an item, and
        // the item names a node. Sorting moves only the entries, so the other indices stay valid.
        const MotionVectorObjectDraw& draw = loop.draws[loop.order[d].draw];
        const RenderQueueItem& item = loop.items[static_cast<size_t>(draw.itemIndex)];
        const RenderNode& node = queue.GetNode(static_cast<size_t>(item.nodeIndex));
        // The fade and the transform sign set next are device state, so geometry still pending
        // from the previous draw has to go out before they change.
        batcher.Flush();
        // The fade's sign only: the keywords follow the node, the fade vector is a constant.
        SetLODFadeOnDevice(*device, passContext, node.lodFade < 0.0f ? -1.0f : (node.lodFade > 0.0f ? 1.0f : 0.0f));
        SetWorldTransformSign(*device, (node.transformType & 4u) != 0);
        const bool skinned = (node.rendererFlags & RendererFlags::kSkinnedMotionVectorsBit) != 0;
        // The draw before took its values with it (the batcher empties the sheet at each draw), so
        // these are appended without looking for earlier ones.
        DynamicPropertySheet& sheet = batcher.GetPerDrawProperties();
        const float lastPositions = skinned ? 1.0f : 0.0f;
        const float noMotion = MotionMotionMode(node.rendererFlags) == kMotionVectorsForceNoMotion ? 1.0f : 0.0f;
        if (copyLayout && sheet.GetPropertyCount() == 0 && sheet.GetValueBufferSize() == 0 && !sheet.HasAdditionalData())
        {
            // The sheet's own flag is read before the copy and put back after it, so the layout's
            // flag does not replace it.
            const uint8_t flag = sheet.GetFlag();
            sheet.CopyFrom(*layouts[(skinned ? 1 : 0) | (noMotion != 0.0f ? 2 : 0)]);
            sheet.SetFlag(flag);
            sheet.SetMatrix(names.previousM, draw.previousWorld, 0);
        }
        else
        {
            // Appending skips the search for an existing name, which is right only on an empty
            // sheet. With values already present, mode 0 sets by name, so no property is entered
            // twice.
            const uint32_t mode = sheet.GetPropertyCount() == 0 ? kShaderPropFlagAppend : 0u;
            sheet.SetFloat(names.hasLastPositionData, lastPositions, mode);
            sheet.SetFloat(names.forceNoMotion, noMotion, mode);
            sheet.SetFloat(names.motionVectorDepthBias, depthBias, mode);
            if (stereo)
            {
                sheet.SetMatrix(names.stereoNonJitteredVP, camera.stereoNonJitteredViewProjection[0], mode);
                sheet.SetMatrix(names.stereoPreviousVP, camera.stereoPreviousViewProjection[0], mode);
            }
            else
            {
                sheet.SetMatrix(names.nonJitteredVP, camera.nonJitteredViewProjection, mode);
                sheet.SetMatrix(names.previousVP, camera.previousViewProjection, mode);
            }
            sheet.SetMatrix(names.previousM, draw.previousWorld, mode);
        }
        batcher.DrawNode(passContext, draw.material, draw.shader, const_cast<ShaderPass*>(static_cast<const ShaderPass*>(draw.pass)),
            draw.passIndex, nullptr, static_cast<uint32_t>(item.nodeIndex), item.subMeshIndex, skinned);
    }
    // Each draw is pushed out by the flush at the start of the next pass through the loop; the
    // last one has no successor and needs this.
    batcher.Flush();
}

// Runs the whole sequence for one camera. The checks down to the pass count return before any
// reference is taken, so they have nothing to release.
void RenderMotionVectors(RenderLoopContext& context)
{
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* shared = GetSharedPassContext();
    if (device == nullptr || shared == nullptr || context.camera == nullptr || context.queue == nullptr)
        return;
    Camera& camera = *context.camera;
    const int32_t mode = camera.GetDepthTextureMode();
    if ((mode & kDepthTextureDepth) == 0 || (mode & kDepthTextureMotionVectors) == 0)
        return;
    if (!IsMotionVectorShaderUsable())
        return;
    const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(GraphicsSettings::kBuiltinMotionVectors);
    Material* material = PrepareBuiltinShaderMaterial(setting, g_MotionMotionMaterialID, 3);
    if (!IsBuiltinShaderFeatureOn(setting, material))
        return;
    Shader* shader = material->GetShader();
    const SubShader* sub = MotionActiveSubShader(shader);
    // The quad uses pass 1 or 2 by number, so the subshader must have at least three passes. The
    // object pass is found by its light mode instead.
    if (sub == nullptr || sub->GetPassCount() < 3)
        return;
    // Takes a reference that this function owns: each return below has to release it first.
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    MotionVectorDraw prototype{};
    SetMotionVectorCameraMatrices(camera, prototype);
    int passIndex = -1;
    const ShaderPass* pass = MotionFindPass(sub, passIndex);
    if (pass == nullptr || data == nullptr)
    {
        if (data != nullptr)
            data->Release();
        return;
    }
    prototype.material = data;
    prototype.shader = shader;
    prototype.pass = pass;
    prototype.passIndex = passIndex;

    // The target: the motion texture with the camera's depth, or with its own.
    RenderTexture* target = camera.GetCurrentTargetTexture();
    const bool ownDepth = MotionVectorsNeedOwnDepth(target);
    CameraStackState* stack = GetRenderManager().GetCurrentStackState();
    const RectInt rect = camera.GetPixelRectInt();
    // The size is clamped to 1 by 1, so an empty pixel rectangle still asks for a valid texture.
    // Without a stack state there is no request, and the null result ends the function.
    RenderTexture* motion = stack != nullptr ? GetTemporaryBuiltinRenderTexture(*stack, kMotionMotionVectorsType, std::max(rect.width, 1),
                                                   std::max(rect.height, 1), ownDepth ? 2 : 0, kMotionRTFormatRGHalf, 0, 1, 1)
                                             : nullptr;
    if (motion == nullptr)
    {
        data->Release();
        return;
    }
    motion->Create();
    // The last choice is reached only when ownDepth is false, and MotionVectorsNeedOwnDepth
    // returns false only for a non-null target, so the target can be dereferenced there.
    RenderSurfaceBase* depth = camera.HasExplicitTargetBuffers() ? camera.GetTargetDepthBuffer()
                               : ownDepth                         ? motion->m_DepthSurface
                                                                  : target->m_DepthSurface;
    RenderSurfaceBase* colors[1] = {motion->m_ColorSurface};
    RenderTexture* textures[1] = {motion};
    RenderTexture::SetActiveMRT(1, colors, depth, textures, 0, -1, 0, 0);
    if (ownDepth)
        device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);

    // Camera motion over the whole screen.
    const LoopPropertyNames& names = GetLoopPropertyNames();
    // The quad is drawn with an orthographic unit square in place of the camera's matrices. They
    // are saved here and restored before the object draws, which need the real view and
    // projection.
    const Matrix4x4f savedView = device->GetViewMatrix(), savedProjection = device->GetProjectionMatrix(), savedWorld = device->GetWorldMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, camera.GetFar());
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(MathConstants::Identity4x4());
    device->SetWorldMatrix(MathConstants::Identity4x4());
    // These go on the material before SetPass, so that they are in place when the pass is applied.
    if (device->GetSinglePassStereo() != 0)
    {
        material->SetMatrixArray(names.stereoPreviousVP, prototype.stereoPreviousViewProjection, 2);
        material->SetMatrixArray(names.stereoNonJitteredVP, prototype.stereoNonJitteredViewProjection, 2);
    }
    else
    {
        material->SetMatrix(names.previousVP, prototype.previousViewProjection);
        material->SetMatrix(names.nonJitteredVP, prototype.nonJitteredViewProjection);
    }
    // The result is a channel mask, or -1 when the pass could not be applied. It is tested while
    // still signed, since the cast would turn -1 into a mask with every bit set.
    const int channels = material->SetPass(ownDepth ? 2 : 1, *shared, shader->GetRuntimeShaderConst()->GetActiveSubShaderIndex());
    if (channels != -1)
        DrawScreenRectQuad(*device, camera, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, camera.GetNear(), static_cast<uint32_t>(channels));
    device->SetProjectionMatrix(savedProjection);
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);

    // Object motion.
    MotionVectorRenderLoop* loop = ONDREL_NEW(MotionVectorRenderLoop, kMemTempJobAlloc)(kMemTempJobAlloc);
    loop->context = &context;
    // The items are copied so that the draw indices and the sort's pointer refer to storage the
    // loop itself owns.
    loop->items.assign(context.opaqueItems.begin(), context.opaqueItems.end());
    // A second reference, for the loop: its destructor releases this one, while the function
    // releases its own at the end.
    data->AddRef();
    loop->material = data;
    loop->camera = prototype;
    // An item adds at most one draw, so this capacity is enough and the arrays do not grow while
    // they are filled.
    loop->draws.reserve(loop->items.size());
    loop->order.reserve(loop->items.size());
    const RenderNodeQueue& queue = *context.queue;
    // The lookup result is kept while the shader stays the same: items with shaders A, A, B, A
    // cost three lookups. Testing for the first item as well means the result never rests on the
    // initial null matching a null shader.
    const Shader* lastShader = nullptr;
    const ShaderPass* lastOwn = nullptr;
    int lastOwnIndex = -1;
    for (size_t i = 0; i < loop->items.size(); ++i)
    {
        const RenderQueueItem& item = loop->items[i];
        const RenderNode& node = queue.GetNode(static_cast<size_t>(item.nodeIndex));
        // Neighbouring items mostly share a shader: its own pass is looked up once per run of it.
        if (item.shader != lastShader || i == 0)
        {
            lastShader = item.shader;
            lastOwn = MotionFindPass(MotionActiveSubShader(item.shader), lastOwnIndex);
        }
        const int ownIndex = lastOwnIndex;
        const ShaderPass* own = lastOwn;
        // A skipped object keeps the camera motion that the full-screen pass wrote to its pixels.
        if (!MotionVectorObjectDrawn(node.rendererFlags, own != nullptr, node.worldMatrix, node.prevWorldMatrix))
            continue;
        // Starts as the built-in pass and material. If the shader has its own pass, all four
        // drawing fields are replaced together, because a pass index has meaning only within its
        // own shader.
        MotionVectorObjectDraw draw{static_cast<int32_t>(i), prototype.passIndex, prototype.material, prototype.shader, prototype.pass,
            node.prevWorldMatrix};
        if (own != nullptr)
        {
            draw.material = node.materials != nullptr ? node.materials[item.materialIndex].sharedMaterial : nullptr;
            draw.shader = item.shader;
            draw.pass = own;
            draw.passIndex = ownIndex;
        }
        // The entry is added before the draw, while the size of the draw list is still the index
        // the draw will get: 0 for the first. Swapping the two lines would shift every entry by
        // one.
        loop->order.push_back(MotionVectorDrawOrder{draw.itemIndex, static_cast<uint32_t>(loop->draws.size())});
        loop->draws.push_back(draw);
    }
    RenderQueueSortContext sortContext;
    // The sort reads the items and nodes through these pointers, so neither array may be changed
    // or moved until the fence has been waited on.
    sortContext.items = loop->items.data();
    sortContext.nodes = queue.GetNodes();
    JobFence sorted;
    // The draws are sorted through their eight-byte places, not moved about whole (each holds a
    // matrix); a list already in order, as the opaque list often leaves it, is not sorted again.
    if (loop->order.size() > 1 && !MotionDrawsInOrder(loop->order, sortContext))
        sorted = ScheduleSortMotionVectorDrawOrder(loop->order.data(), loop->order.data() + loop->order.size(), sortContext);
    if (!loop->draws.empty())
        ExecuteMotionVectorJobs(*loop, sorted);
    // Waits for the sort before the loop is released, because the sort writes into the loop's
    // order array. This also covers the case where ExecuteMotionVectorJobs returned early and
    // scheduled nothing.
    SyncFence(sorted);
    device->ReleaseAsyncCommandArg(loop);
    data->Release();

    // Back to the camera's target, with the texture published and this frame's matrices kept.
    if (camera.HasExplicitTargetBuffers())
    {
        // Cameras with explicit buffers get their own depth buffer bound again. A null target
        // means the colour goes back to the back buffer.
        RenderSurfaceBase* targetColor[1] = {target != nullptr ? target->m_ColorSurface : device->GetBackBufferColorSurface()};
        RenderTexture* targetTexture[1] = {target};
        RenderTexture::SetActiveMRT(1, targetColor, camera.GetTargetDepthBuffer(), targetTexture, 0, -1, 0, 0);
    }
    else
        RenderTexture::SetActive(target, 0, -1, 0, 0);
    // Published only after the camera's target is bound again, so the motion texture is no longer
    // being rendered to when later shaders sample it.
    shared->properties.SetTexture(FastTexturePropertyName(names.cameraMotionVectorsTexture), motion);
    // Reached only when the loop ran to its end; after an early return this function leaves the
    // camera's history as it was.
    StoreCurrentViewProjection(camera, prototype);
}
