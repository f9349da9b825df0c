// The drop-down list's popup: the template check, opening (cloning, item placement, flipping into
// the root canvas, the click shield), the fades, closing and the delayed destruction.
#include "Managed/OndrelEngine/UI/Controls/DropDownList.h"

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"
#include "Managed/OndrelEngine/UI/Core/ListPool.h"
#include "Managed/OndrelEngine/UI/Graphics/CanvasGraphicRaycaster.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Managed/OndrelEngine/UIModule/RectTransformUtility.h"

namespace OndrelEngine::UI
{
namespace
{
// Yields none when the transform is absent or of another kind, so callers test the result;
// CastRect throws instead on a wrong kind.
mr::Ref<RectTransform> AsRect(mr::Ref<Transform> t)
{
    return mr::As<RectTransform>(t);
}

// A transform that must be a rect transform: an invalid cast otherwise.
mr::Ref<RectTransform> CastRect(mr::Ref<Transform> t)
{
    return mr::Cast<RectTransform>(t);
}
} // namespace

// Steps the wait: true asks to be resumed later, false ends it. The deadline is set on the first
// step, not at construction, so a coroutine first stepped at 10.0 s with a delay of 0.15 runs
// until the clock reads 10.15. A zero delay falls through and destroys the popup on that first
// step.
bool DropDownDestroyAfterDelay::MoveNext()
{
    // Covers both a finished wait and one ended through Dispose, so the popup is not destroyed on
    // their behalf.
    if (state < 0)
        return false;
    if (state == 0)
    {
        state = 1;
        endTime = Time::get_realtimeSinceStartup() + delay;
    }
    if (Time::get_realtimeSinceStartup() < endTime)
        return true;
    // Marked as ended before the list is called, so a further step cannot run the destruction
    // twice. The list itself may have been destroyed during the wait, hence the test that follows.
    state = -1;
    if (!IsNull(list))
        list->DestroyListNow();
    return false;
}

// Checks the template and equips it once, so that each copy made from it already carries the item
// component, canvas, raycaster and canvas group. On a fault templateReady stays false, OpenList
// gives up, and the next attempt to open checks and logs again.
void DropDownList::PrepareTemplate()
{
    templateReady = false;
    if (IsNull(popupTemplate))
    {
        LogAgainst(DropDownListText::kNoTemplate, mr::Ref<Object>(this), mr::Ref<Object>(this));
        return;
    }
    mr::Ref<GameObject> templateObject = popupTemplate->get_gameObject();
    // The search below skips inactive objects, so a template kept inactive must be switched on
    // first. Both ways out after this point switch it off again.
    templateObject->SetActive(true);
    mr::Ref<CheckToggle> itemToggle = mr::As<CheckToggle>(
        mr::Ref<mr::Object>::FromObject(popupTemplate->GetComponentInChildren(mr::TypeOf<CheckToggle>(), false).ObjectStart()));
    templateReady = true;

    // The first fault found wins, and the order matters: the later tests read the toggle's
    // transform and are reached only once the toggle is known to exist.
    const char* fault = nullptr;
    if (IsNull(itemToggle))
        fault = DropDownListText::kNoItemToggle;
    else if (SameObject(itemToggle->get_transform(), mr::Ref<Transform>(popupTemplate)))
        fault = DropDownListText::kToggleIsTemplate;
    else if (mr::Ref<Transform> parent = itemToggle->get_transform()->get_parent(); IsNull(parent) || IsNull(AsRect(parent)))
        fault = DropDownListText::kItemParentNotRect;
    else if (!IsNull(itemLabel) && !itemLabel->get_transform()->IsChildOf(itemToggle->get_transform()))
        fault = DropDownListText::kLabelOutsideItem;
    else if (!IsNull(itemIcon) && !itemIcon->get_transform()->IsChildOf(itemToggle->get_transform()))
        fault = DropDownListText::kIconOutsideItem;
    if (fault != nullptr)
    {
        templateReady = false;
        LogAgainst(fault, mr::Ref<Object>(popupTemplate), mr::Ref<Object>(popupTemplate));
        templateObject->SetActive(false);
        return;
    }

    // OpenList finds the row to copy by this component, and InsertItem writes the option's text
    // and image through its fields. An absent label or icon is allowed and is left absent here.
    mr::Ref<DropDownItem> item =
        mr::Cast<DropDownItem>(mr::Ref<mr::Object>::FromObject(itemToggle->get_gameObject()->AddComponent(mr::TypeOf<DropDownItem>()).ObjectStart()));
    item->label = itemLabel;
    item->icon = itemIcon;
    item->itemToggle = itemToggle;
    item->itemRect = CastRect(itemToggle->get_transform());

    // An existing component is kept and only its sorting is changed. MakeClickShield derives its
    // own order from this canvas.
    mr::Ref<Canvas> popupCanvas = FindOrAddComponent<Canvas>(templateObject);
    popupCanvas->set_overrideSorting(true);
    popupCanvas->set_sortingOrder(DropDownListText::kPopupSortingOrder);
    FindOrAddComponent<CanvasGraphicRaycaster>(templateObject);
    // FadeList and SetListAlpha look this group up on the popup; without it the popup would appear
    // and vanish without a fade.
    FindOrAddComponent<CanvasGroup>(templateObject);
    templateObject->SetActive(false);
    templateReady = true;
}

// Builds the popup in a fixed order: copy the template, measure the item, add one row per option,
// resize, flip, place the rows, fade in, add the shield. Because listInstance stays set until the
// fade-out has ended, a click during closing is ignored as well.
void DropDownList::OpenList()
{
    if (!IsActive() || !CanInteract() || !IsNull(listInstance))
        return;
    if (!templateReady)
    {
        PrepareTemplate();
        if (!templateReady)
            return;
    }

    mr::Ref<Canvas> rootCanvas;
    {
        mr::Ref<ListPool<mr::Ref<Canvas>>::ListType> canvases = ListPool<mr::Ref<Canvas>>::Get();
        get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
        if (canvases->get_Count() > 0)
            rootCanvas = canvases->get_Item(0);
        // The pooled list goes back before the test for a missing canvas, so the early return does
        // not keep it.
        ListPool<mr::Ref<Canvas>>::Release(canvases);
    }
    if (IsNull(rootCanvas))
        return;

    mr::Ref<GameObject> templateObject = popupTemplate->get_gameObject();
    // Active only while the popup is built; each return below and the normal end switch it off
    // again.
    templateObject->SetActive(true);
    mr::Ref<GameObject> instance = MakeListInstance(templateObject);
    if (IsNull(instance))
    {
        LogAgainst(DropDownListText::kNoListInstance, mr::Ref<Object>(this), mr::Ref<Object>(this));
        templateObject->SetActive(false);
        return;
    }
    // Stored before the rest is built because FadeList and MakeClickShield reach the popup through
    // this field.
    listInstance = instance;
    listInstance->set_name(mr::String::FromUtf8(DropDownListText::kListName));
    listInstance->SetActive(true);
    mr::Ref<RectTransform> listRect = CastRect(listInstance->get_transform());
    // Passing false keeps the local placement, so the copy lands where the template sits under the
    // same parent.
    listRect->SetParent(popupTemplate->get_parent(), false);

    // Game code may make an instance without an item: nothing can be listed in it.
    mr::Ref<DropDownItem> itemTemplate =
        mr::As<DropDownItem>(mr::Ref<mr::Object>::FromObject(listInstance->GetComponentInChildren(mr::TypeOf<DropDownItem>(), false).ObjectStart()));
    if (IsNull(itemTemplate) || IsNull(itemTemplate->itemRect) || IsNull(AsRect(itemTemplate->itemRect->get_parent())))
    {
        LogAgainst(DropDownListText::kNoItemInInstance, mr::Ref<Object>(this), mr::Ref<Object>(this));
        DisposeListInstance(listInstance);
        // Must be cleared, since OpenList refuses to run while an instance is recorded.
        listInstance = nullptr;
        if (!IsNull(clickShield))
            DisposeClickShield(clickShield);
        clickShield = nullptr;
        templateObject->SetActive(false);
        return;
    }
    mr::Ref<RectTransform> content = AsRect(itemTemplate->itemRect->get_parent());
    itemTemplate->get_gameObject()->SetActive(true);

    // Measured before any row is added or the content resized, as both offsets come from the
    // template's original layout. They are the gaps between the item's and the content's bottom
    // edges and top edges. With content from -14 to 14, an item from -10 to 10 and p.y 0,
    // offsetMinY is 4 and offsetMaxY is -4.
    const Rect contentRect = content->get_rect();
    const Rect itemRect0 = itemTemplate->itemRect->get_rect();
    const Vector3 p = itemTemplate->itemRect->get_localPosition();
    const float offsetMinY = itemRect0.m_YMin - contentRect.m_YMin + p.y;
    const float offsetMaxY = (itemRect0.m_YMin + itemRect0.m_Height) - (contentRect.m_YMin + contentRect.m_Height) + p.y;
    const float itemHeight = itemRect0.m_Height;

    openItems->Clear();
    mr::Ref<CheckToggle> previous;
    bool itemFaultLogged = false;
    const int32_t count = OptionCount();
    for (int32_t i = 0; i < count; ++i)
    {
        mr::Ref<DropDownItem> item = InsertItem(OptionAt(i), itemTemplate, openItems);
        if (IsNull(item))
        {
            if (!itemFaultLogged)
                LogAgainst(DropDownListText::kNoItemMade, mr::Ref<Object>(this), mr::Ref<Object>(this));
            itemFaultLogged = true;
            continue;
        }
        mr::Ref<CheckToggle> toggle = item->itemToggle;
        if (IsNull(toggle))
            continue;
        // Set before the listener is added, so marking the current option does not count as a
        // choice by the user.
        toggle->set_isChecked(i == selectedIndex);
        mr::Ref<DropDownItemChoice> choice = mr::New<DropDownItemChoice>(mr::Ref<DropDownList>(this), toggle);
        toggle->valueChanged->AddListener(mr::New<System::Action<bool>>(mr::Bind<&DropDownItemChoice::OnToggleChanged>(choice.get())));
        // Keyboard or gamepad movement thus starts from the current option.
        if (toggle->get_isChecked())
            toggle->Focus();
        if (!IsNull(previous))
        {
            // Links each row with the one before it in both directions. The settings are edited as
            // local copies and must be written back. A middle row gets its up and left links in
            // one pass and its down and right links in the next; the outer ends of the chain keep
            // what the template gave them.
            ControlNavigation before = previous->get_navigation();
            ControlNavigation after = toggle->get_navigation();
            before.mode = NavigationMode::ExplicitNavigation;
            after.mode = NavigationMode::ExplicitNavigation;
            before.selectOnDown = mr::Ref<InteractiveControl>(toggle);
            before.selectOnRight = mr::Ref<InteractiveControl>(toggle);
            after.selectOnLeft = mr::Ref<InteractiveControl>(previous);
            after.selectOnUp = mr::Ref<InteractiveControl>(previous);
            previous->set_navigation(before);
            toggle->set_navigation(after);
        }
        previous = toggle;
    }

    const int32_t n = openItems->get_Count();
    const Vector2 contentSize = content->get_sizeDelta();
    // The original gaps are kept around n rows: with gaps of 4, a height of 20 and three rows this
    // gives 4 + 60 + 4 = 68. With no options only the gaps remain.
    content->set_sizeDelta(Vector2(contentSize.x, offsetMinY + itemHeight * float(n) - offsetMaxY));

    // Shrinks a popup taller than its content: 150 against 68 takes off 82. A popup shorter than
    // its content keeps its height.
    const float extra = listRect->get_rect().m_Height - content->get_rect().m_Height;
    if (extra > 0.0f)
    {
        const Vector2 size = listRect->get_sizeDelta();
        listRect->set_sizeDelta(Vector2(size.x, size.y - extra));
    }

    // The corners are taken once: a flip on x does not move them for the y test.
    mr::Array<Vector3> corners = mr::Array<Vector3>::New(4);
    listRect->GetWorldCorners(corners);
    mr::Ref<RectTransform> rootRect = CastRect(rootCanvas->get_transform());
    const Rect rootLocal = rootRect->get_rect();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        const float lo = axis == 0 ? rootLocal.m_XMin : rootLocal.m_YMin;
        const float hi = axis == 0 ? rootLocal.m_XMin + rootLocal.m_Width : rootLocal.m_YMin + rootLocal.m_Height;
        for (int32_t k = 0; k < 4; ++k)
        {
            // Corners are compared in the root canvas's own space, where its rect is defined. One
            // corner outside is enough, and the break matters because a second mirroring on the
            // same axis would undo the first.
            const Vector3 local = rootRect->InverseTransformPoint(corners[k]);
            const float v = axis == 0 ? local.x : local.y;
            if (v < lo || v > hi)
            {
                RectTransformUtility::MirrorLayoutOnAxis(listRect, axis, false, false);
                break;
            }
        }
    }

