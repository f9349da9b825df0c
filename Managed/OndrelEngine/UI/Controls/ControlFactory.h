// OndrelEngine.UI.ControlFactory: builds ready-made UI objects (panel, push button, text, image,
// raw image, slider, scroll bar, check toggle, text entry field, drop-down list, scroll view) as
// small hierarchies of new rect-transform objects with the library's components configured on
// them. Each builder returns the root, not attached to any parent (the caller places it under a
// canvas); every object of the tree has the root's layer. The sprites come from the caller in a
// ControlFactorySprites record and may be absent. The controls keep the ControlColors defaults.
// Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Sprite.h"
#include "Managed/OndrelEngine/UI/UIAssembly.h"

namespace OndrelEngine::UI
{
class TextGraphic;

struct ControlFactorySprites
{
    mr::Ref<Sprite> controlSprite;    // buttons, the slider fill, the bar handle, the toggle box, the drop-down body and list
    mr::Ref<Sprite> backgroundSprite; // panels, slider and bar tracks, the scroll view
    mr::Ref<Sprite> entryFieldSprite; // the text entry field's box
    mr::Ref<Sprite> knobSprite;       // the slider handle
    mr::Ref<Sprite> checkSprite;      // the toggle's and the drop-down item's check mark
    mr::Ref<Sprite> arrowSprite;      // the drop-down arrow
    mr::Ref<Sprite> maskSprite;       // the viewport masks of the drop-down list and the scroll view
};

namespace ControlFactoryText
{
inline constexpr const char* kPanel = "Panel";
inline constexpr const char* kButton = "Button";
inline constexpr const char* kText = "Text";
inline constexpr const char* kTextContent = "New Text";
inline constexpr const char* kImage = "Image";
inline constexpr const char* kRawImage = "RawImage";
inline constexpr const char* kSlider = "Slider";
inline constexpr const char* kTrack = "Background";
inline constexpr const char* kFillArea = "Fill Area";
inline constexpr const char* kFill = "Fill";
inline constexpr const char* kHandleArea = "Handle Slide Area";
inline constexpr const char* kHandle = "Handle";
inline constexpr const char* kScrollBar = "Scrollbar";
inline constexpr const char* kSlidingArea = "Sliding Area";
inline constexpr const char* kToggle = "Toggle";
inline constexpr const char* kToggleLabel = "Label";
inline constexpr const char* kCheckmark = "Checkmark";
inline constexpr const char* kEntryField = "InputField";
inline constexpr const char* kPlaceholder = "Placeholder";
inline constexpr const char* kPlaceholderText = "Enter text...";
inline constexpr const char* kDropDown = "Dropdown";
inline constexpr const char* kArrow = "Arrow";
inline constexpr const char* kTemplate = "Template";
inline constexpr const char* kViewport = "Viewport";
inline constexpr const char* kContent = "Content";
inline constexpr const char* kItem = "Item";
inline constexpr const char* kItemBackground = "Item Background";
inline constexpr const char* kItemCheckmark = "Item Checkmark";
inline constexpr const char* kItemLabel = "Item Label";
inline constexpr const char* kOptionA = "Option A";
inline constexpr const char* kOptionB = "Option B";
inline constexpr const char* kOptionC = "Option C";
inline constexpr const char* kScrollView = "Scroll View";
inline constexpr const char* kHorizontalBar = "Scrollbar Horizontal";
inline constexpr const char* kVerticalBar = "Scrollbar Vertical";
} // namespace ControlFactoryText

class ControlFactory : public mr::Object
{
    MR_CLASS(ControlFactory, mr::Object)
public:
    using Sprites = ControlFactorySprites;

    struct Statics
    {
        Vector2 TallControlSize;
        Vector2 ShortControlSize;
        Vector2 PictureSize;
        Color ControlTint;
        Color PanelTint;
        Color LabelColor;
    };
    MR_STATICS(Statics)

public:
    static void cctor();

    static mr::Ref<GameObject> BuildPanel(ControlFactorySprites sprites);
    static mr::Ref<GameObject> BuildButton(ControlFactorySprites sprites);
    static mr::Ref<GameObject> BuildText(ControlFactorySprites sprites);
    static mr::Ref<GameObject> BuildImage(ControlFactorySprites sprites);
    static mr::Ref<GameObject> BuildRawImage(ControlFactorySprites sprites);
    static mr::Ref<GameObject> BuildSlider(ControlFactorySprites sprites);
    static mr::Ref<GameObject> BuildScrollBar(ControlFactorySprites sprites);
    static mr::Ref<GameObject> BuildToggle(ControlFactorySprites sprites);
    static mr::Ref<GameObject> BuildTextEntryField(ControlFactorySprites sprites);
    static mr::Ref<GameObject> BuildDropDownList(ControlFactorySprites sprites);
    static mr::Ref<GameObject> BuildScrollView(ControlFactorySprites sprites);

    static mr::Ref<GameObject> NewRootObject(mr::String name, Vector2 size);
    static mr::Ref<GameObject> NewChildObject(mr::String name, mr::Ref<GameObject> parent);
    static void AttachToParent(mr::Ref<GameObject> child, mr::Ref<GameObject> parent);
    static void ApplyLayerToTree(mr::Ref<GameObject> object, int32_t layer);
    static void ApplyDefaultTextStyle(mr::Ref<TextGraphic> text);
};
} // namespace OndrelEngine::UI
