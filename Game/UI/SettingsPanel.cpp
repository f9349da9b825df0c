#include "Game/UI/SettingsPanel.h"

#include "Game/Util/CallRecord.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"

namespace Brelloq
{
void SettingsPanel::ApplyFrameRate(bool on)
{
    CallRecord::Add(on ? u"SettingsPanel.ApplyFrameRate true" : u"SettingsPanel.ApplyFrameRate false");
    OndrelEngine::Application::set_targetFrameRate(on ? 30 : 60);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SettingsPanel, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SettingsPanel");
    MR_FIELD(c, soundToggle, mr::Public);
    MR_FIELD(c, loopToggle, mr::Public);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, ApplyFrameRate, mr::Public);
}
