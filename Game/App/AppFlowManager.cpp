#include "Game/App/AppFlowManager.h"

namespace Brelloq
{
bool AppFlowManager::IsInteractionEnabled()
{
    return LockedSingletonInstance()->interactionEnabled->get_Value();
}

void AppFlowManager::SetInteractionEnabled(bool enable)
{
    Statics& statics = S();
    if (!enable)
    {
        if (statics.disabledCount == 0)
            LockedSingletonInstance()->interactionEnabled->set_Value(false);
        ++statics.disabledCount;
        return;
    }
    if (statics.disabledCount-- == 1)
        LockedSingletonInstance()->interactionEnabled->set_Value(true);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::AppFlowManager, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "AppFlowManager");
    MR_FIELD(c, sceneReady, mr::Private);
    MR_FIELD(c, interactionEnabled, mr::Private);
    MR_FIELD(c, items, mr::Private);
    MR_STATIC_FIELD(c, disabledCount, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_SceneReady, mr::Public);
    MR_METHOD(c, remove_SceneReady, mr::Public);
    MR_PROPERTY_GET(c, Items);
    MR_STATIC_METHOD(c, IsInteractionEnabled, mr::Public);
    MR_STATIC_METHOD(c, SetInteractionEnabled, mr::Public);
}
