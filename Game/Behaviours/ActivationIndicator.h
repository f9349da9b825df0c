// ActivationIndicator: the scene's shared activity indicator, found or created on first use. It has
// no code of its own: behaviours switch its indicator behaviour (whose first own field receives the
// content to show) through their start and end effects. Here the fields those effects read and the
// materials list the drag handles read. Main thread.
#pragma once

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Singletons/Singleton.h"
#include "Managed/OndrelEngine/CoreModule/Material.h"
#include "Managed/OndrelEngine/CoreModule/Sprite.h"

namespace Brelloq
{
class ActivationIndicator : public Singleton<ActivationIndicator>
{
    MR_CLASS(ActivationIndicator, Singleton<ActivationIndicator>)
public:
    // The two looks of a choice button: [0] a plain choice, [1] the current one.
    mr::Array<mr::Ref<OndrelEngine::Sprite>> buttonSprites;
    mr::Ref<System::Collections::Generic::List<mr::Ref<OndrelEngine::Material>>> materials;
    mr::Ref<GameBehaviourBase> indicator;

    void ctor() { Base::ctor(); }
};
} // namespace Brelloq
