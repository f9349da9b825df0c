/*
 * Builds ready-made UI controls as trees of game objects and returns the root, which is left
 * without a parent. A builder creates the objects, adds graphics and the control component,
 * connects them and sets the rectangles, with sizes and colours from the statics that cctor fills.
 * Builders that make labels open a BuildScope, through which ApplyDefaultTextStyle shares one font
 * lookup. The drop-down list and the scroll view take their bars from BuildScrollBar and attach
 * them with AttachToParent, which also hands down the layer.
 */
#include "Managed/OndrelEngine/UI/Controls/ControlFactory.h"

#include <type_traits>

#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"
#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"
#include "Managed/OndrelEngine/UI/Controls/DropDownList.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"
#include "Managed/OndrelEngine/UI/Controls/ScrollBarControl.h"
#include "Managed/OndrelEngine/UI/Controls/ScrollPanel.h"
#include "Managed/OndrelEngine/UI/Controls/SliderControl.h"
#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"
#include "Managed/OndrelEngine/UI/Graphics/RawTextureGraphic.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Managed/OndrelEngine/UI/Masking/StencilMask.h"
#include "Managed/OndrelEngine/UIModule/CanvasRenderer.h"

namespace OndrelEngine::UI
{
namespace
{
namespace T = ControlFactoryText;

mr::String Literal(const char* text)
{
    return mr::String::FromUtf8(text);
}

// Adds the component and returns it with its own type. For graphics a canvas renderer is added
// first, but only when the object has none.
template <class C>
mr::Ref<C> AddTo(mr::Ref<GameObject> owner)
{
    // A graphic draws through the canvas renderer on its object.
    if constexpr (std::is_base_of_v<UiGraphic, C>)
        if (IsNull(owner->GetComponent<CanvasRenderer>()))
            owner->AddComponent(mr::TypeOf<CanvasRenderer>());
    return mr::Cast<C>(mr::Ref<mr::Object>::FromObject(owner->AddComponent(mr::TypeOf<C>()).ObjectStart()));
}

// Expects an object made by NewRootObject or NewChildObject, both of which add a RectTransform.
mr::Ref<RectTransform> RectOf(mr::Ref<GameObject> object)
{
    return mr::Cast<RectTransform>(object->get_transform());
}

// The built-in font is looked up once per build: a missing font is reported once, and the other
// labels of the same control stay without a font.
struct FontLookup
{
    bool looked = false;
    mr::Ref<Font> font;
};
// The lookup of the outermost open BuildScope, or null when no build is running. It points into a
// local variable of the builder, so it must not be kept beyond the scope.
FontLookup* g_BuildFont = nullptr;

// Opens a font lookup for the duration of one builder. A scope opened inside another uses the
// outer one's lookup, so the font is still searched for once. Since the global may point at this
// object's own member, a scope has to stay where it was constructed, and scopes must close in
// reverse order, as local variables do.
struct BuildScope
{
    FontLookup lookup;
    FontLookup* outer;
    BuildScope() : outer(g_BuildFont) { g_BuildFont = outer != nullptr ? outer : &lookup; }
    ~BuildScope() { g_BuildFont = outer; }
};

// With nineSlice false the graphic keeps its default draw mode; the check mark and the slider's
// knob use that.
mr::Ref<SpriteGraphic> AddImage(mr::Ref<GameObject> owner, mr::Ref<Sprite> sprite, bool nineSlice, Color color)
{
    mr::Ref<SpriteGraphic> image = AddTo<SpriteGraphic>(owner);
    image->set_sprite(sprite);
    if (nineSlice)
        image->set_drawMode(SpriteDrawMode::NineSlice);
    image->set_color(color);
    return image;
}

// The style sets only colour and font, so callers set alignment, font style or another colour
// after this call.
mr::Ref<TextGraphic> AddText(mr::Ref<GameObject> owner, mr::String text)
{
    mr::Ref<TextGraphic> label = AddTo<TextGraphic>(owner);
    label->set_Text(text);
    ControlFactory::ApplyDefaultTextStyle(label);
    return label;
}

// Ties the corners to the parent's corners. From then on sizeDelta is added to the parent's size,
// so callers follow with a size of 0 or with offsets to fix the margins.
void Stretch(mr::Ref<RectTransform> rect)
{
    rect->set_anchorMin(Vector2(0.0f, 0.0f));
    rect->set_anchorMax(Vector2(1.0f, 1.0f));
}

void Anchors(mr::Ref<RectTransform> rect, Vector2 min, Vector2 max)
{
    rect->set_anchorMin(min);
    rect->set_anchorMax(max);
}
} // namespace

// The alpha 0.392 is about 100/255 and the label grey 0.19607843 is 50/255. The two control sizes
// differ only in height, 30 against 20.
void ControlFactory::cctor()
{
    Statics& s = StaticsStorage();
    s.TallControlSize = Vector2(160.0f, 30.0f);
    s.ShortControlSize = Vector2(160.0f, 20.0f);
    s.PictureSize = Vector2(100.0f, 100.0f);
    s.ControlTint = Color(1.0f, 1.0f, 1.0f, 1.0f);
    s.PanelTint = Color(1.0f, 1.0f, 1.0f, 0.392f);
    s.LabelColor = Color(0.19607843f, 0.19607843f, 0.19607843f, 1.0f);
}

mr::Ref<GameObject> ControlFactory::NewRootObject(mr::String name, Vector2 size)
{
    mr::Ref<GameObject> root = mr::New<GameObject>(name);
    AddTo<RectTransform>(root)->set_sizeDelta(size);
    return root;
}

// The RectTransform is added before parenting, so the object is attached with its final kind of
// transform. A null parent leaves the object as a root.
mr::Ref<GameObject> ControlFactory::NewChildObject(mr::String name, mr::Ref<GameObject> parent)
{
    mr::Ref<GameObject> child = mr::New<GameObject>(name);
    AddTo<RectTransform>(child);
    AttachToParent(child, parent);
    return child;
}

void ControlFactory::AttachToParent(mr::Ref<GameObject> child, mr::Ref<GameObject> parent)
{
    if (IsNull(parent))
        return;
    // False keeps the local position, rotation and scale instead of the world ones, so the child
    // is placed relative to its new parent.
    child->get_transform()->SetParent(parent->get_transform(), false);
    // The whole subtree is updated because the child may already have children, as a finished
    // scroll bar does when it is attached to a popup or a scroll view.
    ApplyLayerToTree(child, parent->get_layer());
}

void ControlFactory::ApplyLayerToTree(mr::Ref<GameObject> object, int32_t layer)
{
    object->set_layer(layer);
    mr::Ref<Transform> t = object->get_transform();
    const int32_t count = t->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        ApplyLayerToTree(t->GetChild(i)->get_gameObject(), layer);
}

// Sets the label colour, then the font in one of three ways: outside a build each call looks the
// built-in font up; the first label of a build looks it up and records the result; later labels
// reuse that result, even when it is null.
void ControlFactory::ApplyDefaultTextStyle(mr::Ref<TextGraphic> text)
{
    text->set_color(S().LabelColor);
    if (g_BuildFont == nullptr)
    {
        text->ApplyBuiltinFont();
        return;
    }
    if (!g_BuildFont->looked)
    {
        // Marked before the lookup, so a lookup that fails is not repeated for the next label.
        g_BuildFont->looked = true;
        text->ApplyBuiltinFont();
        g_BuildFont->font = text->get_Font();
        return;
    }
    text->set_Font(g_BuildFont->font);
}

// The initial 160 x 30 does not last: with stretched anchors and a sizeDelta of 0 the panel takes
// exactly its parent's size.
mr::Ref<GameObject> ControlFactory::BuildPanel(ControlFactorySprites sprites)
{
    mr::Ref<GameObject> root = NewRootObject(Literal(T::kPanel), S().TallControlSize);
    mr::Ref<RectTransform> rect = RectOf(root);
    Stretch(rect);
    rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));
    AddImage(root, sprites.backgroundSprite, true, S().PanelTint);
    return root;
}