    for (int32_t i = 0; i < n; ++i)
    {
        mr::Ref<RectTransform> rect = openItems->get_Item(i)->itemRect;
        if (IsNull(rect))
            continue;
        const Vector2 anchorMin = rect->get_anchorMin(), anchorMax = rect->get_anchorMax();
        // With both vertical anchors on the bottom edge, the position counts up from the bottom of
        // the content and the size delta is the row's height.
        rect->set_anchorMin(Vector2(anchorMin.x, 0.0f));
        rect->set_anchorMax(Vector2(anchorMax.x, 0.0f));
        const Vector2 position = rect->get_anchoredPosition();
        // Rows are counted from the bottom, so option 0 ends up on top. With a gap of 4, height
        // 20, three rows and a pivot of 0.5, the first sits at 4 + 40 + 10 = 54 and the last at
        // 14.
        rect->set_anchoredPosition(
            Vector2(position.x, offsetMinY + itemHeight * float(n - 1 - i) + itemHeight * rect->get_pivot().y));
        const Vector2 size = rect->get_sizeDelta();
        rect->set_sizeDelta(Vector2(size.x, itemHeight));
    }

    FadeList(DropDownListText::kFadeDuration, 0.0f, 1.0f);
    templateObject->SetActive(false);
    // The copied row is hidden but stays a child of the content, which is why OnItemChosen
    // subtracts one from the sibling index.
    itemTemplate->get_gameObject()->SetActive(false);
    clickShield = MakeClickShield(rootCanvas);
}

