/*
 * On start, finds the level group that lists the active scene and picks one of two displays. A
 * group with a non-zero index gets its picture loaded into the icon, while the group with index 0
 * activates the stage chosen by comparing the frontier with the thresholds. A scene that no group
 * lists changes nothing.
 */
#include "Game/Levels/SceneProgressView.h"

#include "Game/Scenes/LevelGroup.h"
#include "Game/Util/GameUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"
#include "Managed/OndrelEngine/CoreModule/Sprite.h"

namespace Brelloq
{
void SceneProgressView::ctor()
{
    Base::ctor();
    stages = mr::Array<mr::Ref<GameBehaviourBase>>::New(0);
    thresholds = mr::Array<int32_t>::New(0);
}

// Scans from the end, so the highest matching index wins. With thresholds {0, 3, 6}, a frontier of
// 4 fails 6, passes 3 and gives 1; an empty array gives -1.
int32_t SceneProgressView::StageFor(mr::Array<int32_t> thresholds, int32_t frontier)
{
    if (!thresholds)
        return -1;
    for (int32_t i = thresholds.get_Length() - 1; i >= 0; --i)
        if (frontier >= thresholds[i])
            return i;
    return -1;
}

void SceneProgressView::Start()
{
    mr::String scene = GameUtil::GetActiveSceneName();
    if (mr::String::Equals(scene, TextOf(kSkippedScene)))
        return;
    mr::Ref<LevelGroup::GroupList> groups = LevelGroup::Groups();
    mr::Ref<LevelGroup> found;
    // The test of found ends this outer loop, since the break below leaves only the inner one; the
    // first group listing the scene wins.
    for (int32_t g = 0; groups && g < groups->get_Count() && !found; ++g)
    {
        mr::Ref<LevelGroup> group = groups->get_Item(g);
        if (!group || !group->levels)
            continue;
        for (mr::Ref<SceneEntry> level : mr::Foreach(group->levels))
            if (level && mr::String::Equals(level->sceneName, scene))
            {
                found = group;
                break;
            }
    }
    if (!found)
        return;
    if (found->index != 0)
    {
        mr::Ref<OndrelEngine::Sprite> picture = OndrelEngine::Resources::Load<OndrelEngine::Sprite>(found->iconPath);
        if (!IsLive(picture))
        {
            OndrelEngine::Debug::LogError(mr::String::Format(u"SceneProgressView: no group picture at {0} for the scene {1}"_ms,
                found->iconPath ? found->iconPath : u""_ms, scene));
            return;
        }
        if (IsLive(icon))
            icon->set_sprite(picture);
        return;
    }
    // Only the stage branch depends on play mode; the picture branch has already returned.
    if (!OndrelEngine::Application::get_isPlaying())
        return;
    const int32_t stage = StageFor(thresholds, LevelGroup::FrontierIndex());
    // The index comes from thresholds but is used on stages, and the two arrays may differ in
    // length.
    if (stage < 0 || !stages || stage >= stages.get_Length())
        return;
    mr::Ref<GameBehaviourBase> shown = stages[stage];
    if (IsLive(shown))
        shown->Activate();
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::SceneProgressView, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "SceneProgressView");
    MR_FIELD(c, icon, mr::Public);
    MR_FIELD(c, stages, mr::Public);
    MR_FIELD(c, thresholds, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_STATIC_METHOD(c, StageFor, mr::Public);
}
