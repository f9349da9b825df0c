// Per-device stereo state: the eye matrices as set, the per-eye viewports and scissor
// rectangles, the current eye and the backend side (ISinglePassStereoImpl) it talks to. Until a
// backend installs itself the record talks to DefaultGfxDeviceImpl, which does nothing.
// Follows its device's thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;

// Kinds of stereo matrices.
enum StereoMatrixKind : int
{
    kStereoMatrixProjection = 0,
    kStereoMatrixView = 1,
    kStereoMatrixViewProjection = 3,
    kStereoMatrixWorldToCamera = 4,
    kStereoMatrixCameraToWorld = 5,
    kStereoMatrixCameraProjection = 16,
    kStereoMatrixCameraInverseProjection = 17,
};

// The backend's side of single-pass stereo; the backends implement all nine.
class ISinglePassStereoImpl
{
public:
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual void OnScissorRectsChanged() = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void SetCurrentEye(int eye, bool switching) = 0;
    virtual void CreateConstantBuffer(int block, int32_t nameId, uint32_t size, const void* initialData) = 0;
    virtual void UpdateConstantBuffer(int block, const void* data) = 0;
    virtual void UpdateMatrix(int block, uint32_t byteOffset, const Matrix4x4f& matrix) = 0;
    virtual void UpdateVector(int block, uint32_t byteOffset, const float vector[4]) = 0;
    virtual void Draw(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
        const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask, uint8_t drawEyeFlag) = 0;

    uint8_t m_UsesEyeIndexArrays = 0;

protected:
    ~ISinglePassStereoImpl() {}
};

// The implementation a device has before its backend installs one: nine no-ops.
class DefaultGfxDeviceImpl final : public ISinglePassStereoImpl
{
public:
    void SetViewport(const RectInt&) override {}
    void OnScissorRectsChanged() override {}
    void SetScissorRect(const RectInt&) override {}
    void SetCurrentEye(int, bool) override {}
    void CreateConstantBuffer(int, int32_t, uint32_t, const void*) override {}
    void UpdateConstantBuffer(int, const void*) override {}
    void UpdateMatrix(int, uint32_t, const Matrix4x4f&) override {}
    void UpdateVector(int, uint32_t, const float[4]) override {}
    void Draw(GfxBuffer*, int, const VertexStreamSource*, int, const DrawBuffersRange*, int, void*, uint32_t, uint8_t) override {}

    static DefaultGfxDeviceImpl& Get();
};

// The CPU-side image of a stereo constant buffer ("OndrelStereoGlobals" layout, 1088 bytes).
// Every matrix entry is a pair, left then right.
struct StereoConstantBufferImage
{
    Matrix4x4f projection[2]; // device-adjusted
    Matrix4x4f view[2];
    Matrix4x4f inverseView[2];
    Matrix4x4f viewProjection[2];
    Matrix4x4f cameraProjection[2];
    Matrix4x4f cameraInverseProjection[2];
    Matrix4x4f worldToCamera[2];
    Matrix4x4f cameraToWorld[2];
    float eyePosition[2][4]; // w = 1
    float scaleOffset[2][4]; // x scale, y scale, x offset, y offset
};
static_assert(sizeof(StereoConstantBufferImage) == 1088, "the stereo constant buffer is 1088 bytes");

// Byte offsets of the image's entries (left slot; the right one is 64 bytes, or 16 for vectors, further).
enum : uint32_t
{
    kStereoImageProjection = 0,
    kStereoImageView = 128,
    kStereoImageInverseView = 256,
    kStereoImageViewProjection = 384,
    kStereoImageCameraProjection = 512,
    kStereoImageCameraInverseProjection = 640,
    kStereoImageWorldToCamera = 768,
    kStereoImageCameraToWorld = 896,
    kStereoImageEyePosition = 1024,
    kStereoImageScaleOffset = 1056,
    kStereoImageSize = 1088,
};

// The stereo image blocks: block 0 is uploaded as "OndrelStereoGlobals", block 1 as
// "OndrelStereoGlobals_LeftRight".
enum StereoImageBlock : int
{
    kStereoBlockShared = 0,
    kStereoBlockLeftRight = 1,
};

// Questions asked of the registered stereo callbacks; the draw asks code 8 (one instanced draw
// may cover both eyes) in the any-yes form.
using StereoCallbackFunc = bool (*)(int code, void* userData);
enum : int
{
    kStereoCallbackSingleDrawBothEyes = 8,
};
/// Adds or removes a callback; main thread (or the device's thread) only.
void RegisterStereoCallback(StereoCallbackFunc callback, void* userData);
void UnregisterStereoCallback(StereoCallbackFunc callback, void* userData);
/// Any-yes form: true when any registered callback answers yes (false when none is registered).
bool QueryStereoCallbacksAnyYes(int code);

