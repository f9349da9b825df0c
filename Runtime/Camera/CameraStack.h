// Camera stacks: runs of consecutive cameras that draw into one target, and the state the render
// manager keeps while one stack draws. A stack decides once for its cameras whether they draw
// straight into the final target or into an intermediate texture, and lends the render loops
// their built-in temporary textures for as long as it draws. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Graphics/RenderTextureDescriptor.h"
#include "Runtime/Math/Rect.h"

class Camera;
class RenderBufferManager;
class RenderTexture;
struct RenderSurfaceBase;

inline constexpr int kCameraStackColorSurfaces = 8;
inline constexpr int kBuiltinRenderTextureTypeCount = 20;

// What two neighbouring cameras must share to draw in one stack.
struct CameraStackKey
{
    Rectf viewport = {0.0f, 0.0f, 1.0f, 1.0f};
    RenderTexture* targetTexture = nullptr;
    // The instance id of the target texture object (0 for none), so that cameras on different
    // texture objects never share a stack, whether or not those hold surfaces yet.
    int32_t targetTextureID = 0;
    RenderSurfaceBase* colorSurfaces[kCameraStackColorSurfaces] = {};
    RenderSurfaceBase* depthSurface = nullptr;
    // Colour surfaces that are set and are not the back buffer's (not compared).
    int32_t offscreenColorCount = 0;
    bool stereo = false;
    int32_t singlePassMode = 0; // not compared
};

CameraStackKey MakeCameraStackKey(const Camera& camera);
// Viewports compare as floats, exactly; targets, surfaces and the stereo flag must be equal.
bool CameraStackKeysEqual(const CameraStackKey& a, const CameraStackKey& b);

struct CameraStack
{
    CameraStack() : cameras(kMemRenderer) {}
    dynamic_array<int32_t> cameras; // instance ids in drawing order
    CameraStackKey key;             // the last camera's
    bool forceIntoRT = false;
    bool hdr = false;
    bool deferred = false;
    bool msaa = false;
    bool dynamicResolution = false;
    bool hasCommandBuffers = false;
};

// What a stack's cameras draw into.
enum CameraStackTargetType : int32_t
{
    kStackTargetIntermediate = 0,       // one intermediate; the last camera's output goes to the final target
    kStackTargetTexture = 1,            // the target texture or the camera's target buffers
    kStackTargetBackBuffer = 2,         // the back buffer directly
    kStackTargetStereoIntermediate = 3, // the stereo pair, each eye's final camera into the eye texture
    kStackTargetStereoEyeTexture = 4,   // the stereo device's eye texture directly
    kStackTargetStereoResolve = 5,      // the stereo pair for every camera; the device takes it from there
};

// Two temporaries for the eyes (right may be null: both eyes share left).
struct StereoRenderTexture
{
    RenderTexture* left = nullptr;
    RenderTexture* right = nullptr;
    bool allocated = false;
    RenderTexture* Get(uint32_t eye) const { return right == nullptr || eye == 0 ? left : right; }

    // The holder's own protocol (Runtime/Graphics/StereoRenderTexture.cpp), with its misuse
    // reported: takes the left texture from the pool, and a right one for VR usage 1 ("already
    // allocated." and nothing else when it holds them).
    void Allocate(const RenderTextureDescriptor& desc);
    void Allocate(const RenderTextureDescriptor& desc, RenderBufferManager& pool);
    // Gives both back ("not allocated." when it holds none).
    void Release();
    void Release(RenderBufferManager& pool);
    RenderTexture* GetEyeTexture(uint32_t eye) const { return Get(eye); }
    bool IsEmpty() const { return left == nullptr; }
};

struct CameraStackState
{
    RenderTexture* builtinTextures[kBuiltinRenderTextureTypeCount] = {};
    StereoRenderTexture stereoTexture;
    CameraStackTargetType targetType = kStackTargetIntermediate;
    Camera* currentCamera = nullptr;
    Camera* firstCamera = nullptr;
    Camera* lastCamera = nullptr;
    Camera* leftEyeCamera = nullptr;
    Camera* rightEyeCamera = nullptr;
    CameraStackKey key;
    uint32_t eyeIndex = 0;
    bool forceIntoRT = false;
    bool hdr = false;
    bool deferred = false;
    bool msaa = false;
    bool dynamicResolution = false;
    bool isFirstStack = false;
    bool hasCommandBuffers = false;

    // Everything null, zero or false; the stereo pair unallocated.
    void Reset() { *this = CameraStackState(); }
};

// The stacks of an ordered camera list: neighbours with equal keys share one; cameras that are
// gone or disabled are skipped.
void BuildCameraStacks(const dynamic_array<int32_t>& cameras, dynamic_array<CameraStack>& stacks);
void BeginCameraStack(CameraStackState& state, const CameraStack& stack, bool isFirstStack);
void SetStackCurrentCamera(CameraStackState& state, Camera* camera);
inline Camera* GetStackCurrentCamera(const CameraStackState& state)
{
    return state.currentCamera;
}
// Hands a stereo intermediate to the stereo device.
void EndStereoCameraStack(CameraStackState& state);
// Returns the built-in textures and the stereo pair to the temporary pool.
void ReleaseStackTextures(CameraStackState& state);

// Fills a state for one camera rendered outside the frame's stacks and returns its render
// target (also kept as the camera's current target texture).
RenderTexture* BeginStandaloneCameraStack(CameraStackState& state, Camera& camera);
// Makes a fresh stack state current for one camera while it lives; gives everything back after.
class StandaloneCameraStackScope
{
public:
    explicit StandaloneCameraStackScope(Camera& camera);
    ~StandaloneCameraStackScope();
    StandaloneCameraStackScope(const StandaloneCameraStackScope&) = delete;
    StandaloneCameraStackScope& operator=(const StandaloneCameraStackScope&) = delete;
    CameraStackState& GetState() { return m_State; }

private:
    CameraStackState m_State;
    Camera* m_SavedCamera;
    CameraStackState* m_SavedState;
};

CameraStackTargetType ComputeStackTargetType(const CameraStackState& state);
RenderTextureDescriptor GetStackIntermediateDesc(const CameraStackState& state);
RenderTextureDescriptor GetStackStereoIntermediateDesc(const CameraStackState& state);

// Targets: null is the back buffer.
RenderTexture* GetStackRenderTarget(CameraStackState& state);
RenderTexture* GetStackCurrentTarget(CameraStackState& state, bool intermediate);
RenderTexture* GetStackFinalTarget(const CameraStackState& state);
// The stereo target of types 3 to 5 (any other type is reported and gives null).
RenderTexture* GetStackStereoTarget(CameraStackState& state, bool intermediate);
inline bool IsLastCameraInStack(const CameraStackState& state)
{
    return state.currentCamera == state.lastCamera;
}
// Replaces the stack's target texture (a camera's target changed while its stack draws).
void SetStackTargetTexture(CameraStackState& state, RenderTexture* texture);
bool StackUsesDynamicResolution(const CameraStackState& state);

// The render-texture format a camera draws into and its sample count (1..8).
int SelectCameraColorFormat(bool hdr, bool deferred, bool skipPackedFormat);
int GetCameraMSAASampleCount();

// The stack's built-in temporary of a type (1..19; type 1 is the active render texture), one per
// type per stack; null with a warning when it cannot be made.
RenderTexture* GetTemporaryBuiltinRenderTexture(CameraStackState& state, int type, int width, int height, int depthFormat,
    int colorFormat, uint32_t creationFlags, int readWrite, int antiAliasing);
RenderTexture* GetBuiltinRenderTextureByType(Camera& camera, int type);
