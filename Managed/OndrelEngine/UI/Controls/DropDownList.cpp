// The drop-down list's options, caption, selection and item components; the popup itself is in
// DropDownListPopup.cpp.
#include "Managed/OndrelEngine/UI/Controls/DropDownList.h"

#include <algorithm>

#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Attributes/Attributes.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/UI/Events/UiEventSystem.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Managed/OndrelEngine/UIModule/UISystemProfilerApi.h"

namespace OndrelEngine::UI
{
// Keeps a drop-down list's options and selected index, and shows the selected option in the
// caption's label and icon. The reference setters and option edits end in RefreshCaption, which
// limits the index for display without storing it, while set_SelectedIndex stores the limited
// index and then raises valueChanged. Toggle changes in an item reach the list through
// DropDownItemChoice, and a cancel on an item closes the list. Awake prepares the fade runner and
// hides the template; OnDestroy disposes of what an open popup left. The descriptors at the end
// register the types, their fields and their methods with reflection.
void DropDownItem::OnPointerEntered(mr::Ref<PointerEventRecord>)
{
    // Hovering selects the item's object, so pointer and keyboard share one current item. Without
    // a current event system the hover does nothing.
    mr::Ref<UiEventSystem> hub = UiEventSystem::get_Current();
    if (hub.ObjectStart() != nullptr)
        hub->SelectObject(get_gameObject());
}

void DropDownItem::OnCancelled(mr::Ref<UiEventRecord>)
{
    // The item keeps no link to its list, so it searches its parents for one; outside a list the
    // cancel is ignored.
    mr::Ref<DropDownList> list = mr::As<DropDownList>(mr::Ref<mr::Object>::FromObject(GetComponentInParent(mr::TypeOf<DropDownList>()).ObjectStart()));
    if (!IsNull(list))
        list->CloseList();
}

// Passes on the toggle itself, because the event's bool does not tell which item changed. The bool
// is dropped, so switching off is reported as well as switching on.
void DropDownItemChoice::OnToggleChanged(bool)
{
    if (!IsNull(list))
        list->OnItemChosen(toggle);
}

// One shared option stands in for a missing one, so callers can read its label and icon without a
// null test. It is handed out by reference: a change to it would show in every list that falls
// back on it.
void DropDownList::cctor()
{
    StaticsStorage().EmptyOption = mr::New<DropDownOption>();
}

// The fields are filled before the base constructor runs, as C# field initialisers are, so base
// code that reaches this object finds them set.
void DropDownList::ctor()
{
    optionList = mr::New<DropDownOptionList>();
    valueChanged = mr::New<DropDownValueEvent>();
    openItems = mr::New<ItemList>();
    Base::ctor();
}

void DropDownList::set_PopupTemplate(mr::Ref<RectTransform> value)
{
    popupTemplate = value;
    RefreshCaption();
}

// Refreshes at once, so the new label shows the selected option. The label it replaces keeps its
// last text.
void DropDownList::set_CaptionLabel(mr::Ref<TextGraphic> value)
{
    captionLabel = value;
    RefreshCaption();
}

void DropDownList::set_CaptionIcon(mr::Ref<SpriteGraphic> value)
{
    captionIcon = value;
    RefreshCaption();
}

void DropDownList::set_ItemLabel(mr::Ref<TextGraphic> value)
{
    itemLabel = value;
    RefreshCaption();
}

void DropDownList::set_ItemIcon(mr::Ref<SpriteGraphic> value)
{
    itemIcon = value;
    RefreshCaption();
}

// Creates the holder first and then the list inside it, so the result is never null. The live list
// is returned: edits made through it do not refresh the caption by themselves.
mr::Ref<DropDownList::OptionList> DropDownList::get_Options()
{
    if (optionList.ObjectStart() == nullptr)
        optionList = mr::New<DropDownOptionList>();
    if (optionList->options.ObjectStart() == nullptr)
        optionList->options = mr::New<OptionList>();
    return optionList->options;
}

void DropDownList::set_Options(mr::Ref<OptionList> value)
{
    // A null list is logged as an error and replaced by an empty one, so the control goes on with
    // no options.
    if (value.ObjectStart() == nullptr)
    {
        LogAgainst(DropDownListText::kNullOptions, mr::Ref<Object>(this), mr::Ref<Object>(this));
        value = mr::New<OptionList>();
    }
    // Called for its side effect: it makes sure optionList exists before the next line writes
    // through it.
    get_Options();
    // The caller's list itself is kept, not a copy. selectedIndex stays as it was, even if the new
    // list is shorter.
    optionList->options = value;
    RefreshCaption();
}

// Unlike get_Options this creates nothing; a missing holder or list counts as 0.
int32_t DropDownList::OptionCount()
{
    if (optionList.ObjectStart() == nullptr || optionList->options.ObjectStart() == nullptr)
        return 0;
    return optionList->options->get_Count();
}

// Needs an existing list and an index in range, which RefreshCaption ensures by testing the count
// and clamping. A null entry yields the shared empty option.
mr::Ref<DropDownOption> DropDownList::OptionAt(int32_t index)
{
    mr::Ref<DropDownOption> option = optionList->options->get_Item(index);
    return option.ObjectStart() != nullptr ? option : S().EmptyOption;
}

void DropDownList::set_SelectedIndex(int32_t value)
{
    const int32_t count = OptionCount();
    // In play, writing the current index again stops here, so a valueChanged handler may do so
    // without starting a loop. The test uses the value before clamping: with 3 options and index
    // 2, writing 5 passes, is clamped to 2 and raises the event. Outside play neither condition
    // returns early.
    if (Application::get_isPlaying() && (value == selectedIndex || count == 0))
        return;
    // Without options (outside play) the first slot is kept, showing the empty option.
    selectedIndex = count == 0 ? 0 : std::clamp(value, 0, count - 1);
    // The index and caption are updated before the event, so handlers already see the new state.
    RefreshCaption();
    UISystemProfilerApi::AddMarker(u"DropDownList.value"_ms, mr::Ref<mr::Object>(this));
    valueChanged->Invoke(selectedIndex);
}

// Adds behind the existing options and shares the given option objects. A null list adds nothing.
// The index is not changed and valueChanged is not raised.
void DropDownList::AppendOptions(mr::Ref<OptionList> values)
{
    if (values.ObjectStart() != nullptr)
    {
        mr::Ref<OptionList> options = get_Options();
        for (int32_t i = 0; i < values->get_Count(); ++i)
            options->Add(values->get_Item(i));
    }
    RefreshCaption();
}

// Wraps each text in a new option of its own, in the order given.
void DropDownList::AppendOptions(mr::Ref<System::Collections::Generic::List<mr::String>> texts)
{
    if (texts.ObjectStart() != nullptr)
    {
        mr::Ref<OptionList> options = get_Options();
        for (int32_t i = 0; i < texts->get_Count(); ++i)
            options->Add(mr::New<DropDownOption>(texts->get_Item(i)));
    }
    RefreshCaption();
}

// Does the same for sprites, with one new option per sprite.
void DropDownList::AppendOptions(mr::Ref<System::Collections::Generic::List<mr::Ref<Sprite>>> images)
{
    if (images.ObjectStart() != nullptr)
    {
        mr::Ref<OptionList> options = get_Options();
        for (int32_t i = 0; i < images->get_Count(); ++i)
            options->Add(mr::New<DropDownOption>(images->get_Item(i)));
    }
    RefreshCaption();
}

// Empties the live list in place, so another holder of that list sees it empty too. selectedIndex
// is not reset: with index 4, adding two options afterwards shows the second one.
void DropDownList::RemoveAllOptions()
{
    get_Options()->Clear();
    RefreshCaption();
}

void DropDownList::RefreshCaption()
{
    const int32_t count = OptionCount();
    // Clamps for display only: with 3 options a stored index of 7 shows option 2, and the field
    // keeps 7. The count is tested first because with no options the upper bound would be -1, and
    // std::clamp needs it not to be below the lower one.
    mr::Ref<DropDownOption> data = count > 0 ? OptionAt(std::clamp(selectedIndex, 0, count - 1)) : S().EmptyOption;
    if (!IsNull(captionLabel))
        captionLabel->set_Text(data->label ? data->label : mr::String::Empty());
    if (!IsNull(captionIcon))
    {
        // An option without an icon switches the graphic off, and the next one with an icon
        // switches it on again, whatever enabled state was set elsewhere.
        captionIcon->set_sprite(data->icon);
        captionIcon->set_enabled(!IsNull(captionIcon->get_sprite()));
    }
}

void DropDownList::Awake()
{
    // The runner does not exist before Awake, so fades depend on Awake having run.
    fadeRunner = mr::New<TweenRunner<FloatTween>>();
    fadeRunner->AttachTo(mr::Ref<MonoBehaviour>(this));
    // Applies the enabled rule of RefreshCaption to the sprite already set, without reading the
    // options.
    if (!IsNull(captionIcon))
        captionIcon->set_enabled(!IsNull(captionIcon->get_sprite()));
    // The template is only a model for the popup, so it must not show beside the caption. A list
    // without a template is accepted here.
    if (!IsNull(popupTemplate))
        popupTemplate->get_gameObject()->SetActive(false);
}

// Disposes of the shield and the list through the virtual methods, so a subclass with its own way
// of making them also releases them. A closed popup skips both calls, and the base clean-up runs
// last.
void DropDownList::OnDestroy()
{
    if (!IsNull(clickShield))
        DisposeClickShield(clickShield);
    clickShield = nullptr;
    if (!IsNull(listInstance))
        DisposeListInstance(listInstance);
    listInstance = nullptr;
    Base::OnDestroy();
}

// Puts the name of named into the text and logs it against context. The two are separate so that a
// message can name one object and point to another; a missing named gives an empty name.
void DropDownList::LogAgainst(const char* text, mr::Ref<Object> context, mr::Ref<Object> named)
{
    Debug::LogError(mr::String::Format(mr::String::FromUtf8(text), IsNull(named) ? mr::String::Empty() : named->get_name()), context);
}
} // namespace OndrelEngine::UI