class StereoSupport
{
public:
    StereoSupport();

    // The device constructor calls it with null, each backend again with itself.
    void Init(ISinglePassStereoImpl* implementation, GfxDevice* device);
    ISinglePassStereoImpl* GetImplementation() const { return m_Implementation; }
    GfxDevice* GetDevice() const { return m_Device; }

    // While set, the device's ordinary view and projection setters also set both eyes.
    void SetFollowMono(bool follow) { m_FollowMono = follow; }
    bool GetFollowMono() const { return m_FollowMono; }
    int GetCurrentEye() const { return m_CurrentEye; }
    bool IsSaved() const { return m_Saved; }
    uint8_t GetDrawEyeFlag() const { return m_DrawEyeFlag; }
    /// The 1088-byte image of a block (0 shared, 1 left-right, 2 the saved copy); null otherwise.
    const StereoConstantBufferImage* GetImage(int block) const;

    /// False (with an error) for an eye index outside 0 to 2.
    static bool CheckEye(int eye);

    // Stores the matrix (eye 2 addresses the left slot) and mirrors it into the image: block 1
    // for eyes 0 and 1, block 0's left slot for eye 2. `deviceProjection` is the kind-0 matrix
    // adjusted for the device. Unsupported kinds are reported and change nothing.
    void SetEyeMatrix(int eye, int kind, const Matrix4x4f& matrix, const Matrix4x4f& deviceProjection);
    bool GetEyeMatrix(int eye, int kind, Matrix4x4f& out) const;
    // Stored view-projection only (what the threaded client keeps on the main thread).
    void UpdateEyeViewProjection(int eye);
    // Stored product, then the image's product, uploaded.
    void UpdateEyeViewProjectionAndImage(int eye);
    void SetEyeViewport(int eye, const RectInt& rect);
    // Stores only (the threaded client's variant).
    void StoreEyeViewport(int eye, const RectInt& rect);
    const RectInt& GetEyeViewport(int eye) const { return m_Viewports[EyeSlot(eye)]; }
    const RectInt& GetEyeScissorRect(int eye) const { return m_ScissorRects[EyeSlot(eye)]; }
    void SetEyeScissorRects(const RectInt rects[2]);
    // Switches the single-pass mode: the current eye follows it.
    void SetMode(int previousMode, int mode, const RectInt& monoViewport);
    void SaveImage();
    void RestoreImage();

    // The device's current mono matrices into block 0's left slots.
    void UploadMonoProjection();
    void UploadMonoView();
    void UploadMonoViewProjection();
    void UploadMonoProjectionAndViewProjection();

    // The draw bracket the backends put around every draw.
    void BeforeDraw();
    void Draw(GfxBuffer* indexBuffer, int indexSize, const VertexStreamSource* streams, int streamCount,
        const DrawBuffersRange* ranges, int rangeCount, void* vertexDeclaration, uint32_t channelMask);
    void AfterDraw();
    void SwitchEye();

private:
    static int EyeSlot(int eye) { return eye == kStereoscopicEyeRight ? 1 : 0; }
    // Mode 2 or 3 with one eye masked off: the other eye's instance is zeroed around the draw.
    bool MasksInstancedEye() const;
    void UploadMatrix(int block, uint32_t offset, const Matrix4x4f& matrix);

    enum EyeMatrixSlot
    {
        kSlotDeviceProjection,
        kSlotView,
        kSlotUnused,
        kSlotViewProjection,
        kSlotCameraProjection,
        kSlotCameraInverseProjection,
        kSlotWorldToCamera,
        kSlotCameraToWorld,
        kSlotProjection,
        kEyeMatrixSlotCount
    };

    StereoConstantBufferImage m_SharedImage;
    StereoConstantBufferImage m_LeftRightImage;
    StereoConstantBufferImage m_SavedImage;
    RectInt m_Viewports[2];
    RectInt m_ScissorRects[2];
    Matrix4x4f m_EyeMatrices[kEyeMatrixSlotCount][2];
    int32_t m_CurrentEye = kStereoscopicEyeShared;
    ISinglePassStereoImpl* m_Implementation;
    GfxDevice* m_Device = nullptr;
    bool m_FollowMono = false;
    bool m_Saved = false;
    uint8_t m_DrawEyeFlag = 1;
};