mr::Ref<GameObject> ControlFactory::BuildButton(ControlFactorySprites sprites)
{
    BuildScope scope;
    mr::Ref<GameObject> root = NewRootObject(Literal(T::kButton), S().TallControlSize);
    mr::Ref<GameObject> label = NewChildObject(Literal(T::kText), root);
    AddImage(root, sprites.controlSprite, true, S().ControlTint);
    AddTo<PushButton>(root);
    // The same text serves as the object's name and as the caption.
    mr::Ref<TextGraphic> text = AddText(label, Literal(T::kButton));
    text->set_Alignment(TextAnchor::MiddleCenter);
    mr::Ref<RectTransform> rect = RectOf(label);
    Stretch(rect);
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));
    return root;
}

// The sprite set is not used; the parameter keeps the signature the same as the other builders'.
mr::Ref<GameObject> ControlFactory::BuildText(ControlFactorySprites)
{
    BuildScope scope;
    mr::Ref<GameObject> root = NewRootObject(Literal(T::kText), S().TallControlSize);
    AddText(root, Literal(T::kTextContent));
    return root;
}

mr::Ref<GameObject> ControlFactory::BuildImage(ControlFactorySprites)
{
    mr::Ref<GameObject> root = NewRootObject(Literal(T::kImage), S().PictureSize);
    AddTo<SpriteGraphic>(root);
    return root;
}

