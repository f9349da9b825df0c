/*
 * Connects native rendering to a render pipeline written in script. RenderWithScriptablePipeline
 * builds a context on the stack, wraps the cameras in a managed array and calls the script render
 * loop with the pipeline asset's instance, the array and the context's address. The context owns
 * its cull results and holds references on shared objects until its destructor runs. Smaller
 * helpers apply render state overrides, fit rectangles and fetch a material from the pipeline by
 * method name.
 */
#include "Runtime/Camera/ScriptableRenderContext.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/ScriptMapper.h"

// Asks only whether the asset reference resolves; PipelineAssetInstance also requires a
// MonoBehaviour before it returns a script object.
bool IsScriptablePipelineActive()
{
    if (!Scripting::IsRuntimeInitialized())
        return false;
    const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    return settings != nullptr && settings->m_CustomRenderPipeline.Dereference() != nullptr;
}

void ApplyRenderStateOverride(const RenderStateOverride& override, PassDeviceStates& passState, int& stencilReference)
{
    // The order of the bits is the order of the record: 1, 4, 2, 8.
    if ((override.mask & RenderStateOverride::kOverrideFirst) != 0)
        passState.blend = override.states.blend;
    if ((override.mask & RenderStateOverride::kOverrideSecond) != 0)
        passState.raster = override.states.raster;
    if ((override.mask & RenderStateOverride::kOverrideThird) != 0)
        passState.depth = override.states.depth;
    if ((override.mask & RenderStateOverride::kOverrideFourth) != 0)
    {
        passState.stencil = override.states.stencil;
        // The reference travels with the stencil state: without this bit the caller's
        // stencilReference keeps its value, just as unselected states do.
        stencilReference = override.stencilReference;
    }
}

RectInt FitRectPreservingAspect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight)
{
    // Widened to 64 bits because the products below can exceed the int range for large sizes.
    const int64_t a = sourceWidth, b = sourceHeight, c = targetWidth, d = targetHeight;
    if (a <= 0 || b <= 0 || c <= 0 || d <= 0)
        return RectInt{0, 0, targetWidth, targetHeight};
    int64_t width, height;
    // Compares the aspect ratios a/b and c/d by cross-multiplying, which avoids rounding. A
    // 1920x1080 source in a 1000x1000 target takes this branch: width 1000, height 1000 * 1080 /
    // 1920 = 562, placed at (0, 219). A 1000x1000 source in 1920x1080 takes the other: 1080x1080
    // at (420, 0). Division truncates, so a very thin source can end up with a zero side.
    if (a * d >= b * c)
    {
        width = c;
        height = (c * b) / a;
    }
    else
    {
        width = (d * a) / b;
        height = d;
    }
    // Both fit inside the target, so they are back in int range.
    return RectInt{static_cast<int>((c - width) / 2), static_cast<int>((d - height) / 2), static_cast<int>(width), static_cast<int>(height)};
}

namespace ScriptableRenderContextDetail
{
// Shared by all contexts. It is looked up while still null, so a failed lookup is tried again by
// the next context constructed, and a found shader is kept.
Shader* g_BlitShader = nullptr;

// The script object of the graphics settings' pipeline asset, or null.
ScriptingObjectPtr PipelineAssetInstance()
{
    if (!Scripting::IsRuntimeInitialized())
        return nullptr;
    const GraphicsSettings* settings = GetGraphicsSettingsIfExists();
    Object* asset = settings != nullptr ? settings->m_CustomRenderPipeline.Dereference() : nullptr;
    if (asset == nullptr || !asset->IsDerivedFrom(&ClassType::MonoBehaviour))
        return nullptr;
    return static_cast<MonoBehaviour*>(asset)->GetInstance();
}
} // namespace ScriptableRenderContextDetail

// Returns true when this call dropped the last reference and deleted the object; the caller must
// not touch it after that.
bool ScriptableRenderContextSharedObject::Release()
{
    if (--m_ReferenceCount > 0)
        return false;
    delete this;
    return true;
}

