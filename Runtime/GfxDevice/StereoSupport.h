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

class StereoSupport
{
public:
    StereoSupport();

    // The device constructor calls it with null, each backend again with itself.
    void Init(ISinglePassStereoImpl* implementation, GfxDevice* device);
    ISinglePassStereoImpl* GetImplementation() const { return m_Implementation; }
    GfxDevice* GetDevice() const { return m_Device; }

    // While active, the device's ordinary view and projection setters also set both eyes.
    void SetActive(bool active) { m_Active = active; }
    bool IsActive() const { return m_Active; }
    void SetFollowMono(bool follow) { m_FollowMono = follow; }
    bool GetFollowMono() const { return m_FollowMono; }
    int GetCurrentEye() const { return m_CurrentEye; }

    // Eye 2 addresses the left slot. Unsupported kinds are reported and change nothing.
    void SetEyeMatrix(int eye, int kind, const Matrix4x4f& matrix, const Matrix4x4f* deviceProjection);
    bool GetEyeMatrix(int eye, int kind, Matrix4x4f& out) const;
    void UpdateEyeViewProjection(int eye);
    void SetEyeViewport(int eye, const RectInt& rect);
    const RectInt& GetEyeViewport(int eye) const { return m_Viewports[EyeSlot(eye)]; }
    void SetEyeScissorRects(const RectInt rects[2]);
    // Switches the single-pass mode: the current eye follows it.
    void SetMode(int previousMode, int mode, const RectInt& monoViewport);

private:
    static int EyeSlot(int eye) { return eye == kStereoscopicEyeRight ? 1 : 0; }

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

    RectInt m_Viewports[2];
    RectInt m_ScissorRects[2];
    Matrix4x4f m_EyeMatrices[kEyeMatrixSlotCount][2];
    int32_t m_CurrentEye = kStereoscopicEyeShared;
    ISinglePassStereoImpl* m_Implementation;
    GfxDevice* m_Device = nullptr;
    bool m_Active = false;
    bool m_FollowMono = false;
    bool m_Saved = false;
    uint8_t m_DrawEyeFlag = 1;
};
