// The native of OndrelEngine.LayerMask's internal call: the tag manager's layer number of a name.
// Main thread.
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Scripting/ScriptingBindingHelpers.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"

namespace LayerMaskBindings
{
// The tag manager also keeps the unnamed layers under the empty name, so "" is refused first.
int32_t LayerMask_NameToLayer(ScriptingStringPtr layerName)
{
    const core::string name = Scripting::StringArgument(layerName);
    TagManager* tags = GetTagManager();
    if (name.empty() || tags == nullptr)
        return -1;
    return tags->StringToLayer(name);
}
} // namespace LayerMaskBindings

ONDREL_INTERNAL_CALL_REGISTRATION(Register_LayerMask_NameToLayer, "OndrelEngine.LayerMask::NameToLayer", &LayerMaskBindings::LayerMask_NameToLayer);