using OndrelEngine::UI::kUIAssembly;
using OndrelEngine::UI::kUINamespace;

MR_DESCRIBE(OndrelEngine::UI::DropDownOption, c)
{
    using OndrelEngine::SerializeField;
    c.Name(kUIAssembly, kUINamespace, "DropDownOption").Serializable();
    MR_FIELD(c, label, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, icon, mr::Private).Attr<SerializeField>();
    // The constructors share one name, so each is registered by its signature.
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::String));
    MR_CTOR_SIG(c, ctor, void(mr::Ref<OndrelEngine::Sprite>));
    MR_CTOR_SIG(c, ctor, void(mr::String, mr::Ref<OndrelEngine::Sprite>));
    MR_PROPERTY(c, label);
    MR_PROPERTY(c, icon);
}

MR_DESCRIBE(OndrelEngine::UI::DropDownOptionList, c)
{
    using OndrelEngine::SerializeField;
    c.Name(kUIAssembly, kUINamespace, "DropDownOptionList").Serializable();
    MR_FIELD(c, options, mr::Private).Attr<SerializeField>();
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, options);
}

MR_DESCRIBE(OndrelEngine::UI::DropDownValueEvent, c)
{
    c.Name(kUIAssembly, kUINamespace, "DropDownValueEvent").Serializable();
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::UI::DropDownItem, c)
{
    using OndrelEngine::SerializeField;
    c.Name(kUIAssembly, kUINamespace, "DropDownItem")
        .Implements<OndrelEngine::UI::PointerEnterReceiver>()
        .Implements<OndrelEngine::UI::CancelReceiver>()
        .Implements<OndrelEngine::UI::EventReceiver>()
        .Implements<OndrelEngine::EventSystems::IEventReceiver>();
    MR_FIELD(c, label, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, icon, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, itemRect, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, itemToggle, mr::Private).Attr<SerializeField>();
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, label);
    MR_PROPERTY(c, icon);
    MR_PROPERTY(c, itemRect);
    MR_PROPERTY(c, itemToggle);
    MR_METHOD(c, OnPointerEntered, mr::Public).Virtual();
    MR_METHOD(c, OnCancelled, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::UI::DropDownItemChoice, c)
{
    c.Name(kUIAssembly, kUINamespace, "DropDownItemChoice").Sealed();
    MR_FIELD(c, list, mr::Private);
    MR_FIELD(c, toggle, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnToggleChanged, mr::Public);
}

