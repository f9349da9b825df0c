/*
 * Keeps a camera's image effects in two sorted lists, opaque and final, and runs a list as a chain
 * in which each effect reads what the one before it wrote. Scripts register through the
 * CameraImageFilters object, which finds the camera on the game object and forwards to it. At
 * render time the Camera methods take source and destination from the current camera stack state,
 * pass them to RunImageEffectChain, and store the texture returned as the camera's current target.
 * Intermediate results live in pooled temporaries that the chain releases itself, while source and
 * destination stay with the stack.
 */
#include "Runtime/Camera/CameraImageEffects.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/ImageEffects.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace CameraImageEffectsDetail
{
constexpr int kTextureDimension2DArray = 5;
constexpr uint32_t kTempBufferArrayRequest = 0x20;
const char* const kTempName = "ImageEffects Temp";

// Gives -1 for a null target, a target that is not a component, or one without a game object; such
// entries sort ahead of attached ones of the same kind.
int GetComponentIndex(Object* target)
{
    Component* component = dynamic_cast<Component*>(target);
    GameObject* gameObject = component != nullptr ? component->GetGameObject() : nullptr;
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

// Keeps the list ordered by kind, then by the component's position on its game object. Example
// within one kind: with positions 1, 3, 3, a new entry at 3 goes to index 3, one at 2 goes to
// index 1, and one at 0 finds no predecessor and goes to index 0.
void InsertSorted(dynamic_array<ImageEffectEntry>& list, const ImageEffectEntry& entry)
{
    const int index = GetComponentIndex(entry.target);
    // After the last entry that sorts before or with the new one; equal keys keep their order.
    size_t at = 0;
    for (size_t i = list.size(); i > 0; --i)
    {
        const ImageEffectEntry& other = list[i - 1];
        if (other.kind < entry.kind || (other.kind == entry.kind && GetComponentIndex(other.target) <= index))
        {
            at = i;
            break;
        }
    }
    list.insert(list.begin() + at, entry);
}

// Compacts in place and keeps the order of the remaining entries. Target and callback must both
// match, so one script may hold several entries with different callbacks.
void EraseMatching(dynamic_array<ImageEffectEntry>& list, Object* target, RenderImageFilterFunc callback)
{
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].target != target || list[i].callback != callback)
            list[kept++] = list[i];
    list.resize_uninitialized(kept);
}

bool IsArray(const RenderTexture* texture)
{
    return texture != nullptr && texture->GetDimension() == kTextureDimension2DArray;
}

// The keep argument protects the chain's source, which belongs to the caller and must not go back
// to the pool.
void Release(RenderTexture* texture, RenderTexture* keep)
{
    if (texture != nullptr && texture != keep)
        GetRenderBufferManager().ReleaseTempBuffer(texture);
}

void PrepareTarget(RenderTexture* target)
{
    SetTargetResolveFlags(target, true);
    DiscardTargetContents(target);
    if (target != nullptr && !target->IsCreated())
        target->Create();
}

void Call(const ImageEffectEntry& entry, RenderTexture* source, RenderTexture* destination)
{
    if (entry.callback != nullptr)
        entry.callback(entry.target, source, destination);
}

// What the scripting bridge calls for a script with "OnRenderImage".
class CameraImageFilters final : public ICameraImageFilters
{
public:
    bool AddImageFilter(GameObject& gameObject, const ImageFilter& filter) override
    {
        Camera* camera = static_cast<Camera*>(gameObject.QueryComponentByType(ClassType::Camera));
        // Without a camera on the game object nothing is stored, and the caller learns of it
        // through false.
        if (camera == nullptr)
            return false;
        ImageEffectEntry entry;
        entry.target = filter.behaviour;
        entry.callback = filter.renderFunc;
        entry.transformsToLDR = filter.transformsToLDR;
        entry.kind = filter.kind;
        camera->AddImageEffect(entry);
        return true;
    }
    void RemoveImageFilter(GameObject& gameObject, const ImageFilter& filter) override
    {
        if (Camera* camera = static_cast<Camera*>(gameObject.QueryComponentByType(ClassType::Camera)))
            camera->RemoveImageEffect(filter.behaviour, filter.renderFunc);
    }
};

CameraImageFilters g_Filters;
} // namespace CameraImageEffectsDetail

CameraImageEffects::CameraImageEffects() : opaque(kMemRenderer), final(kMemRenderer)
{
}

ICameraImageFilters& GetCameraImageFilters()
{
    return CameraImageEffectsDetail::g_Filters;
}

void PublishCameraImageFilters()
{
    // An implementation that is already published is left in place; withdrawing likewise clears
    // the slot only if it still holds this object.
    if (GetICameraImageFilters() == nullptr)
        SetICameraImageFilters(&CameraImageEffectsDetail::g_Filters);
}

