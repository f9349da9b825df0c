// One batch of a world-space or camera-space canvas handed to a camera for one frame: the
// canvas's shared geometry buffers, the batch's material and its sub-batches (draw range and
// counted property sheet each), placed in the camera's own intermediate renderer list (the
// renderer scene's without a camera), which destroys it. Culled like any intermediate renderer;
// as a render node it draws its sub-batches in order, each right after its own sheet. Main
// thread; the node's draw and clean-up run wherever the render loops run.
#pragma once

#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/UI/Canvas.h"

class Camera;
class ShaderPropertySheet;
class RenderNodeQueue;

class CanvasBatchIntermediateRenderer final : public BaseRenderer, public UI::ICanvasUser
{
public:
    struct SubBatch
    {
        DrawBuffersRange range;
        ShaderPropertySheet* properties; // counted
    };
    // What a canvas-batch render node draws from (the node's customData, in the queue's page
    // memory); the sub-batch copies hold their own sheet references.
    struct NodeData
    {
        GfxBuffer* vertexBuffer;
        GfxBuffer* indexBuffer;
        void* vertexDeclaration;
        uint32_t stride;
        uint32_t count;
        SubBatch* subBatches;
    };
    // The keyword the batch's material takes while a clipped batch becomes a node.
    static constexpr const char* kClipRectKeyword = "ONDREL_UI_CLIP_RECT";

    // A renderer in the camera's list (the scene's without a camera); null without a list. A
    // layer of 32 or more is stored as 0.
    static CanvasBatchIntermediateRenderer* Create(UI::Canvas* canvas, UI::CanvasGeometryBuffers* buffers, void* vertexDeclaration,
        uint32_t stride, const Matrix4x4f& localToWorld, int order, const Vector3f& boundsCenter, const Vector3f& boundsExtents,
        int32_t material, int layer, Camera* camera, bool clipping);
    ~CanvasBatchIntermediateRenderer() override;

    // Takes a counted reference to the sheet.
    void AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* properties);
    // Releases every sub-batch and the geometry (the canvas's data changed or went).
    void ClearSubBatches();
    void SetSortingKey(uint64_t key) { SetSortingData(key); }

    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterial(int index) const override { return index == 0 ? m_Material : 0; }
    // No node without sub-batches.
    int AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeContext& context) override;
    void OnCanvasGone() override;

    uint32_t GetLayerMask() const { return 1u << (static_cast<uint32_t>(m_Layer) & 31u); }
    int64_t GetCullScene() const { return m_CullScene; }
    UI::Canvas* GetCanvas() const { return m_Canvas; }
    UI::CanvasGeometryBuffers* GetBuffers() const { return m_Buffers; }
    const dynamic_array<SubBatch>& GetSubBatches() const { return m_SubBatches; }
    int GetOrder() const { return m_Order; }
    bool GetClipping() const { return m_Clipping; }
    int32_t GetCameraID() const { return m_CameraID; }
    const Matrix4x4f& GetLocalToWorld() const { return m_TransformInfo.worldMatrix; }

    // How many canvas-batch renderers are alive (tests of who destroys them).
    static int GetLiveCount();

private:
    CanvasBatchIntermediateRenderer();

    UI::Canvas* m_Canvas = nullptr;
    UI::CanvasGeometryBuffers* m_Buffers = nullptr;
    void* m_VertexDeclaration = nullptr;
    uint32_t m_Stride = 0;
    int32_t m_Material = 0;
    int m_Layer = 0;
    int m_Order = 0;
    int32_t m_CameraID = 0;
    int64_t m_CullScene = 0;
    bool m_Clipping = false;
    dynamic_array<SubBatch> m_SubBatches;
};

// The node callbacks of canvas batches: each sub-batch's sheet, then its range with the pass's
// vertex channels; the clean-up drops the node's sheet references.
void DrawCanvasBatchNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passResult, int subMeshIndex);
void CleanupCanvasBatchNode(RenderNodeQueue& queue, uint32_t nodeIndex);
