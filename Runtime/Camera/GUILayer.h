// GUILayer and GUIElement: screen-space GUI elements (components of the abstract GUIElement
// class, which provide their own screen rectangle and drawing) kept in one registry that a
// camera's GUILayer draws after the camera's scene and hit-tests. The layer keeps no state of
// its own. Main thread.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

struct ShaderPassContext;

// A screen-space GUI element: it enters the registry while enabled and active and leaves it
// when disabled or destroyed.
class GUIElement : public Behaviour
{
public:
    explicit GUIElement(MemLabelId label) : Behaviour(label) {}

    const TypeRecord* GetType() const override;
    void AddToManager() override;
    void RemoveFromManager() override;

    /// The element's rectangle in pixels for a camera whose pixel rectangle is `cameraRect`.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;
    /// Draws the element for a camera whose pixel rectangle is `cameraRect`.
    virtual void RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& passContext) = 0;
};

class GUILayer final : public Behaviour
{
public:
    explicit GUILayer(MemLabelId label) : Behaviour(label) {}

    const TypeRecord* GetType() const override;
    static Object* Produce(MemLabelId label, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();
    void AddToManager() override {}
    void RemoveFromManager() override {}

    /// The registered element under the screen position whose transform has the largest local z
    /// (the first found on a tie), of those on a layer of the camera's culling mask (layer 2
    /// never); null outside the camera's viewport or without a camera on this game object.
    GUIElement* HitTest(const Vector3f& screenPosition);
    /// Applies the registry's pending requests, then draws the elements on a layer of
    /// `cullingMask`, smallest transform local z first, with sRGB writes off.
    void Render(uint32_t cullingMask, ShaderPassContext& passContext, const Rectf& cameraRect);
};

namespace GUIElementRegistry
{
/// Requests that take effect at the next Apply (the order is kept).
void RequestAdd(int32_t instanceID);
void RequestRemove(int32_t instanceID);
/// Applies the pending requests.
void Apply();
/// The registered elements' instance ids, ascending (pending requests not applied).
const dynamic_array<int32_t>& GetElements();
} // namespace GUIElementRegistry
