// SelectReportingInputField: the UI library's text entry field that raises Selected after its own
// select handling, so that a panel can react when the player enters the field. Selected starts
// with one shared do-nothing handler; handlers are added and removed lock-free. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/UI/Controls/TextEntry/TextEntryField.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"
#include "Platform/ManagedRuntime/Event.h"

namespace Brelloq
{
class SelectReportingInputField : public OndrelEngine::UI::TextEntryField
{
    MR_CLASS(SelectReportingInputField, OndrelEngine::UI::TextEntryField)
public:
    mr::Event<System::Action<>> selected;

    struct Statics
    {
        mr::Ref<System::Action<>> emptyHandler;
    };
    MR_STATICS(Statics)
public:
    static void cctor();
    void ctor();
    void add_Selected(mr::Ref<System::Action<>> handler) { selected.Add(handler); }
    void remove_Selected(mr::Ref<System::Action<>> handler) { selected.Remove(handler); }
    // The field's own select handling first, then Selected.
    void OnSelected(mr::Ref<OndrelEngine::UI::UiEventRecord> record) override;
};
} // namespace Brelloq
