// OndrelEngine.UI.DropDownList: a control that shows the chosen entry of a list of options in a
// caption and, when clicked or submitted, opens a popup of one check toggle per option, built from
// a template object kept inactive. The popup gets its own canvas sorted above everything, fades in
// through a canvas group, is flipped to the other side of the control when it would leave the root
// canvas, and comes with a transparent click shield over the whole root canvas just below it that
// closes it. Choosing an item sets the selected index, refreshes the caption, raises valueChanged
// and closes the popup; closing fades it out and destroys it after the fade (real time).
// DropDownItem sits on every popup item. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/CoreModule/Sprite.h"
#include "Managed/OndrelEngine/UI/Controls/CheckToggle.h"
#include "Managed/OndrelEngine/UI/Controls/InteractiveControl.h"
#include "Managed/OndrelEngine/UI/Core/Tweens.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace OndrelEngine::UI
{
class TextGraphic;
class SpriteGraphic;
class DropDownList;

namespace DropDownListText
{
inline constexpr const char* kNoTemplate = "The drop-down list {0} has no popup template.";
inline constexpr const char* kNoItemToggle = "The popup template {0} holds no active check toggle below it for its item.";
inline constexpr const char* kToggleIsTemplate = "The item check toggle of the popup template {0} sits on the template itself; it must be a child.";
inline constexpr const char* kItemParentNotRect = "The parent of the item of the popup template {0} has no rect transform.";
inline constexpr const char* kLabelOutsideItem = "The item label of the popup template {0} is not inside the item.";
inline constexpr const char* kIconOutsideItem = "The item image of the popup template {0} is not inside the item.";
inline constexpr const char* kNoListInstance = "The popup list of {0} could not be made.";
inline constexpr const char* kNoItemInInstance = "The popup list of {0} holds no active drop-down item; it was discarded.";
inline constexpr const char* kNoItemMade = "An item of the popup list of {0} could not be made; it was left out.";
inline constexpr const char* kNullOptions = "The option list of {0} was set to none; it is empty instead.";
inline constexpr const char* kListName = "Drop-down List";
inline constexpr const char* kShieldName = "Drop-down Click Shield";
inline constexpr const char* kItemName = "Item ";
inline constexpr const char* kItemTextName = ": ";
inline constexpr float kFadeDuration = 0.15f;
inline constexpr int32_t kPopupSortingOrder = 30000;
} // namespace DropDownListText

class DropDownOption : public mr::Object
{
    MR_CLASS(DropDownOption, mr::Object)
public:
    mr::String label; // may be absent
    mr::Ref<Sprite> icon;

    void ctor() { Base::ctor(); }
    void ctor(mr::String text)
    {
        Base::ctor();
        label = text;
    }
    void ctor(mr::Ref<Sprite> image)
    {
        Base::ctor();
        icon = image;
    }
    void ctor(mr::String text, mr::Ref<Sprite> image)
    {
        Base::ctor();
        label = text;
        icon = image;
    }
    mr::String get_label() { return label; }
    void set_label(mr::String value) { label = value; }
    mr::Ref<Sprite> get_icon() { return icon; }
    void set_icon(mr::Ref<Sprite> value) { icon = value; }
};

class DropDownOptionList : public mr::Object
{
    MR_CLASS(DropDownOptionList, mr::Object)
public:
    using OptionList = System::Collections::Generic::List<mr::Ref<DropDownOption>>;
    mr::Ref<OptionList> options;

    void ctor()
    {
        Base::ctor();
        options = mr::New<OptionList>();
    }
    mr::Ref<OptionList> get_options() { return options; }
    void set_options(mr::Ref<OptionList> value) { options = value; }
};

// Invoked with the new selected index.
class DropDownValueEvent : public Events::OndrelEvent<int32_t>
{
    MR_CLASS(DropDownValueEvent, Events::OndrelEvent<int32_t>)
public:
    void ctor() { Base::ctor(); }
};

class DropDownItem : public MonoBehaviour, public PointerEnterReceiver, public CancelReceiver
{
    MR_CLASS(DropDownItem, MonoBehaviour)
public:
    mr::Ref<TextGraphic> label;
    mr::Ref<SpriteGraphic> icon;
    mr::Ref<RectTransform> itemRect;
    mr::Ref<CheckToggle> itemToggle;

    void ctor() { Base::ctor(); }
    mr::Ref<TextGraphic> get_label() { return label; }
    void set_label(mr::Ref<TextGraphic> value) { label = value; }
    mr::Ref<SpriteGraphic> get_icon() { return icon; }
    void set_icon(mr::Ref<SpriteGraphic> value) { icon = value; }
    mr::Ref<RectTransform> get_itemRect() { return itemRect; }
    void set_itemRect(mr::Ref<RectTransform> value) { itemRect = value; }
    mr::Ref<CheckToggle> get_itemToggle() { return itemToggle; }
    void set_itemToggle(mr::Ref<CheckToggle> value) { itemToggle = value; }

    // Gives the item the current hub's selection.
    void OnPointerEntered(mr::Ref<PointerEventRecord> record) override;
    // Closes the nearest drop-down list above.
    void OnCancelled(mr::Ref<UiEventRecord> record) override;
};

// The handler each popup item's toggle gets: whatever the new value, the item was chosen.
class DropDownItemChoice : public mr::Object
{
    MR_CLASS(DropDownItemChoice, mr::Object)
public:
    mr::Ref<DropDownList> list;
    mr::Ref<CheckToggle> toggle;

    void ctor(mr::Ref<DropDownList> owner, mr::Ref<CheckToggle> chosen)
    {
        Base::ctor();
        list = owner;
        toggle = chosen;
    }
    void OnToggleChanged(bool value);
};

// The coroutine that destroys the popup once the fade-out is over in real time.
class DropDownDestroyAfterDelay : public mr::Object, public System::Collections::IEnumerator, public System::IDisposable
{
    MR_CLASS(DropDownDestroyAfterDelay, mr::Object)
public:
    mr::Ref<DropDownList> list;
    float delay;
    float endTime;
    int32_t state; // 0 not started, 1 waiting, -1 ended or disposed

    void ctor(mr::Ref<DropDownList> owner, float wait)
    {
        Base::ctor();
        list = owner;
        delay = wait;
    }
    bool MoveNext() override;
    mr::Ref<mr::Object> get_Current() override { return nullptr; }
    void Reset() override { mr::Throw<System::NotSupportedException>(mr::String::FromUtf8("A popup's delayed destruction cannot be restarted.")); }
    void Dispose() override { state = -1; }
};

class DropDownList : public InteractiveControl, public PointerClickReceiver, public SubmitReceiver, public CancelReceiver
{
    MR_CLASS(DropDownList, InteractiveControl)
public:
    using ItemList = System::Collections::Generic::List<mr::Ref<DropDownItem>>;
    using OptionList = DropDownOptionList::OptionList;

    mr::Ref<RectTransform> popupTemplate;
    mr::Ref<TextGraphic> captionLabel;
    mr::Ref<SpriteGraphic> captionIcon;
    mr::Ref<TextGraphic> itemLabel;
    mr::Ref<SpriteGraphic> itemIcon;
    int32_t selectedIndex;
    mr::Ref<DropDownOptionList> optionList;
    mr::Ref<DropDownValueEvent> valueChanged;
    mr::Ref<GameObject> listInstance; // present exactly while the popup exists
    mr::Ref<GameObject> clickShield;
    mr::Ref<ItemList> openItems;
    mr::Ref<TweenRunner<FloatTween>> fadeRunner; // created in Awake
    bool templateReady;

    struct Statics
    {
        mr::Ref<DropDownOption> EmptyOption; // stands for the selection when there are no options
    };
    MR_STATICS(Statics)

public:
    static void cctor();
    void ctor();

    mr::Ref<RectTransform> get_PopupTemplate() { return popupTemplate; }
    void set_PopupTemplate(mr::Ref<RectTransform> value);
    mr::Ref<TextGraphic> get_CaptionLabel() { return captionLabel; }
    void set_CaptionLabel(mr::Ref<TextGraphic> value);
    mr::Ref<SpriteGraphic> get_CaptionIcon() { return captionIcon; }
    void set_CaptionIcon(mr::Ref<SpriteGraphic> value);
    mr::Ref<TextGraphic> get_ItemLabel() { return itemLabel; }
    void set_ItemLabel(mr::Ref<TextGraphic> value);
    mr::Ref<SpriteGraphic> get_ItemIcon() { return itemIcon; }
    void set_ItemIcon(mr::Ref<SpriteGraphic> value);
    mr::Ref<OptionList> get_Options();
    // None is stored as an empty list, with a warning.
    void set_Options(mr::Ref<OptionList> value);
    mr::Ref<DropDownValueEvent> get_ValueChanged() { return valueChanged; }
    void set_ValueChanged(mr::Ref<DropDownValueEvent> value) { valueChanged = value; }
    int32_t get_SelectedIndex() { return selectedIndex; }
    // While playing, the current value or an empty list does nothing. Otherwise clamped to the
    // options (0 with none), caption refreshed, valueChanged raised.
    void set_SelectedIndex(int32_t value);

    void AppendOptions(mr::Ref<OptionList> values);
    void AppendOptions(mr::Ref<System::Collections::Generic::List<mr::String>> texts);
    void AppendOptions(mr::Ref<System::Collections::Generic::List<mr::Ref<Sprite>>> images);
    void RemoveAllOptions();
    void RefreshCaption();

    // Engine messages. Awake replaces the control base's: the visual target is not looked up.
    void Awake() override;
    // The popup and its shield go with the control (a shield left over the root canvas would
    // swallow every touch).
    void OnDestroy() override;

    void OnPointerClicked(mr::Ref<PointerEventRecord> record) override { OpenList(); }
    void OnSubmitted(mr::Ref<UiEventRecord> record) override { OpenList(); }
    void OnCancelled(mr::Ref<UiEventRecord> record) override { CloseList(); }

    void OpenList();
    void CloseList();
    void PrepareTemplate();
    mr::Ref<DropDownItem> InsertItem(mr::Ref<DropDownOption> option, mr::Ref<DropDownItem> itemTemplate, mr::Ref<ItemList> items);
    void FadeList(float duration, float alpha);
    void FadeList(float duration, float start, float end);
    void SetListAlpha(float alpha);
    void OnItemChosen(mr::Ref<CheckToggle> toggle);
    mr::Ref<System::Collections::IEnumerator> DestroyListAfterDelay(float delay);
    // The delayed destruction's work: the items disposed, the popup destroyed.
    void DestroyListNow();

    template <class T>
    static mr::Ref<T> FindOrAddComponent(mr::Ref<GameObject> owner)
    {
        mr::Ref<T> found = owner->GetComponent<T>();
        if (!IsNull(found))
            return found;
        return mr::As<T>(mr::Ref<mr::Object>::FromObject(owner->AddComponent(mr::TypeOf<T>()).ObjectStart()));
    }

    // Virtual operations, in slot order after those of InteractiveControl.
    virtual mr::Ref<GameObject> MakeClickShield(mr::Ref<Canvas> rootCanvas);
    virtual void DisposeClickShield(mr::Ref<GameObject> shield) { Object::Destroy(mr::Ref<Object>(shield)); }
    virtual mr::Ref<GameObject> MakeListInstance(mr::Ref<GameObject> templateObject) { return Object::Instantiate(templateObject); }
    virtual void DisposeListInstance(mr::Ref<GameObject> instance) { Object::Destroy(mr::Ref<Object>(instance)); }
    virtual mr::Ref<DropDownItem> MakeItem(mr::Ref<DropDownItem> itemTemplate) { return Object::Instantiate(itemTemplate); }
    virtual void DisposeItem(mr::Ref<DropDownItem>) {}

private:
    int32_t OptionCount();
    mr::Ref<DropDownOption> OptionAt(int32_t index);
    void LogAgainst(const char* text, mr::Ref<Object> context, mr::Ref<Object> named);
};
} // namespace OndrelEngine::UI
