// Rendering glue between the cameras, a script-defined render pipeline and the device: the
// per-render context and the call into the script pipeline, its default-material getters, whether
// a script pipeline is active, the render-state override that pass application copies from, and
// the aspect-preserving fit of one rectangle into another used to letterbox blits. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Rect.h"

struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

// The device state objects a pass draws with.
struct PassDeviceStates
{
    const DeviceBlendState* blend = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// Which of them a script pipeline overrides: mask bit 1 the first object, bit 4 the second,
// bit 2 the third, bit 8 the fourth together with the stencil reference.
struct RenderStateOverride
{
    enum : uint32_t
    {
        kOverrideFirst = 1,
        kOverrideSecond = 4,
        kOverrideThird = 2,
        kOverrideFourth = 8,
    };
    PassDeviceStates states;
    int32_t stencilReference = 0;
    uint32_t mask = 0;
};

/// Copies each selected object into the pass state; the stencil reference goes to the out value.
void ApplyRenderStateOverride(const RenderStateOverride& override, PassDeviceStates& passState, int& stencilReference);

/// True when the managed runtime is up and the graphics settings' render-pipeline asset resolves
/// to an object.
bool IsScriptablePipelineActive();

/// The largest rectangle of the source's aspect that fits the target, centred (integer division
/// toward zero). A zero or negative size gives (0, 0, target width, target height).
RectInt FitRectPreservingAspect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

class Camera;
class Object;
class Shader;

// A piece of per-render data that several recorded commands share: counted, and destroyed by the
// last release.
class ScriptableRenderContextSharedObject
{
public:
    virtual ~ScriptableRenderContextSharedObject() {}
    void Retain() { ++m_ReferenceCount; }
    // True when this release destroyed the object.
    bool Release();
    int GetReferenceCount() const { return m_ReferenceCount; }

private:
    int m_ReferenceCount = 1;
};

// The result of one camera's cull made during a render, owned by the render's context.
class ScriptableCullResults
{
public:
    virtual ~ScriptableCullResults() {}
};

// The record of one call into a script-defined render pipeline: a 64 KiB arena for its commands,
// the items recorded (room for 128 from the start), the culling results and shared objects made
// during the render, three working arrays, and the render callback with its user pointer. The
// first context finds the "Hidden/BlitCopyWithDepth" shader; while it is missing each new
// context reports "Unable to use Blit. Shader is not yet initialized!" and tries again.
// Destroying the context destroys its culling results and releases its shared objects.
// Main thread.
class ScriptableRenderContext
{
public:
    using RenderCallback = void (*)(void* userData);
    static constexpr size_t kArenaSize = 64 * 1024;
    static constexpr size_t kInitialItemCapacity = 128;

    ScriptableRenderContext();
    ~ScriptableRenderContext();
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;

    void SetRenderCallback(RenderCallback callback, void* userData)
    {
        m_Callback = callback;
        m_UserData = userData;
    }
    RenderCallback GetRenderCallback() const { return m_Callback; }
    void* GetUserData() const { return m_UserData; }

    // Taken over; destroyed with the context.
    void AddCullResults(ScriptableCullResults* results) { m_CullResults.push_back(results); }
    // The context holds a reference of its own until it ends.
    void AddSharedObject(ScriptableRenderContextSharedObject* object);
    size_t GetItemCapacity() const { return m_Items.capacity(); }
    size_t GetArenaCapacity() const { return m_Arena.capacity(); }

    // The shader the blits draw with once found, else null.
    static Shader* GetBlitShader();

private:
    dynamic_array<uint8_t> m_Arena;
    dynamic_array<void*> m_Items;
    dynamic_array<ScriptableCullResults*> m_CullResults;
    dynamic_array<ScriptableRenderContextSharedObject*> m_SharedObjects;
    dynamic_array<void*> m_WorkingArrays[3];
    RenderCallback m_Callback = nullptr;
    void* m_UserData = nullptr;
};

/// Hands the cameras to the active script pipeline: the managed render entry runs with the
/// pipeline asset's script object, an array of the cameras' script objects and the context; the
/// context is cleaned up afterwards, also when the managed method throws (the exception is
/// logged). Without the managed runtime only the context is made.
void RenderWithScriptablePipeline(const dynamic_array<Camera*>& cameras, ScriptableRenderContext::RenderCallback callback, void* userData);

/// Invokes the named method without arguments on the active pipeline asset's script object and
/// returns the engine material (an Object of the Material type) behind its result; null without a pipeline, method or material.
/// The shader subsystem asks for "GetDefaultMaterial", "GetDefaultParticleMaterial",
/// "GetDefaultLineMaterial", "GetDefaultTerrainMaterial", "GetDefaultUIMaterial",
/// "GetDefaultUIOverdrawMaterial", "GetDefault2DMaterial" and "GetDefaultUIETC1SupportedMaterial".
Object* CallScriptablePipelineMaterialGetter(const char* methodName);