// Makes one row, fills it from the option and appends it to items. Returns none, with nothing
// appended, when the row or its rect is missing; OpenList then leaves that option out.
mr::Ref<DropDownItem> DropDownList::InsertItem(mr::Ref<DropDownOption> option, mr::Ref<DropDownItem> itemTemplate, mr::Ref<ItemList> items)
{
    mr::Ref<DropDownItem> item = MakeItem(itemTemplate);
    if (IsNull(item) || IsNull(item->itemRect))
        return nullptr;
    item->itemRect->SetParent(itemTemplate->itemRect->get_parent(), false);
    item->get_gameObject()->SetActive(true);
    // The count is read before the row is added, so names start at zero: "Item 0: Red", or just
    // "Item 0" for an option without a label.
    mr::String name = mr::String::Concat(mr::String::FromUtf8(DropDownListText::kItemName), mr::Box(items->get_Count()));
    if (option->label)
        name = mr::String::Concat(name, mr::String::FromUtf8(DropDownListText::kItemTextName), option->label);
    item->get_gameObject()->set_name(name);
    if (!IsNull(item->itemToggle))
        item->itemToggle->set_isChecked(false);
    if (!IsNull(item->label))
        item->label->set_Text(option->label);
    if (!IsNull(item->icon))
    {
        item->icon->set_sprite(option->icon);
        // A row whose option has no sprite hides its image instead of showing an empty one.
        item->icon->set_enabled(!IsNull(item->icon->get_sprite()));
    }
    items->Add(item);
    return item;
}

