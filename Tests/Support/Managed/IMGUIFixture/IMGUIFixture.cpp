/*
 * Lets a test steer GUI callbacks through two process-wide slots, one for the OnGUI hook and one
 * for the mask reader's answer. Both are returned by reference and keep their content until it is
 * overwritten, so a test has to restore them or the next one inherits its setup.
 */
#include "Tests/Support/Managed/IMGUIFixture/IMGUIFixture.h"

#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace IMGUIFixture
{
std::function<void(mr::Object*)>& OnGUIHook()
{
    static std::function<void(mr::Object*)> hook;
    return hook;
}

void GUIProbe::OnGUI()
{
    // Calling an empty std::function would throw, so a probe without a hook does nothing.
    if (OnGUIHook())
        OnGUIHook()(this);
}

void GUIThrower::OnGUI()
{
    mr::Throw<System::InvalidOperationException>(u"gui failed"_ms);
}

TargetReaderAnswer& TargetAnswer()
{
    static TargetReaderAnswer answer;
    return answer;
}

// Ignores type and method; `throws` wins over whatever mask is set.
int32_t TargetReader::GetGUITargetAttrValue(mr::Ref<mr::Object> type, mr::String method)
{
    if (TargetAnswer().throws)
        mr::Throw<System::InvalidOperationException>(u"no attribute"_ms);
    return TargetAnswer().mask;
}
} // namespace IMGUIFixture

using namespace IMGUIFixture;

MR_DESCRIBE(GUIProbe, c)
{
    c.Name(kAssembly, "IMGUIFixture", "GUIProbe");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnGUI, mr::Private);
}
MR_DESCRIBE(GUIThrower, c)
{
    c.Name(kAssembly, "IMGUIFixture", "GUIThrower");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnGUI, mr::Private);
}
MR_DESCRIBE(TargetReader, c)
{
    c.Name(kAssembly, "IMGUIFixture", "TargetReader");
    MR_STATIC_METHOD(c, GetGUITargetAttrValue, mr::Private);
}
MR_DESCRIBE(TargetedScript, c)
{
    c.Name(kAssembly, "IMGUIFixture", "TargetedScript");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnGUI, mr::Private).Attr<OndrelEngine::GUITargetAttribute>(int32_t{6});
    MR_METHOD(c, Draw, mr::Public).Virtual().Attr<OndrelEngine::GUITargetAttribute>(int32_t{3});
    MR_METHOD(c, Plain, mr::Public);
}
MR_DESCRIBE(TargetedDerived, c)
{
    c.Name(kAssembly, "IMGUIFixture", "TargetedDerived");
    MR_CTOR(c, ctor);
    // Described without an attribute, so a lookup sees the base's mask 3 only if it follows the
    // override to TargetedScript.
    MR_METHOD(c, Draw, mr::Public).Virtual();
}
MR_DESCRIBE(ExitSignalSubclass, c)
{
    c.Name(kAssembly, "IMGUIFixture", "ExitSignalSubclass");
    MR_CTOR(c, ctor);
}
