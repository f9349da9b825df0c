/*
 * Hooks a scene object to the flow manager's scene-ready event; each time it fires, the object's
 * active state is set again from its group's unlock state.
 */
#include "Game/Levels/GroupUnlockIndicator.h"

#include "Game/App/AppFlowManager.h"
#include "Game/Scenes/LevelGroup.h"
#include "Game/Util/LiveObjects.h"

namespace Brelloq
{
void GroupUnlockIndicator::RegisterAppListener()
{
    if (!AppFlowManager::SingletonExists())
        return;
    mr::Ref<GroupUnlockIndicator> self(this);
    // The captured reference keeps the managed object reachable but not its engine side, hence the
    // liveness test before refreshing.
    AppFlowManager::LockedSingletonInstance()->add_SceneReady(mr::New<System::Action<>>(mr::FromLambda([self]() {
        if (IsLive(self))
            self->Refresh();
    })));
}

void GroupUnlockIndicator::Refresh()
{
    get_gameObject()->SetActive(LevelGroup::IsUnlocked(group));
    // The step is activated again on every refresh while this group remains the frontier.
    if (group == LevelGroup::FrontierIndex() && IsLive(frontierStep))
        frontierStep->Activate();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::GroupUnlockIndicator, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GroupUnlockIndicator");
    MR_FIELD(c, reference, mr::Public);
    MR_FIELD(c, group, mr::Public);
    MR_FIELD(c, frontierStep, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, RegisterAppListener, mr::Public);
    MR_METHOD(c, Refresh, mr::Public);
}