// Needs listInstance to be set already, because the shield's sorting comes from the popup's
// canvas.
mr::Ref<GameObject> DropDownList::MakeClickShield(mr::Ref<Canvas> rootCanvas)
{
    mr::Ref<GameObject> shield = mr::New<GameObject>(mr::String::FromUtf8(DropDownListText::kShieldName));
    mr::Ref<RectTransform> rect = mr::Cast<RectTransform>(mr::Ref<mr::Object>::FromObject(shield->AddComponent(mr::TypeOf<RectTransform>()).ObjectStart()));
    rect->SetParent(rootCanvas->get_transform(), false);
    // Anchors on opposite corners with no extra size stretch the shield over the whole canvas, and
    // it follows later size changes.
    rect->set_anchorMin(Vector2(0.0f, 0.0f));
    rect->set_anchorMax(Vector2(1.0f, 1.0f));
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));

    mr::Ref<Canvas> canvas = mr::Cast<Canvas>(mr::Ref<mr::Object>::FromObject(shield->AddComponent(mr::TypeOf<Canvas>()).ObjectStart()));
    canvas->set_overrideSorting(true);
    mr::Ref<Canvas> popupCanvas = IsNull(listInstance) ? mr::Ref<Canvas>() : listInstance->GetComponent<Canvas>();
    if (!IsNull(popupCanvas))
    {
        canvas->set_sortingLayerID(popupCanvas->get_sortingLayerID());
        // One below the popup, 29999 against 30000, so rows still receive their clicks while
        // everything beneath is covered.
        canvas->set_sortingOrder(popupCanvas->get_sortingOrder() - 1);
    }
    shield->AddComponent(mr::TypeOf<CanvasGraphicRaycaster>());
    shield->AddComponent(mr::TypeOf<CanvasRenderer>());
    mr::Ref<SpriteGraphic> image = mr::Cast<SpriteGraphic>(mr::Ref<mr::Object>::FromObject(shield->AddComponent(mr::TypeOf<SpriteGraphic>()).ObjectStart()));
    // Invisible through zero alpha rather than disabled, since the graphic is what catches the
    // pointer for the button.
    image->set_color(Color(0.0f, 0.0f, 0.0f, 0.0f));
    mr::Ref<PushButton> button = mr::Cast<PushButton>(mr::Ref<mr::Object>::FromObject(shield->AddComponent(mr::TypeOf<PushButton>()).ObjectStart()));
    button->onClick->AddListener(mr::New<Events::ActionDelegate>(mr::Bind<&DropDownList::CloseList>(this)));
    return shield;
}

