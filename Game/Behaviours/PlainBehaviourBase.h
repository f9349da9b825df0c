// PlainBehaviourBase: the plain script-component base of world-interaction behaviours (screens,
// the music player, small empty behaviours): a behaviour with no state but an optional routing
// callback that a step-event router sets. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Corlib/Delegates.h"

namespace Brelloq
{
class PlainBehaviourBase : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(PlainBehaviourBase, OndrelEngine::MonoBehaviour)
public:
    // (sender, code, context); null by default.
    mr::Ref<System::Action<mr::Ref<mr::Object>, int32_t, mr::Ref<OndrelEngine::Object>>> routeCallback;

    void ctor() { Base::ctor(); }
};
} // namespace Brelloq