mr::Ref<GameObject> ControlFactory::BuildRawImage(ControlFactorySprites)
{
    mr::Ref<GameObject> root = NewRootObject(Literal(T::kRawImage), S().PictureSize);
    AddTo<RawTextureGraphic>(root);
    return root;
}

// Three branches hang under the root: the track, the fill in its area and the handle in its area.
// They are created in this order because later siblings draw over earlier ones, which puts the
// handle on top.
mr::Ref<GameObject> ControlFactory::BuildSlider(ControlFactorySprites sprites)
{
    mr::Ref<GameObject> root = NewRootObject(Literal(T::kSlider), S().ShortControlSize);
    mr::Ref<GameObject> track = NewChildObject(Literal(T::kTrack), root);
    mr::Ref<GameObject> fillArea = NewChildObject(Literal(T::kFillArea), root);
    mr::Ref<GameObject> fill = NewChildObject(Literal(T::kFill), fillArea);
    mr::Ref<GameObject> handleArea = NewChildObject(Literal(T::kHandleArea), root);
    mr::Ref<GameObject> handle = NewChildObject(Literal(T::kHandle), handleArea);

    AddImage(track, sprites.backgroundSprite, true, S().ControlTint);
    mr::Ref<RectTransform> trackRect = RectOf(track);
    // The middle half of the height: in a slider 20 high the track is 10 high and as wide as the
    // slider.
    Anchors(trackRect, Vector2(0.0f, 0.25f), Vector2(1.0f, 0.75f));
    trackRect->set_sizeDelta(Vector2(0.0f, 0.0f));

    mr::Ref<RectTransform> fillAreaRect = RectOf(fillArea);
    Anchors(fillAreaRect, Vector2(0.0f, 0.25f), Vector2(1.0f, 0.75f));
    // At a width of 160 the fill area is 160 - 20 = 140 wide and its centre moves 5 to the left,
    // so it spans 5 to 145.
    fillAreaRect->set_anchoredPosition(Vector2(-5.0f, 0.0f));
    fillAreaRect->set_sizeDelta(Vector2(-20.0f, 0.0f));

    AddImage(fill, sprites.controlSprite, true, S().ControlTint);
    // The extra 10 reaches 5 past the area on either side. If the fill's anchors cover a fraction
    // v of the area, it spans 0 to 10 + 140v, which is also where the centre of a handle anchored
    // at v lies, so the fill ends beneath the handle.
    RectOf(fill)->set_sizeDelta(Vector2(10.0f, 0.0f));

    mr::Ref<RectTransform> handleAreaRect = RectOf(handleArea);
    // Leaves 10 free at both ends, half the handle's width of 20. In a slider 160 wide the
    // handle's centre moves between 10 and 150, and the handle never sticks out.
    handleAreaRect->set_sizeDelta(Vector2(-20.0f, 0.0f));
    Anchors(handleAreaRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));

    mr::Ref<SpriteGraphic> handleImage = AddImage(handle, sprites.knobSprite, false, S().ControlTint);
    RectOf(handle)->set_sizeDelta(Vector2(20.0f, 0.0f));

    mr::Ref<SliderControl> slider = AddTo<SliderControl>(root);
    slider->set_fillBar(RectOf(fill));
    slider->set_handle(RectOf(handle));
    slider->set_visualTarget(handleImage);
    slider->set_direction(SliderDirection::IncreasesRight);
    return root;
}