// Starts from the present alpha, so closing during the fade-in continues from, say, 0.4 without a
// jump. With no canvas group, start equals the target and the other overload does nothing.
void DropDownList::FadeList(float duration, float alpha)
{
    if (IsNull(listInstance))
        return;
    mr::Ref<CanvasGroup> group = listInstance->GetComponent<CanvasGroup>();
    const float start = IsNull(group) ? alpha : group->get_alpha();
    FadeList(duration, start, alpha);
}

void DropDownList::FadeList(float duration, float start, float end)
{
    // NaN equals NaN here: nothing to fade.
    if (end == start || (end != end && start != start))
        return;
    FloatTween tween{};
    tween.duration = duration;
    tween.startValue = start;
    tween.targetValue = end;
    tween.AddChangeListener(mr::New<System::Action<float>>(mr::Bind<&DropDownList::SetListAlpha>(this)));
    // Keeps the fade on real time like the delayed destruction; with game time paused, the popup
    // would otherwise be destroyed without having faded.
    tween.ignoreTimeScale = true;
    fadeRunner->StartTween(tween);
}

// Called back by the running tween, which may outlast the popup, so a missing instance is simply
// ignored.
void DropDownList::SetListAlpha(float alpha)
{
    if (IsNull(listInstance))
        return;
    mr::Ref<CanvasGroup> group = listInstance->GetComponent<CanvasGroup>();
    if (!IsNull(group))
        group->set_alpha(alpha);
}

// The shield goes at once, so the rest of the screen responds while the popup is still fading.
// Also runs without a popup, in which case it drops any shield and takes the focus.
void DropDownList::CloseList()
{
    if (!IsNull(listInstance))
    {
        FadeList(DropDownListText::kFadeDuration, 0.0f);
        if (IsActive())
            StartCoroutine(DestroyListAfterDelay(DropDownListText::kFadeDuration));
    }
    if (!IsNull(clickShield))
        DisposeClickShield(clickShield);
    clickShield = nullptr;
    Focus();
}

mr::Ref<System::Collections::IEnumerator> DropDownList::DestroyListAfterDelay(float delay)
{
    return mr::Ref<System::Collections::IEnumerator>::FromObject(mr::New<DropDownDestroyAfterDelay>(mr::Ref<DropDownList>(this), delay).ObjectStart());
}

// Rows are handed to DisposeItem while the popup still exists, for overrides that need it. Both
// the row list and the instance are cleared, so a repeated call finds nothing to do and OpenList
// may run again.
void DropDownList::DestroyListNow()
{
    for (int32_t i = 0; i < openItems->get_Count(); ++i)
    {
        mr::Ref<DropDownItem> item = openItems->get_Item(i);
        if (!IsNull(item))
            DisposeItem(item);
    }
    openItems->Clear();
    if (!IsNull(listInstance))
        DisposeListInstance(listInstance);
    listInstance = nullptr;
}

void DropDownList::OnItemChosen(mr::Ref<CheckToggle> toggle)
{
    if (IsNull(toggle))
        return;
    // Clicking the current option switches its toggle off; it is turned back on because it is
    // still the chosen one.
    if (!toggle->get_isChecked())
        toggle->set_isChecked(true);
    // The hidden template row takes the first place in the content, so sibling 3 means option 2.
    // Sibling 0 gives -1 and is ignored.
    const int32_t index = toggle->get_transform()->GetSiblingIndex() - 1;
    if (index < 0)
        return;
    // Choosing the current option again changes no value while playing, but the popup still
    // closes.
    set_SelectedIndex(index);
    CloseList();
}
} // namespace OndrelEngine::UI