void WithdrawCameraImageFilters()
{
    if (GetICameraImageFilters() == &CameraImageEffectsDetail::g_Filters)
        SetICameraImageFilters(nullptr);
}

void AddImageEffect(CameraImageEffects& effects, const ImageEffectEntry& entry)
{
    // Removing first makes a repeated registration replace the old entry, so the effect does not
    // run twice. Both lists are searched because the entry may have had another kind before.
    RemoveImageEffect(effects, entry.target, entry.callback);
    CameraImageEffectsDetail::InsertSorted(entry.kind == ImageEffectEntry::kOpaque ? effects.opaque : effects.final, entry);
}

void RemoveImageEffect(CameraImageEffects& effects, Object* target, RenderImageFilterFunc callback)
{
    CameraImageEffectsDetail::EraseMatching(effects.opaque, target, callback);
    CameraImageEffectsDetail::EraseMatching(effects.final, target, callback);
}

// Size, dimension, slices and flags follow the given descriptor, but antiAliasing is set to 1, so
// a multisampled source still yields a single-sample temporary. May return null when the pool has
// none.
RenderTexture* GetImageEffectTemp(const RenderTextureDescriptor& desc, bool hdr)
{
    RenderTextureDescriptor request;
    request.width = desc.width;
    request.height = desc.height;
    request.dimension = desc.dimension;
    request.volumeDepth = desc.volumeDepth;
    request.flags = desc.flags;
    request.antiAliasing = 1;
    request.depthFormat = 0;
    request.colorFormat = SelectCameraColorFormat(hdr, false, true);
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(request);
    if (texture != nullptr)
        texture->SetName(CameraImageEffectsDetail::kTempName);
    return texture;
}

RenderTexture* GetScreenImageEffectTemp(bool hdr, bool array)
{
    using namespace CameraImageEffectsDetail;
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(-1, -1, 0, SelectCameraColorFormat(hdr, false, true),
        array ? kTempBufferArrayRequest : 0u, array ? 2 : 1, 0, 1);
    if (texture != nullptr)
        texture->SetName(kTempName);
    return texture;
}

