// FontSizeGroup: gives a group of text graphics one common font size, the largest at which every
// active member still fits its rectangle. Sub-groups hand their members over at start; each member
// gets a ResizeNotifier that asks for a refit. Refits are gathered: the first request schedules
// one fit two frames later and later requests wait for it. Main thread.
#pragma once

#include "Game/UI/UiBehaviourBase.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class FontSizeGroup : public UiBehaviourBase
{
    MR_CLASS(FontSizeGroup, UiBehaviourBase)
public:
    using LabelList = System::Collections::Generic::List<mr::Ref<OndrelEngine::UI::TextGraphic>>;

    mr::Ref<LabelList> labels;
    mr::Array<mr::Ref<FontSizeGroup>> subGroups;
    mr::Event<System::Action<>> changed;
    // A fit has been scheduled and not run yet.
    bool pending;
    // The active members the scheduled fit measures.
    mr::Ref<LabelList> scheduled;

    struct Statics
    {
        mr::Ref<System::Action<>> nothing;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor();

    void add_changed(mr::Ref<System::Action<>> handler) { changed.Add(handler); }
    void remove_changed(mr::Ref<System::Action<>> handler) { changed.Remove(handler); }

    // While playing: takes the sub-groups' members, gives every member a resize notifier; then
    // Refresh.
    void Start() override;
    // Schedules one fit of the active members two frames later (nothing while one is pending,
    // while quitting or loading, or without an active member).
    void Refresh();
    // Fits every active member with best fit off; every member gets the smallest fitted size.
    void ApplyUniformSize(mr::Ref<LabelList> active);
    void OnRectTransformDimensionsChange() override { Refresh(); }

private:
    void ApplyScheduled() { ApplyUniformSize(scheduled); }
    static bool IsLive(mr::Ref<OndrelEngine::UI::TextGraphic> label) { return OndrelEngine::Object::op_Implicit(label); }
};
} // namespace Brelloq
