/*
 * Checks for a finished single tap on each update and passes its screen position to the handlers
 * of Tapped.
 */
#include "Game/Input/TapEventSource.h"

#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"

namespace Brelloq
{
void TapEventSource::Update()
{
    if (!GameUtil::IsSingleTapEnded())
        return;
    // The check above comes first because touch 0 must exist to be read; a single tap has one
    // touch, so index 0 is it.
    const OndrelEngine::Vector2 position = OndrelEngine::Input::GetTouch(0).get_screenPosition();
    RaiseTapped(position.x, position.y);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::TapEventSource, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "TapEventSource");
    MR_FIELD(c, tapped, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_Tapped, mr::Public);
    MR_METHOD(c, remove_Tapped, mr::Public);
    MR_METHOD(c, RaiseTapped, mr::Public);
    MR_METHOD(c, Update, mr::Private);
}
