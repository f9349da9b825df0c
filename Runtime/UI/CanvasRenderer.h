// UI::CanvasRenderer: the drawing state of one canvas UI object (mesh, materials, main and alpha
// texture, colour, clip rectangle, cull switch). It registers one element (two with a pop
// instruction) in the nearest enclosing canvas, records every change as dirty bits and has them
// copied into its elements once per frame by the canvas update. It draws nothing itself. Main
// thread only.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/UI/CanvasElement.h"

class Material;
class Mesh;
class Texture;
class Transform;
struct SharedMeshData;

namespace UI
{
class Canvas;

// Dirty bits of a canvas renderer and the masks each operation sets.
namespace CanvasRendererDirty
{
constexpr uint16_t kBounds = 0x001;
constexpr uint16_t kMatrix = 0x002;
constexpr uint16_t kLocalBounds = 0x004;
constexpr uint16_t kMaterials = 0x008;
constexpr uint16_t kClipping = 0x010;
constexpr uint16_t kMesh = 0x020;
constexpr uint16_t kColor = 0x040;
constexpr uint16_t kInheritedAlpha = 0x080;
constexpr uint16_t kElementIndex = 0x100;
constexpr uint16_t kCull = 0x200;
constexpr uint16_t kEvenWhenInactive = 0x400;
constexpr uint16_t kGeometry = 0x800;

constexpr uint16_t kRegistration = 0xbff;
constexpr uint16_t kTransformChange = 0x813;
constexpr uint16_t kLoad = 0xc02;
constexpr uint16_t kSetMesh = 0x825;
constexpr uint16_t kMaterialsChange = 0x808;
constexpr uint16_t kClippingChange = 0x810;
constexpr uint16_t kColorChange = 0x840;
constexpr uint16_t kCullChange = 0xa00;
constexpr uint16_t kGroupChange = 0x880;
constexpr uint16_t kClear = 0xc6d;
} // namespace CanvasRendererDirty

class CanvasRenderer final : public Component
{
public:
    explicit CanvasRenderer(MemLabelId label);
    ~CanvasRenderer() override;

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    // Class start-up: the three change systems and the two message handlers.
    static void InitializeClass();
    static void CleanupClass();

    ONDREL_DECLARE_OBJECT_SERIALIZE(CanvasRenderer)

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Deactivate(int deactivationMode) override;
    void WillDestroyComponent() override;
    void CleanupOnMainThread() override;

    // ---- the managed calls ----
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void EnableRectClipping(const Vector4f& rect); // x, y, width, height
    void DisableRectClipping();
    bool IsClipping() const { return m_ClippingEnabled; }
    int GetMaterialCount() const { return static_cast<int>(m_Materials.size()); }
    void SetMaterialCount(int count);
    int GetPopMaterialCount() const { return static_cast<int>(m_PopMaterials.size()); }
    void SetPopMaterialCount(int count);
    void SetMaterial(const Material* material, int index);
    void SetPopMaterial(const Material* material, int index);
    int32_t GetMaterial(int index) const;
    void SetTexture(const Texture* texture);
    void SetAlphaTexture(const Texture* texture);
    void SetMesh(const Mesh* mesh);
    void Clear();
    bool GetCull() const { return m_Cull; }
    void SetCull(bool cull);
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    void SetHasPopInstruction(bool value);
    // The main handle's depth; -1 while no canvas holds the element.
    int32_t GetAbsoluteDepth() const { return m_MainHandle.IsAttached() ? m_MainHandle.absoluteDepth : -1; }
    // Processes the pending transform changes first.
    bool HasMoved();

    // ---- what the canvas calls ----
    // Registers the main element (or the pop element) in the canvas being rebuilt.
    void RegisterElement(Canvas& canvas, bool pop);
    void SyncDirtyState();
    void UpdateVertexCounts();
    Canvas* GetCanvas() const { return m_Canvas; }
    uint16_t GetDirtyFlags() const { return m_DirtyFlags; }
    const CanvasElementHandle& GetMainHandle() const { return m_MainHandle; }
    const CanvasElementHandle& GetPopHandle() const { return m_PopHandle; }
    uint32_t GetContributedVertices() const { return m_ContributedVertices; }
    uint32_t GetContributedIndices() const { return m_ContributedIndices; }
    const CanvasBounds& GetLocalBounds() const { return m_LocalBounds; }
    int32_t GetMainTexture() const { return m_MainTexture; }
    const Vector4f& GetTexelSize() const { return m_TexelSize; }
    bool IsAlphaOnlyTexture() const { return m_AlphaOnlyTexture; }
    // Takes the renderer out of its canvas's dirty set and zeroes its contribution; `forget` also
    // drops the canvas pointer.
    void DetachFromCanvas(bool forget = false);
    // Processes the three change systems' pending marks for every renderer.
    static void ProcessTransformChanges();

    // Sets the bits and records the renderer in its canvas's dirty set.
    void SetDirty(uint16_t bits);
    // The canvas whose dirty list holds the renderer (the canvas manager's bookkeeping).
    Canvas* GetDirtyListCanvas() const { return m_DirtyListCanvas; }
    void SetDirtyListCanvas(Canvas* canvas) { m_DirtyListCanvas = canvas; }

private:
    void SetCanvas(Canvas* canvas);
    void DetachHandle(CanvasElementHandle& handle);
    void HandleParentChanged();
    void StartListening();
    void StopListening();
    static void MarkAncestorsUpToFirstWithElements(Canvas* canvas);

    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    SharedMeshData* m_MeshData = nullptr; // counted
    CanvasBounds m_LocalBounds;
    dynamic_array<int32_t> m_Materials;
    dynamic_array<int32_t> m_PopMaterials;
    int32_t m_MainTexture = 0;
    int32_t m_AlphaTexture = 0;
    Vector4f m_TexelSize = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    bool m_AlphaOnlyTexture = false;
    uint16_t m_DirtyFlags = 0;
    bool m_Cull = false;
    bool m_ClippingEnabled = false;
    Vector4f m_ClipRect = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    bool m_HasPopInstruction = false;
    Canvas* m_Canvas = nullptr;
    Canvas* m_DirtyListCanvas = nullptr;
    uint32_t m_ContributedVertices = 0;
    uint32_t m_ContributedIndices = 0;
    bool m_Listening = false;
    CanvasElementHandle m_MainHandle;
    CanvasElementHandle m_PopHandle;
};

// The change systems the canvas renderer class registers (-1 while not registered).
int GetCanvasRendererTRSSystem();
int GetCanvasRendererParentSystem();
int GetCanvasRendererSiblingSystem();
} // namespace UI