MR_DESCRIBE(OndrelEngine::UI::DropDownDestroyAfterDelay, c)
{
    c.Name(kUIAssembly, kUINamespace, "DropDownDestroyAfterDelay").Sealed();
    c.template Implements<System::Collections::IEnumerator>();
    c.template Implements<System::IDisposable>();
    MR_FIELD(c, list, mr::Private);
    MR_FIELD(c, delay, mr::Private);
    MR_FIELD(c, endTime, mr::Private);
    MR_FIELD(c, state, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    // Current has no setter, so the property is built from the getter's method record and a null
    // setter.
    c.Property("Current", MR_METHOD(c, get_Current, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, Reset, mr::Public).Virtual();
    MR_METHOD(c, Dispose, mr::Public).Virtual();
}

MR_DESCRIBE(OndrelEngine::UI::DropDownList, c)
{
    using OndrelEngine::SerializeField;
    using OndrelEngine::UI::DropDownList;
    c.Name(kUIAssembly, kUINamespace, "DropDownList")
        .Implements<OndrelEngine::UI::PointerClickReceiver>()
        .Implements<OndrelEngine::UI::SubmitReceiver>()
        .Implements<OndrelEngine::UI::CancelReceiver>()
        .Implements<OndrelEngine::UI::MoveReceiver>()
        .Implements<OndrelEngine::UI::PointerPressReceiver>()
        .Implements<OndrelEngine::UI::PointerReleaseReceiver>()
        .Implements<OndrelEngine::UI::PointerEnterReceiver>()
        .Implements<OndrelEngine::UI::PointerExitReceiver>()
        .Implements<OndrelEngine::UI::SelectReceiver>()
        .Implements<OndrelEngine::UI::DeselectReceiver>()
        .Implements<OndrelEngine::UI::EventReceiver>()
        .Implements<OndrelEngine::EventSystems::IEventReceiver>();
    MR_FIELD(c, popupTemplate, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, captionLabel, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, captionIcon, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, itemLabel, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, itemIcon, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, selectedIndex, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, optionList, mr::Private).Attr<SerializeField>();
    MR_FIELD(c, valueChanged, mr::Private).Attr<SerializeField>();
    // From here to templateReady the fields hold run-time state and carry no SerializeField,
    // unlike the settings above.
    MR_FIELD(c, listInstance, mr::Private);
    MR_FIELD(c, clickShield, mr::Private);
    MR_FIELD(c, openItems, mr::Private);
    MR_FIELD(c, fadeRunner, mr::Private);
    MR_FIELD(c, templateReady, mr::Private);
    MR_STATIC_FIELD(c, EmptyOption, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, PopupTemplate);
    MR_PROPERTY(c, CaptionLabel);
    MR_PROPERTY(c, CaptionIcon);
    MR_PROPERTY(c, ItemLabel);
    MR_PROPERTY(c, ItemIcon);
    MR_PROPERTY(c, Options);
    MR_PROPERTY(c, ValueChanged);
    MR_PROPERTY(c, SelectedIndex);
    // AppendOptions is overloaded, so each form is registered with its full parameter list;
    // FadeList below needs the same.
    MR_METHOD_SIG(c, AppendOptions, mr::Public, void(mr::Ref<DropDownList::OptionList>));
    MR_METHOD_SIG(c, AppendOptions, mr::Public, void(mr::Ref<System::Collections::Generic::List<mr::String>>));
    MR_METHOD_SIG(c, AppendOptions, mr::Public, void(mr::Ref<System::Collections::Generic::List<mr::Ref<OndrelEngine::Sprite>>>));
    MR_METHOD(c, RemoveAllOptions, mr::Public);
    MR_METHOD(c, RefreshCaption, mr::Private);
    MR_METHOD(c, OnPointerClicked, mr::Public).Virtual();
    MR_METHOD(c, OnSubmitted, mr::Public).Virtual();
    MR_METHOD(c, OnCancelled, mr::Public).Virtual();
    MR_METHOD(c, OpenList, mr::Public);
    MR_METHOD(c, CloseList, mr::Public);
    MR_METHOD(c, PrepareTemplate, mr::Private);
    MR_METHOD(c, InsertItem, mr::Private);
    MR_METHOD_SIG(c, FadeList, mr::Private, void(float, float));
    MR_METHOD_SIG(c, FadeList, mr::Private, void(float, float, float));
    MR_METHOD(c, SetListAlpha, mr::Private);
    MR_METHOD(c, OnItemChosen, mr::Private);
    MR_METHOD(c, DestroyListAfterDelay, mr::Private);
    // The make and dispose methods are virtual in pairs: a subclass that replaces how the shield,
    // list or items are made should keep the matching dispose in step.
    MR_METHOD(c, MakeClickShield, mr::Protected).Virtual();
    MR_METHOD(c, DisposeClickShield, mr::Protected).Virtual();
    MR_METHOD(c, MakeListInstance, mr::Protected).Virtual();
    MR_METHOD(c, DisposeListInstance, mr::Protected).Virtual();
    MR_METHOD(c, MakeItem, mr::Protected).Virtual();
    MR_METHOD(c, DisposeItem, mr::Protected).Virtual();
}