// Also used by BuildDropDownList and BuildScrollView, which rename, attach and resize the result.
// It makes no labels and so needs no BuildScope.
mr::Ref<GameObject> ControlFactory::BuildScrollBar(ControlFactorySprites sprites)
{
    mr::Ref<GameObject> root = NewRootObject(Literal(T::kScrollBar), S().ShortControlSize);
    mr::Ref<GameObject> slidingArea = NewChildObject(Literal(T::kSlidingArea), root);
    mr::Ref<GameObject> handle = NewChildObject(Literal(T::kHandle), slidingArea);
    AddImage(root, sprites.backgroundSprite, true, S().ControlTint);
    mr::Ref<SpriteGraphic> handleImage = AddImage(handle, sprites.controlSprite, true, S().ControlTint);
    mr::Ref<RectTransform> areaRect = RectOf(slidingArea);
    // In a bar of 160 x 20 the sliding area becomes 140 x 0. The handle adds 20 in both
    // directions, so a handle anchored across the whole area is 160 x 20 and covers the bar
    // exactly.
    areaRect->set_sizeDelta(Vector2(-20.0f, -20.0f));
    Stretch(areaRect);
    RectOf(handle)->set_sizeDelta(Vector2(20.0f, 20.0f));
    mr::Ref<ScrollBarControl> bar = AddTo<ScrollBarControl>(root);
    bar->set_thumbRect(RectOf(handle));
    bar->set_visualTarget(handleImage);
    return root;
}

