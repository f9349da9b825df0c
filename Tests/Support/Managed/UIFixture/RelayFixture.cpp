// The relay and drop-down fixture's calls and descriptions.
#include "Tests/Support/Managed/UIFixture/RelayFixture.h"

#include "Managed/OndrelEngine/UI/Events/EventRecords.h"
#include "Tests/Support/Managed/UIFixture/UIFixture.h"

namespace UIFixture
{
void RelayListener::Heard(mr::Ref<UiEventRecord> record)
{
    // The pointer test comes first because a pointer record is also non-null and would otherwise
    // be logged as "event". A null record on label "a" gives "a:none".
    const char* kind = mr::Is<PointerEventRecord>(record) ? "pointer" : record.ObjectStart() != nullptr ? "event" : "none";
    g_RelayHeard.push_back(label.ToUtf8() + ":" + kind);
    // Runs after the entry is stored, so changes the hook makes cannot remove this call from its
    // place in the order.
    if (g_RelayHook)
        g_RelayHook();
}

// Fault 1 returns before the base maker runs, so no instance is created at all. Faults 0 and 3
// return the base result unchanged.
mr::Ref<OndrelEngine::GameObject> ScriptedDropDown::MakeListInstance(mr::Ref<OndrelEngine::GameObject> templateObject)
{
    if (fault == 1)
        return nullptr;
    mr::Ref<OndrelEngine::GameObject> instance = Base::MakeListInstance(templateObject);
    if (fault == 2)
    {
        // Removes the first item component found, not its game object, before the caller gets the
        // instance.
        mr::Ref<DropDownItem> item = instance->GetComponentInChildren<DropDownItem>(true);
        if (!IsNull(item))
            OndrelEngine::Object::DestroyImmediate(mr::Ref<OndrelEngine::Object>(item));
    }
    return instance;
}

// With fault 3 each call yields null although the list instance itself was made normally.
mr::Ref<DropDownItem> ScriptedDropDown::MakeItem(mr::Ref<DropDownItem> itemTemplate)
{
    return fault == 3 ? nullptr : Base::MakeItem(itemTemplate);
}
} // namespace UIFixture

MR_DESCRIBE(UIFixture::RelayListener, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "RelayListener");
    MR_FIELD(c, label, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Heard, mr::Public);
}

MR_DESCRIBE(UIFixture::ScriptedDropDown, c)
{
    c.Name(UIFixture::kAssembly, "UIFixture", "ScriptedDropDown");
    c.Implements<OndrelEngine::UI::PointerClickReceiver>()
        .Implements<OndrelEngine::UI::SubmitReceiver>()
        .Implements<OndrelEngine::UI::CancelReceiver>();
    MR_FIELD(c, fault, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MakeListInstance, mr::Protected).Virtual();
    MR_METHOD(c, MakeItem, mr::Protected).Virtual();
}
