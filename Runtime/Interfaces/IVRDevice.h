// The optional stereo display device, published by the module that drives one through
// SetVRDevice; null in ordinary runs. The player's render and present steps and the cameras ask
// it; main thread. Every query has an answer for a device that does not take part in it.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/String.h"

struct RectInt;
struct Rectf;
struct RenderTextureDescriptor;
class Camera;
class Matrix4x4f;
class RenderTexture;

/// What the online services report about the device (the defaults are a device that reports
/// nothing: an empty name, no areas, aspect ratio and mirror mode -1).
struct VRDeviceFacts
{
    struct Point
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };
    bool active = false;
    core::string deviceName;
    core::string deviceModel;
    float refreshRate = 0.0f;
    Point playAreaDimension;
    Point trackedAreaDimension;
    std::vector<Point> playAreaGeometry;
    std::vector<Point> trackedAreaGeometry;
    float renderScale = 0.0f;
    float aspectRatio = -1.0f;
    float fieldOfView = 0.0f;
    float userDeviceIPD = 0.0f;
    int32_t mirrorMode = -1;
};

class IVRDevice
{
public:
    virtual ~IVRDevice() {}
    // True while frames are rendered once per eye: the device is active.
    virtual bool IsStereoRendering() = 0;
    // True when the device presents the frame itself instead of the graphics device.
    virtual bool PresentsFrame() = 0;
    // Two values the graphics device passes on for the stereo device (nothing by default).
    virtual void OnGfxDeviceEvent(int first, intptr_t second) {}
    // A device that decides whether a viewport covers the whole target returns true and sets
    // `covers`; the default leaves the decision to the graphics device.
    virtual bool DecideViewportCoversTarget(const RectInt& viewport, bool& covers) { return false; }
    // For a camera drawn once for both eyes: a view and a projection whose frustum covers both
    // eyes, and the eyes' separation. False when the device gives none.
    virtual bool GetCombinedCullingMatrices(Matrix4x4f& view, Matrix4x4f& projection, float& separation) { return false; }

    // What cameras ask while stereo-enabled. The eye is 0 (left) or 1 (right).
    // Whether the device's own projection is in force (then it dictates the field of view).
    virtual bool IsStereoProjectionActive() { return false; }
    // Whether the device drives the cameras' field of view, and the one it drives them with.
    virtual bool DrivesFieldOfView() { return false; }
    virtual float GetFieldOfView() { return 60.0f; }
    // Whether both eyes are drawn in one pass.
    virtual bool IsSinglePassRendering() { return false; }
    // The eye's view and projection; false leaves the camera's stored matrices.
    virtual bool GetEyeViewMatrix(int eye, Matrix4x4f& view) { return false; }
    virtual bool GetEyeProjectionMatrix(int eye, Matrix4x4f& projection) { return false; }
    // The size of the texture each eye is drawn into; false when the device has none.
    virtual bool GetEyeTextureSize(int& width, int& height) { return false; }
    // The eyes' separation for the camera's eye set-up; false when the device reports none.
    virtual bool GetStereoSeparation(float& separation) { return false; }
    // The eye's normalised viewport for a single-pass mode and the camera's normalised rectangle;
    // false when the device supplies none.
    virtual bool GetEyeViewport(int eye, int singlePassMode, const Rectf& normalized, Rectf& viewport) { return false; }
    // The normalised viewport of an eye inside a stereo eye texture.
    virtual bool GetEyeTextureViewport(int eye, Rectf& viewport) { return false; }

    // What the stereo eye loop tells and asks. The aspect a camera renders the eye with in a
    // single-pass mode for its normalised rectangle (false keeps the camera's); a camera's stereo
    // render begins, culled once for both eyes or not; an eye begins (single-pass mode, 0 for one
    // eye at a time) and ends with the view and projection it was drawn with.
    virtual bool GetEyeAspect(int eye, int singlePassMode, const Rectf& normalized, float& aspect) { return false; }
    virtual void BeginCameraStereoRender(Camera& camera, bool sharedCulling) {}
    virtual void BeginEyeRender(Camera& camera, int eye, int singlePassMode) {}
    virtual void EndEyeRender(Camera& camera, int eye, const Matrix4x4f& view, const Matrix4x4f& projection) {}

    // What camera stacks ask. The texture an eye is finally drawn into (null when the device has
    // none), the description it was made with, and the mode the eye textures are made in
    // (a texture dimension: 2 one texture per eye, 5 one array for both).
    virtual RenderTexture* GetEyeTexture(uint32_t eye) { return nullptr; }
    virtual bool GetEyeTextureDesc(RenderTextureDescriptor& desc) { return false; }
    virtual int GetEyeTextureMode() { return 2; }
    // Whether the stack's stereo intermediates carry the device's own creation flag (0x800).
    virtual bool WantsIntermediateDeviceFlag() { return false; }
    // A stack begins (forward-rendered or not); at its end the device receives the stereo pair,
    // whether it is to resolve it itself, and the stack's current camera, then the end notice.
    virtual void OnCameraStackBegin(bool forward) {}
    virtual void SubmitStereoIntermediate(RenderTexture* left, RenderTexture* right, bool resolve, Camera* camera) {}
    virtual void OnCameraStackEnd() {}

    // What the online services report: the device's facts (false leaves the defaults).
    virtual bool GetDeviceFacts(VRDeviceFacts& facts) { return false; }
    // A native plug-in's query, passed on unchanged from the plug-in interface; 0 by default.
    virtual int64_t QueryFromPlugin(void* argument) { return 0; }
};
