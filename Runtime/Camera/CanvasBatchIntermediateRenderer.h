// One batch of a world-space or camera-space canvas handed to a camera for one frame: the
// canvas's shared geometry buffers, the batch's material and its sub-batches (draw range and
// counted property sheet each), placed in the camera's own intermediate renderer list (the
// renderer scene's without a camera), which destroys it. It records what the canvas handed over
// and is culled like any intermediate renderer; it builds no render node yet, so the render loops
// draw nothing for it. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/UI/Canvas.h"

class Camera;
class ShaderPropertySheet;

class CanvasBatchIntermediateRenderer final : public BaseRenderer, public UI::ICanvasUser
{
public:
    struct SubBatch
    {
        DrawBuffersRange range;
        ShaderPropertySheet* properties; // counted
    };

    // A renderer in the camera's list (the scene's without a camera); null without a list.
    static CanvasBatchIntermediateRenderer* Create(UI::Canvas& canvas, UI::CanvasGeometryBuffers* buffers, void* vertexDeclaration,
        const ChannelInfoArray& channels, const Matrix4x4f& localToWorld, int counter, const Vector3f& boundsCenter,
        const Vector3f& boundsExtents, int32_t material, int layer, Camera* camera, bool clipping);
    ~CanvasBatchIntermediateRenderer() override;

    // Takes a counted reference to the sheet.
    void AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* properties);
    void SetSortingKey(uint64_t key) { SetSortingData(key); }

    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterial(int index) const override { return index == 0 ? m_Material : 0; }
    int AddAsRenderNode(RenderNodeQueue&, const RenderNodeContext&) override { return -1; }
    void OnCanvasGone() override { m_Canvas = nullptr; }

    UI::Canvas* GetCanvas() const { return m_Canvas; }
    UI::CanvasGeometryBuffers* GetBuffers() const { return m_Buffers; }
    const dynamic_array<SubBatch>& GetSubBatches() const { return m_SubBatches; }
    int GetCounter() const { return m_Counter; }
    bool GetClipping() const { return m_Clipping; }
    int32_t GetCameraID() const { return m_CameraID; }
    const Matrix4x4f& GetLocalToWorld() const { return m_TransformInfo.worldMatrix; }

private:
    CanvasBatchIntermediateRenderer();

    UI::Canvas* m_Canvas = nullptr;
    UI::CanvasGeometryBuffers* m_Buffers = nullptr;
    void* m_VertexDeclaration = nullptr;
    ChannelInfoArray m_Channels = {};
    int32_t m_Material = 0;
    int m_Layer = 0;
    int m_Counter = 0;
    int32_t m_CameraID = 0;
    bool m_Clipping = false;
    dynamic_array<SubBatch> m_SubBatches;
};
