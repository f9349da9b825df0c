/*
 * Writes the stored size to whichever camera is the main one at the time of the call. Orthographic
 * size is half the view height, so the default 5 shows 10 units.
 */
#include "Game/Camera/CameraSizeHolder.h"

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"

namespace Brelloq
{
void CameraSizeHolder::Apply()
{
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    if (IsLive(camera))
        camera->set_orthographicSize(size);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::CameraSizeHolder, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "CameraSizeHolder");
    MR_FIELD(c, size, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Apply, mr::Public);
}
