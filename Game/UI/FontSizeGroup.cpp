/*
 * Start gathers the labels and hooks up the resize notifiers, Refresh takes a snapshot of the
 * active labels and schedules a fit, and ApplyUniformSize measures that snapshot and sets the
 * common size. The pending flag ties the last two together: Refresh sets it, the fit clears it,
 * and requests in between are dropped.
 */
#include "Game/UI/FontSizeGroup.h"

#include "Game/App/AppState.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Tasks/Task.h"
#include "Game/UI/ResizeNotifier.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"

namespace Brelloq
{
using OndrelEngine::UI::TextGraphic;

// One empty action serves all groups; ctor adds it to changed, so the event has a handler from the
// start.
void FontSizeGroup::cctor()
{
    StaticsStorage().nothing = mr::New<System::Action<>>(mr::FromLambda([]() {}));
}

void FontSizeGroup::ctor()
{
    labels = mr::New<LabelList>();
    subGroups = mr::Array<mr::Ref<FontSizeGroup>>::New(0);
    Base::ctor();
    changed.Add(S().nothing);
}

void FontSizeGroup::Start()
{
    // Outside play mode the group neither takes over labels nor adds components to them; it only
    // asks for a fit.
    if (OndrelEngine::Application::get_isPlaying())
    {
        mr::Ref<System::Action<>> refresh = mr::New<System::Action<>>(mr::Bind<&FontSizeGroup::Refresh>(mr::Ref<FontSizeGroup>(this)));
        if (!labels)
            labels = mr::New<LabelList>();
        // Empty slots (destroyed or never filled) are skipped rather than failing the start.
        const int32_t groupCount = subGroups ? subGroups.get_Length() : 0;
        for (int32_t i = 0; i < groupCount; ++i)
        {
            mr::Ref<FontSizeGroup> group = subGroups.Data()[i];
            if (!OndrelEngine::Object::op_Implicit(group))
                continue;
            if (mr::Ref<LabelList> moved = group->labels)
                for (int32_t k = 0; k < moved->get_Count(); ++k)
                    labels->Add(moved->get_Item(k));
            group->add_changed(refresh);
            // The sub-group gives up its list, so its own Refresh returns early and cannot set a
            // different size on labels that now belong here.
            group->labels = nullptr;
        }
        for (int32_t i = 0; i < labels->get_Count(); ++i)
        {
            mr::Ref<TextGraphic> label = labels->get_Item(i);
            if (!IsLive(label))
                continue;
            mr::Ref<ResizeNotifier> notifier =
                mr::As<ResizeNotifier>(mr::Ref<mr::Object>(label->get_gameObject()->AddComponent(mr::TypeOf<ResizeNotifier>())));
            notifier->add_Resized(refresh);
        }
    }
    Refresh();
}

void FontSizeGroup::Refresh()
{
    if (pending || !labels || labels->get_Count() == 0)
        return;
    mr::Ref<LabelList> active = mr::New<LabelList>();
    for (int32_t i = 0; i < labels->get_Count(); ++i)
    {
        mr::Ref<TextGraphic> label = labels->get_Item(i);
        if (IsLive(label) && label->get_gameObject()->get_activeInHierarchy())
            active->Add(label);
    }
    if (active->get_Count() == 0)
        return;
    if (AppState::IsQuitting() || SceneEntry::get_IsLoading())
        return;
    // Set only after every early return, since a flag raised without a scheduled fit would block
    // all later requests. Requests in frames 10 and 11 thus give one fit, in frame 12, with the
    // labels that were active in frame 10.
    pending = true;
    scheduled = active;
    Task::CallAfterFrames(2, mr::New<System::Action<>>(mr::Bind<&FontSizeGroup::ApplyScheduled>(mr::Ref<FontSizeGroup>(this))), false);
}

void FontSizeGroup::ApplyUniformSize(mr::Ref<LabelList> active)
{
    if (!active || active->get_Count() == 0 || !IsLive(active->get_Item(0)))
    {
        // The flag must be cleared on this path too, or the group would never fit again.
        pending = false;
        return;
    }
    int32_t smallest = ObjectUtil::FitTextToRect(active->get_Item(0), 1.0f);
    for (int32_t i = 0; i < active->get_Count(); ++i)
    {
        mr::Ref<TextGraphic> label = active->get_Item(i);
        if (!IsLive(label))
            continue; // destroyed while the fit waited
        label->set_BestFit(false);
        const int32_t size = ObjectUtil::FitTextToRect(label, 1.0f);
        if (size < smallest)
            smallest = size;
    }
    // The size goes to all labels, including inactive ones that were not measured: fits of 32, 24
    // and 28 give every label 24. The list may be null by now if a parent group took it while the
    // fit waited.
    if (labels)
        for (int32_t i = 0; i < labels->get_Count(); ++i)
            if (mr::Ref<TextGraphic> label = labels->get_Item(i); IsLive(label))
                label->set_FontSize(smallest);
    // Cleared last, so a resize reported during the fit finds the flag still set and does not
    // schedule another one.
    pending = false;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::FontSizeGroup, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "FontSizeGroup");
    MR_FIELD(c, labels, mr::Public);
    MR_FIELD(c, subGroups, mr::Public);
    MR_FIELD(c, changed, mr::Private);
    MR_FIELD(c, pending, mr::Private);
    MR_FIELD(c, scheduled, mr::Private).NonSerialized();
    MR_STATIC_FIELD(c, nothing, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_changed, mr::Public);
    MR_METHOD(c, remove_changed, mr::Public);
    MR_METHOD(c, Start, mr::Protected).Virtual();
    MR_METHOD(c, Refresh, mr::Public);
    MR_METHOD(c, ApplyUniformSize, mr::Public);
    MR_METHOD(c, OnRectTransformDimensionsChange, mr::Protected).Virtual();
    MR_METHOD(c, ApplyScheduled, mr::Private);
}
