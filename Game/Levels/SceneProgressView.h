// SceneProgressView: the hub scenery of the level progression. In a level's scene it shows the
// picture of the level's group; in the hub it shows the stage the progression frontier has reached
// (the last threshold the frontier index passes). Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"

namespace Brelloq
{
class SceneProgressView : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(SceneProgressView, OndrelEngine::MonoBehaviour)
public:
    // A scene of this name shows nothing (the start scene before the flow has a level).
    static constexpr std::u16string_view kSkippedScene = u"Boot";

    mr::Ref<OndrelEngine::UI::SpriteGraphic> icon;
    mr::Array<mr::Ref<GameBehaviourBase>> stages;
    mr::Array<int32_t> thresholds;

    void ctor();
    void Start();
    // The stage the frontier reached: the last i with frontier >= thresholds[i], or -1.
    static int32_t StageFor(mr::Array<int32_t> thresholds, int32_t frontier);
};
} // namespace Brelloq
