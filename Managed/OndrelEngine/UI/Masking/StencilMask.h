// OndrelEngine.UI.StencilMask: restricts the drawing of everything below it to the shape of the
// graphic on its own object. The graphic writes one stencil bit per nesting level (up to eight
// levels) and, after the mask's children, the canvas draws it again with an un-mask material that
// takes the bit away (the pop instruction). The mask can hide its own graphic and keeps pointer
// hits on its children within its rectangle. Main thread.
#pragma once

#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Managed/OndrelEngine/UI/Graphics/UiGraphic.h"
#include "Managed/OndrelEngine/UIModule/CanvasGroup.h"

namespace OndrelEngine::UI
{
namespace StencilMaskText
{
inline constexpr const char* kTooDeep =
    "Stencil masks nest at most 8 deep: this mask is nested deeper and draws its graphic without masking.";
} // namespace StencilMaskText

class StencilMask : public UiComponent, public MaterialModifier, public RaycastLocationFilter
{
    MR_CLASS(StencilMask, UiComponent)
public:
    static constexpr int32_t kMaxDepth = 8;

    mr::Ref<RectTransform> cachedRect;
    bool showMaskGraphic;
    mr::Ref<UiGraphic> cachedGraphic;
    mr::Ref<Material> maskMaterial;
    mr::Ref<Material> unmaskMaterial;

    void ctor();

    // Virtual operations, in slot order after those of UiComponent.
    virtual bool MaskEnabled();

    mr::Ref<RectTransform> get_rectTransform();
    mr::Ref<UiGraphic> get_graphic();
    bool get_showMaskGraphic() { return showMaskGraphic; }
    void set_showMaskGraphic(bool value);
    mr::Ref<Material> ModifyMaterial(mr::Ref<Material> baseMaterial) override;
    bool IsLocationValid(Vector2 screenPoint, mr::Ref<Camera> eventCamera) override;

    void OnEnable() override;
    void OnDisable() override;
};
} // namespace OndrelEngine::UI
