// Script classes of "UIFixture.dll" for the relay and drop-down tests: a listener whose stored
// callbacks record "<label>:<kind of record>" and may change a relay's entries while it runs, and
// drop-down lists whose popup and item makers return what a test asks for.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Managed/OndrelEngine/UI/Controls/DropDownList.h"
#include "Managed/OndrelEngine/UI/Events/EventCallbackRelay.h"

namespace UIFixture
{
using namespace OndrelEngine::UI;

inline std::vector<std::string> g_RelayHeard;
inline std::function<void()> g_RelayHook; // run by Heard after recording, when set

class RelayListener : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(RelayListener, OndrelEngine::MonoBehaviour)
public:
    mr::String label;
    void ctor() { Base::ctor(); }
    void Heard(mr::Ref<UiEventRecord> record);
};

// 0 the default makers, 1 no list instance, 2 an instance without an item, 3 no items.
class ScriptedDropDown : public DropDownList
{
    MR_CLASS(ScriptedDropDown, DropDownList)
public:
    int32_t fault;
    void ctor() { Base::ctor(); }
    mr::Ref<OndrelEngine::GameObject> MakeListInstance(mr::Ref<OndrelEngine::GameObject> templateObject) override;
    mr::Ref<DropDownItem> MakeItem(mr::Ref<DropDownItem> itemTemplate) override;
};
} // namespace UIFixture