mr::Ref<GameObject> ControlFactory::BuildToggle(ControlFactorySprites sprites)
{
    BuildScope scope;
    mr::Ref<GameObject> root = NewRootObject(Literal(T::kToggle), S().ShortControlSize);
    mr::Ref<GameObject> box = NewChildObject(Literal(T::kTrack), root);
    mr::Ref<GameObject> check = NewChildObject(Literal(T::kCheckmark), box);
    mr::Ref<GameObject> label = NewChildObject(Literal(T::kToggleLabel), root);

    mr::Ref<CheckToggle> toggle = AddTo<CheckToggle>(root);
    // Set while markGraphic is still null, so ShowMark returns early and no fade starts on the new
    // mark.
    toggle->set_isChecked(true);
    mr::Ref<SpriteGraphic> boxImage = AddImage(box, sprites.controlSprite, true, S().ControlTint);
    mr::Ref<SpriteGraphic> checkImage = AddImage(check, sprites.checkSprite, false, S().ControlTint);
    AddText(label, Literal(T::kToggle));
    toggle->markGraphic = checkImage;
    toggle->set_visualTarget(boxImage);

    mr::Ref<RectTransform> boxRect = RectOf(box);
    // Anchored to the top left corner with its centre at (10, -10), the 20 x 20 box fills the left
    // end of the row. The check mark has the same size and sits at the box's centre.
    Anchors(boxRect, Vector2(0.0f, 1.0f), Vector2(0.0f, 1.0f));
    boxRect->set_anchoredPosition(Vector2(10.0f, -10.0f));
    boxRect->set_sizeDelta(Vector2(20.0f, 20.0f));
    mr::Ref<RectTransform> checkRect = RectOf(check);
    Anchors(checkRect, Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
    checkRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    checkRect->set_sizeDelta(Vector2(20.0f, 20.0f));
    mr::Ref<RectTransform> labelRect = RectOf(label);
    Stretch(labelRect);
    // Starts 3 to the right of the box. In a row of 160 x 20 the label spans 23 to 155 across and
    // 1 to 18 upwards, that is 132 x 17.
    labelRect->set_offsetMin(Vector2(23.0f, 1.0f));
    labelRect->set_offsetMax(Vector2(-5.0f, -2.0f));
    return root;
}

mr::Ref<GameObject> ControlFactory::BuildTextEntryField(ControlFactorySprites sprites)
{
    BuildScope scope;
    mr::Ref<GameObject> root = NewRootObject(Literal(T::kEntryField), S().TallControlSize);
    mr::Ref<GameObject> placeholder = NewChildObject(Literal(T::kPlaceholder), root);
    mr::Ref<GameObject> textObject = NewChildObject(Literal(T::kText), root);

    AddImage(root, sprites.entryFieldSprite, true, S().ControlTint);
    mr::Ref<TextEntryField> field = AddTo<TextEntryField>(root);

    mr::Ref<TextGraphic> text = AddText(textObject, mr::String::Empty());
    // Typed markup tags must appear as characters and not be interpreted.
    text->set_RichText(false);
    mr::Ref<TextGraphic> hint = AddText(placeholder, Literal(T::kPlaceholderText));
    hint->set_FontStyle(FontStyle::Italic);
    // The hint takes the text's colour at half its alpha, here 1 * 0.5 = 0.5. This replaces the
    // colour AddText gave it, so it has to come after that call.
    Color hintColor = text->get_color();
    hintColor.a *= 0.5f;
    hint->set_color(hintColor);

    for (mr::Ref<GameObject> child : {textObject, placeholder})
    {
        mr::Ref<RectTransform> rect = RectOf(child);
        Stretch(rect);
        // Both labels get the same margins so that hint and typed text sit in the same place: in a
        // field of 160 x 30 that is 10 to 150 across and 6 to 23 upwards.
        rect->set_offsetMin(Vector2(10.0f, 6.0f));
        rect->set_offsetMax(Vector2(-10.0f, -7.0f));
    }
    field->set_textTarget(text);
    field->set_emptyHint(hint);
    return root;
}

// Makes a closed list with three sample options. Under the root are the caption, the arrow and the
// popup template; the popup holds a masked viewport with one sample item, and a vertical bar. The
// item's background is created before its check mark and label so that it draws behind them.
mr::Ref<GameObject> ControlFactory::BuildDropDownList(ControlFactorySprites sprites)
{
    BuildScope scope;
    mr::Ref<GameObject> root = NewRootObject(Literal(T::kDropDown), S().TallControlSize);
    mr::Ref<GameObject> label = NewChildObject(Literal(T::kToggleLabel), root);
    mr::Ref<GameObject> arrow = NewChildObject(Literal(T::kArrow), root);
    mr::Ref<GameObject> popup = NewChildObject(Literal(T::kTemplate), root);
    mr::Ref<GameObject> viewport = NewChildObject(Literal(T::kViewport), popup);
    mr::Ref<GameObject> content = NewChildObject(Literal(T::kContent), viewport);
    mr::Ref<GameObject> item = NewChildObject(Literal(T::kItem), content);
    mr::Ref<GameObject> itemBackground = NewChildObject(Literal(T::kItemBackground), item);
    mr::Ref<GameObject> itemCheck = NewChildObject(Literal(T::kItemCheckmark), item);
    mr::Ref<GameObject> itemLabelObject = NewChildObject(Literal(T::kItemLabel), item);

    mr::Ref<GameObject> barObject = BuildScrollBar(sprites);
    barObject->set_name(Literal(T::kScrollBar));
    // The bar comes after the viewport among the popup's children and therefore draws over it.
    AttachToParent(barObject, popup);
    mr::Ref<ScrollBarControl> bar = barObject->GetComponent<ScrollBarControl>();
    bar->ChangeDirection(ScrollBarDirection::IncreasesUp, true);
    mr::Ref<RectTransform> barRect = RectOf(barObject);
    Anchors(barRect, Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f));
    barRect->set_pivot(Vector2(1.0f, 1.0f));
    // Read back after ChangeDirection, so the width is the one the bar has in its new direction.
    // The height of 0 makes it as tall as the popup, because the anchors span the parent's full
    // height.
    barRect->set_sizeDelta(Vector2(barRect->get_sizeDelta().x, 0.0f));

    mr::Ref<TextGraphic> itemLabel = AddText(itemLabelObject, mr::String());
    itemLabel->set_Alignment(TextAnchor::MiddleLeft);
    mr::Ref<SpriteGraphic> itemBackgroundImage = AddTo<SpriteGraphic>(itemBackground);
    itemBackgroundImage->set_color(Color(245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f));
    mr::Ref<SpriteGraphic> itemCheckImage = AddTo<SpriteGraphic>(itemCheck);
    itemCheckImage->set_sprite(sprites.checkSprite);
    mr::Ref<CheckToggle> itemToggle = AddTo<CheckToggle>(item);
    itemToggle->set_visualTarget(itemBackgroundImage);
    itemToggle->markGraphic = itemCheckImage;
    // Unlike in BuildToggle the mark is already assigned here, so this call also asks it to fade
    // to full alpha.
    itemToggle->set_isChecked(true);

    AddImage(popup, sprites.controlSprite, true, S().ControlTint);
    mr::Ref<ScrollPanel> panel = AddTo<ScrollPanel>(popup);
    panel->set_contentRect(RectOf(content));
    panel->set_viewportRect(RectOf(viewport));
    panel->set_allowHorizontal(false);
    panel->set_movementKind(MovementKind::HardStop);
    panel->set_verticalBar(bar);
    panel->set_verticalBarVisibility(ScrollBarVisibility::HideAndGrowViewport);
    panel->set_verticalBarSpacing(-3.0f);

    // The image added next gives the mask its shape; with showMaskGraphic off it clips the items
    // without being visible itself.
    AddTo<StencilMask>(viewport)->set_showMaskGraphic(false);
    AddImage(viewport, sprites.maskSprite, true, S().ControlTint);

    mr::Ref<TextGraphic> caption = AddText(label, mr::String());
    caption->set_Alignment(TextAnchor::MiddleLeft);
    mr::Ref<SpriteGraphic> arrowImage = AddTo<SpriteGraphic>(arrow);
    arrowImage->set_sprite(sprites.arrowSprite);
    mr::Ref<SpriteGraphic> body = AddImage(root, sprites.controlSprite, true, S().ControlTint);
    mr::Ref<DropDownList> list = AddTo<DropDownList>(root);
    list->set_visualTarget(body);
    list->set_PopupTemplate(RectOf(popup));
    list->set_CaptionLabel(caption);
    list->set_ItemLabel(itemLabel);

    // The sample item shows the first option's text.
    itemLabel->set_Text(Literal(T::kOptionA));
    mr::Ref<DropDownList::OptionList> options = list->get_Options();
    options->Add(mr::New<DropDownOption>(Literal(T::kOptionA)));
    options->Add(mr::New<DropDownOption>(Literal(T::kOptionB)));
    options->Add(mr::New<DropDownOption>(Literal(T::kOptionC)));
    // The options were added straight to the list, which does not tell the control, so the caption
    // has to be refreshed by hand.
    list->RefreshCaption();

    mr::Ref<RectTransform> labelRect = RectOf(label);
    Stretch(labelRect);
    labelRect->set_offsetMin(Vector2(10.0f, 6.0f));
    // In a control of 160 x 30 the caption ends at 160 - 25 = 135. The arrow, 20 wide with its
    // centre 15 from the right edge, spans 135 to 155, so the two meet without overlapping.
    labelRect->set_offsetMax(Vector2(-25.0f, -7.0f));
    mr::Ref<RectTransform> arrowRect = RectOf(arrow);
    Anchors(arrowRect, Vector2(1.0f, 0.5f), Vector2(1.0f, 0.5f));
    arrowRect->set_sizeDelta(Vector2(20.0f, 20.0f));
    arrowRect->set_anchoredPosition(Vector2(-15.0f, 0.0f));
    mr::Ref<RectTransform> popupRect = RectOf(popup);
    // Anchored along the control's bottom edge with the pivot at its own top: the popup hangs
    // downwards for 150, as wide as the control, and its top overlaps the control by 2.
    Anchors(popupRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
    popupRect->set_pivot(Vector2(0.5f, 1.0f));
    popupRect->set_anchoredPosition(Vector2(0.0f, 2.0f));
    popupRect->set_sizeDelta(Vector2(0.0f, 150.0f));
    mr::Ref<RectTransform> viewportRect = RectOf(viewport);
    Anchors(viewportRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    // With the pivot on the left, the 18 are taken off the right side, where the bar stands: a
    // popup 160 wide has a viewport 142 wide.
    viewportRect->set_sizeDelta(Vector2(-18.0f, 0.0f));
    viewportRect->set_pivot(Vector2(0.0f, 1.0f));
    mr::Ref<RectTransform> contentRect = RectOf(content);
    Anchors(contentRect, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
    contentRect->set_pivot(Vector2(0.5f, 1.0f));
    contentRect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    // A strip at the viewport's top. The item, 20 high and centred, leaves (28 - 20) / 2 = 4 above
    // and below it.
    contentRect->set_sizeDelta(Vector2(0.0f, 28.0f));
    mr::Ref<RectTransform> itemRect = RectOf(item);
    Anchors(itemRect, Vector2(0.0f, 0.5f), Vector2(1.0f, 0.5f));
    itemRect->set_sizeDelta(Vector2(0.0f, 20.0f));
    mr::Ref<RectTransform> itemBackgroundRect = RectOf(itemBackground);
    Stretch(itemBackgroundRect);
    itemBackgroundRect->set_sizeDelta(Vector2(0.0f, 0.0f));
    mr::Ref<RectTransform> itemCheckRect = RectOf(itemCheck);
    Anchors(itemCheckRect, Vector2(0.0f, 0.5f), Vector2(0.0f, 0.5f));
    itemCheckRect->set_sizeDelta(Vector2(20.0f, 20.0f));
    // The mark covers 0 to 20 from the left, and the item's label starts at 20, directly beside
    // it.
    itemCheckRect->set_anchoredPosition(Vector2(10.0f, 0.0f));
    mr::Ref<RectTransform> itemLabelRect = RectOf(itemLabelObject);
    Stretch(itemLabelRect);
    itemLabelRect->set_offsetMin(Vector2(20.0f, 1.0f));
    itemLabelRect->set_offsetMax(Vector2(-10.0f, -2.0f));

    // The popup is only a template and must not show while the list is closed. It is hidden last,
    // after its parts are connected and laid out.
    popup->SetActive(false);
    return root;
}

// Makes a 200 x 200 view with both bars. The bars are attached after the viewport and so draw over
// its content. There are no labels, hence no BuildScope.
mr::Ref<GameObject> ControlFactory::BuildScrollView(ControlFactorySprites sprites)
{
    mr::Ref<GameObject> root = NewRootObject(Literal(T::kScrollView), Vector2(200.0f, 200.0f));
    mr::Ref<GameObject> viewport = NewChildObject(Literal(T::kViewport), root);
    mr::Ref<GameObject> content = NewChildObject(Literal(T::kContent), viewport);

    mr::Ref<GameObject> horizontal = BuildScrollBar(sprites);
    horizontal->set_name(Literal(T::kHorizontalBar));
    AttachToParent(horizontal, root);
    mr::Ref<RectTransform> horizontalRect = RectOf(horizontal);
    Anchors(horizontalRect, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f));
    horizontalRect->set_pivot(Vector2(0.0f, 0.0f));
    // The anchors span the full width, so 0 means as wide as the view; the height is the 20 the
    // bar was built with.
    horizontalRect->set_sizeDelta(Vector2(0.0f, horizontalRect->get_sizeDelta().y));

    mr::Ref<GameObject> vertical = BuildScrollBar(sprites);
    vertical->set_name(Literal(T::kVerticalBar));
    AttachToParent(vertical, root);
    vertical->GetComponent<ScrollBarControl>()->ChangeDirection(ScrollBarDirection::IncreasesUp, true);
    mr::Ref<RectTransform> verticalRect = RectOf(vertical);
    Anchors(verticalRect, Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f));
    verticalRect->set_pivot(Vector2(1.0f, 1.0f));
    // The mirrored case: the width is read after the direction change, and the height follows the
    // view.
    verticalRect->set_sizeDelta(Vector2(verticalRect->get_sizeDelta().x, 0.0f));

    mr::Ref<RectTransform> viewportRect = RectOf(viewport);
    Stretch(viewportRect);
    viewportRect->set_sizeDelta(Vector2(0.0f, 0.0f));
    viewportRect->set_pivot(Vector2(0.0f, 1.0f));
    mr::Ref<RectTransform> contentRect = RectOf(content);
    Anchors(contentRect, Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f));
    // As wide as the viewport and 300 high. Against the 200 of the view that leaves 100 to scroll
    // vertically and, at first, nothing horizontally.
    contentRect->set_sizeDelta(Vector2(0.0f, 300.0f));
    // With the pivot at the top left, changing the content's size makes it grow to the right and
    // downwards while its top edge stays put.
    contentRect->set_pivot(Vector2(0.0f, 1.0f));

    mr::Ref<ScrollPanel> panel = AddTo<ScrollPanel>(root);
    panel->set_contentRect(contentRect);
    panel->set_viewportRect(viewportRect);
    panel->set_horizontalBar(horizontal->GetComponent<ScrollBarControl>());
    panel->set_verticalBar(vertical->GetComponent<ScrollBarControl>());
    panel->set_horizontalBarVisibility(ScrollBarVisibility::HideAndGrowViewport);
    panel->set_verticalBarVisibility(ScrollBarVisibility::HideAndGrowViewport);
    panel->set_horizontalBarSpacing(-3.0f);
    panel->set_verticalBarSpacing(-3.0f);
    AddImage(root, sprites.backgroundSprite, true, S().PanelTint);

    // As in the drop-down list, the mask's image only gives the clipping shape and is not drawn.
    AddTo<StencilMask>(viewport)->set_showMaskGraphic(false);
    AddImage(viewport, sprites.maskSprite, true, S().ControlTint);
    return root;
}
} // namespace OndrelEngine::UI