void RunImageEffectChain(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination,
    const dynamic_array<ImageEffectEntry>& list)
{
    using namespace CameraImageEffectsDetail;
    GfxDevice* device = GetGfxDevice();
    if (GetGraphicsCaps().npotRenderTextureSupport <= 0 || device == nullptr)
        return;
    const size_t n = list.size();
    CameraStackState* state = GetRenderManager().GetCurrentStackState();
    if (n == 0)
    {
        // An empty chain over a single texture has nothing to copy. With two different textures
        // the copy below still has to happen.
        if (source == destination)
            return;
        SetTargetResolveFlags(destination, true);
        DiscardTargetContents(destination);
        // The last camera of the stack copies into its own pixel rectangle, so the device viewport
        // is replaced for the blit and put back afterwards.
        const RectInt viewport = device->GetViewport();
        bool keepViewport = false;
        if (destination != nullptr && state != nullptr && IsLastCameraInStack(*state))
            if (Camera* camera = GetStackCurrentCamera(*state))
            {
                device->SetViewport(camera->GetPixelRectInt());
                keepViewport = true;
            }
        Blit(context, source, destination, IsArray(destination) ? -1 : 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), keepViewport);
        device->SetViewport(viewport);
        return;
    }

    bool hdr = source != nullptr && IsHDRRenderTextureFormat(source->GetColorFormat());
    RenderTexture* input = source;
    // An after-scale effect at the head of the list reads a screen-sized copy instead of the
    // source. A single effect with equal source and destination skips this copy, because the
    // substitute below already separates its input from its output.
    if (list[0].kind == ImageEffectEntry::kAfterScale && (source != destination || n >= 2))
    {
        input = GetScreenImageEffectTemp(hdr, IsArray(source));
        DiscardTargetContents(input);
        Blit(context, source, input, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
    }
    // All effects but the last write to temporaries. For effects A, B, C: A reads the source and
    // writes T1, B reads T1 and writes T2, and C is left for the code after the loop.
    for (size_t i = 0; i + 1 < n; ++i)
    {
        // Once an effect converts to LDR, its own output and all later ones use the LDR format;
        // hdr never becomes true again within the chain.
        hdr = hdr && !list[i].transformsToLDR;
        RenderTexture* output = nullptr;
        if (input != nullptr)
        {
            RenderTextureDescriptor desc = input->GetDescriptor();
            // The test looks at the next effect, because that is the one that will read this
            // output.
            if (list[i + 1].kind == ImageEffectEntry::kAfterScale)
                desc.flags &= ~kRTDescDynamicScale;
            if (GetActiveColorSpace() == 1)
                desc.flags |= kRTDescSRGB;
            output = GetImageEffectTemp(desc, hdr);
        }
        else
            output = GetScreenImageEffectTemp(hdr, false);
        DiscardTargetContents(output);
        if (output != nullptr && !output->IsCreated())
            output->Create();
        Call(list[i], input, output);
        // The input can be released as soon as its reader has run, so the chain keeps few
        // temporaries at a time. In the first round it may be the source itself, which is kept.
        Release(input, source);
        input = output;
    }
    const ImageEffectEntry& last = list[n - 1];
    // The last effect of the chain may not read and write one texture: it then writes a
    // substitute, copied into the destination afterwards.
    hdr = hdr && !last.transformsToLDR;
    RenderTexture* target = destination;
    RenderTexture* substitute = nullptr;
    // Example: one effect with source and destination both X would read and write X, so it writes
    // a substitute. With two effects on X, the first writes a temporary, the second reads that,
    // and X can be written directly. Both being null also counts as equal and takes a screen-sized
    // substitute.
    if (destination == input)
    {
        if (destination != nullptr)
        {
            RenderTextureDescriptor desc = destination->GetDescriptor();
            if (last.kind == ImageEffectEntry::kAfterScale)
                desc.flags &= ~kRTDescDynamicScale;
            substitute = GetImageEffectTemp(desc, hdr);
        }
        else
            substitute = GetScreenImageEffectTemp(hdr, false);
        target = substitute;
    }
    PrepareTarget(target);
    Call(last, input, target);
    Release(input, source);
    if (substitute != nullptr)
    {
        SetTargetResolveFlags(substitute, true);
        // The destination's old contents are dropped only now, after the last effect has read them
        // as its input.
        DiscardTargetContents(destination);
        Blit(context, substitute, destination, IsArray(destination) ? -1 : 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
        GetRenderBufferManager().ReleaseTempBuffer(substitute);
    }
}

RenderTexture* RenderOpaqueImageEffects(CameraImageEffects& effects)
{
    CameraStackState* state = GetRenderManager().GetCurrentStackState();
    ShaderPassContext* context = GetSharedPassContext();
    if (state == nullptr || context == nullptr)
        return nullptr;
    RenderTexture* target = GetStackCurrentTarget(*state, true);
    // Source and destination are the same texture here, so an empty list does nothing and a single
    // effect goes through the substitute.
    RunImageEffectChain(*context, target, target, effects.opaque);
    return GetStackRenderTarget(*state);
}

RenderTexture* RenderImageEffects(CameraImageEffects& effects)
{
    CameraStackState* state = GetRenderManager().GetCurrentStackState();
    ShaderPassContext* context = GetSharedPassContext();
    if (state == nullptr || context == nullptr)
        return nullptr;
    RenderTexture* source = GetStackCurrentTarget(*state, true);
    RenderTexture* destination = GetStackCurrentTarget(*state, false);
    RunImageEffectChain(*context, source, destination, effects.final);
    return IsLastCameraInStack(*state) ? GetStackFinalTarget(*state) : GetStackRenderTarget(*state);
}

void Camera::AddImageEffect(const ImageEffectEntry& entry)
{
    // The lists are created with the first effect, so a camera that never gets one keeps a null
    // pointer, which the other methods test for.
    if (m_ImageEffects == nullptr)
        m_ImageEffects = ONDREL_NEW(CameraImageEffects, kMemRenderer)();
    ::AddImageEffect(*m_ImageEffects, entry);
}

void Camera::RemoveImageEffect(Object* target, RenderImageFilterFunc callback)
{
    if (m_ImageEffects != nullptr)
        ::RemoveImageEffect(*m_ImageEffects, target, callback);
}

void Camera::RenderOpaqueImageEffects()
{
    if (m_ImageEffects == nullptr || m_ImageEffects->opaque.empty())
        return;
    // Outside a stack render there is no target to work on, and the camera's current target stays
    // as it was.
    if (GetRenderManager().GetCurrentStackState() != nullptr)
        m_CurrentTargetTexture = ::RenderOpaqueImageEffects(*m_ImageEffects);
}

void Camera::RenderImageEffects()
{
    // Without effects the stack's own copy of its intermediate still runs here (an empty chain
    // copies its source into a different destination).
    static CameraImageEffects s_None;
    // The shared empty instance stays empty, since the chain only reads the list it is given.
    CameraImageEffects& effects = m_ImageEffects != nullptr ? *m_ImageEffects : s_None;
    if (GetRenderManager().GetCurrentStackState() == nullptr)
        return;
    // The leading :: selects the free function; without it the name would resolve to this member,
    // which takes no argument.
    m_CurrentTargetTexture = ::RenderImageEffects(effects);
}