ScriptableRenderContext::ScriptableRenderContext()
    : m_Arena(kMemRenderer), m_Items(kMemRenderer), m_CullResults(kMemRenderer), m_SharedObjects(kMemRenderer),
      m_WorkingArrays{dynamic_array<void*>(kMemRenderer), dynamic_array<void*>(kMemRenderer), dynamic_array<void*>(kMemRenderer)}
{
    using namespace ScriptableRenderContextDetail;
    m_Arena.reserve(kArenaSize);
    m_Items.reserve(kInitialItemCapacity);
    if (g_BlitShader == nullptr)
    {
        const ScriptMapper* mapper = GetScriptMapper();
        g_BlitShader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopyWithDepth") : nullptr;
        if (g_BlitShader == nullptr)
            ErrorString("Unable to use Blit. Shader is not yet initialized!");
    }
}

ScriptableRenderContext::~ScriptableRenderContext()
{
    // Cull results are owned outright and deleted, whereas shared objects merely lose the
    // reference taken in AddSharedObject and may live on elsewhere.
    for (ScriptableCullResults* results : m_CullResults)
        delete results;
    m_CullResults.clear();
    for (ScriptableRenderContextSharedObject* object : m_SharedObjects)
        object->Release();
    m_SharedObjects.clear();
}

void ScriptableRenderContext::AddSharedObject(ScriptableRenderContextSharedObject* object)
{
    if (object == nullptr)
        return;
    // One reference per list entry: an object added twice is retained twice and released twice by
    // the destructor.
    object->Retain();
    m_SharedObjects.push_back(object);
}

Shader* ScriptableRenderContext::GetBlitShader()
{
    return ScriptableRenderContextDetail::g_BlitShader;
}

void RenderWithScriptablePipeline(const dynamic_array<Camera*>& cameras, ScriptableRenderContext::RenderCallback callback, void* userData)
{
    using namespace ScriptableRenderContextDetail;
    ScriptableRenderContext context;
    if (!Scripting::IsRuntimeInitialized())
        return;
    context.SetRenderCallback(callback, userData);
    ScriptingObjectPtr pipeline = PipelineAssetInstance();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    ScriptingClassPtr element = core.camera != nullptr ? core.camera : core.behaviour;
    ScriptingArrayPtr array = element != nullptr ? Scripting::NewArray(element, sizeof(ScriptingObjectPtr), cameras.size()) : nullptr;
    if (array == nullptr || core.doRenderLoop_Internal == nullptr)
        return;
    // A null camera becomes a null element, so array indices keep matching those of `cameras`.
    for (size_t i = 0; i < cameras.size(); ++i)
        Scripting::SetArrayElement(array, i, cameras[i] != nullptr ? Scripting::GetOrCreateWrapperForObject(cameras[i]) : nullptr);
    ScriptingMethodCall call(core.doRenderLoop_Internal);
    call.AddObject(pipeline);
    call.AddArray(array);
    // The script side receives the address of a stack object, which is valid only until this
    // function returns.
    call.AddIntPtr(&context);
    // A throwing pipeline is logged by the call; the context's clean-up runs either way.
    call.Invoke();
}

Object* CallScriptablePipelineMaterialGetter(const char* methodName)
{
    ScriptingObjectPtr pipeline = ScriptableRenderContextDetail::PipelineAssetInstance();
    if (pipeline == nullptr || methodName == nullptr)
        return nullptr;
    // The search climbs the class hierarchy, so a getter inherited from a base pipeline class is
    // found too; static methods and methods with parameters do not match.
    ScriptingMethodPtr method = Scripting::FindMethodUpHierarchy(Scripting::GetObjectClass(pipeline), methodName,
        Scripting::kMethodFilterInstanceOnly | Scripting::kMethodFilterNoParameters);
    if (method == nullptr)
        return nullptr;
    ScriptingObjectPtr result = Scripting::InvokeWithoutArguments(method, pipeline, 0);
    // Only an engine object's wrapper has a native object to read; any other managed result
    // (the getter answered something that is not an engine object) is refused.
    const ScriptingClassPtr engineObject = GetCoreScriptingClasses().object;
    if (result == nullptr || engineObject == nullptr || !Scripting::ClassHasParent(Scripting::GetObjectClass(result), engineObject))
        return nullptr;
    Object* native = static_cast<Object*>(Scripting::GetNativePtrFromWrapper(result));
    // The native pointer may be null even though the wrapper exists, and an engine object other
    // than a Material is turned away as well.
    return native != nullptr && native->IsDerivedFrom(&ClassType::Material) ? native : nullptr;
}