MR_DESCRIBE_VALUE(OndrelEngine::UI::ControlFactorySprites, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ControlFactorySprites");
    MR_FIELD(c, controlSprite, mr::Public);
    MR_FIELD(c, backgroundSprite, mr::Public);
    MR_FIELD(c, entryFieldSprite, mr::Public);
    MR_FIELD(c, knobSprite, mr::Public);
    MR_FIELD(c, checkSprite, mr::Public);
    MR_FIELD(c, arrowSprite, mr::Public);
    MR_FIELD(c, maskSprite, mr::Public);
}

MR_DESCRIBE(OndrelEngine::UI::ControlFactory, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "ControlFactory");
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    // The six values filled by cctor; they and the helper methods at the end are described as
    // private, the builders as public.
    MR_STATIC_FIELD(c, TallControlSize, mr::Private);
    MR_STATIC_FIELD(c, ShortControlSize, mr::Private);
    MR_STATIC_FIELD(c, PictureSize, mr::Private);
    MR_STATIC_FIELD(c, ControlTint, mr::Private);
    MR_STATIC_FIELD(c, PanelTint, mr::Private);
    MR_STATIC_FIELD(c, LabelColor, mr::Private);
    MR_STATIC_METHOD(c, BuildPanel, mr::Public);
    MR_STATIC_METHOD(c, BuildButton, mr::Public);
    MR_STATIC_METHOD(c, BuildText, mr::Public);
    MR_STATIC_METHOD(c, BuildImage, mr::Public);
    MR_STATIC_METHOD(c, BuildRawImage, mr::Public);
    MR_STATIC_METHOD(c, BuildSlider, mr::Public);
    MR_STATIC_METHOD(c, BuildScrollBar, mr::Public);
    MR_STATIC_METHOD(c, BuildToggle, mr::Public);
    MR_STATIC_METHOD(c, BuildTextEntryField, mr::Public);
    MR_STATIC_METHOD(c, BuildDropDownList, mr::Public);
    MR_STATIC_METHOD(c, BuildScrollView, mr::Public);
    MR_STATIC_METHOD(c, NewRootObject, mr::Private);
    MR_STATIC_METHOD(c, NewChildObject, mr::Private);
    MR_STATIC_METHOD(c, AttachToParent, mr::Private);
    MR_STATIC_METHOD(c, ApplyLayerToTree, mr::Private);
    MR_STATIC_METHOD(c, ApplyDefaultTextStyle, mr::Private);
}
