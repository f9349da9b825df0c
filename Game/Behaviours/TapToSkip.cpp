/*
 * Forwards clicks to another behaviour: Start checks the target once, then Update polls the mouse
 * every frame.
 */
#include "Game/Behaviours/TapToSkip.h"

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"

namespace Brelloq
{
void TapToSkip::Start()
{
    if (IsLive(target))
        return;
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"TapToSkip: no behaviour to skip; disabled"_ms), OndrelEngine::LogContextRef(this));
    // A disabled component gets no Update calls.
    set_enabled(false);
}

void TapToSkip::Update()
{
    // Tested again because the target can be destroyed after Start; clicks then do nothing.
    if (IsLive(target) && OndrelEngine::Input::GetMouseButtonDown(0))
        target->Skip();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TapToSkip, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TapToSkip");
    MR_FIELD(c, target, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
}
