// AppHelpers: the application start-up's behaviour and the small operations the world-interaction
// code shares. Here the recognition of interaction targets, the component kind that drag handles
// move; no class of the game is one yet, so nothing is recognised. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class AppHelpers : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(AppHelpers, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    // The object when it is an interaction target, else null (null for null).
    static mr::Ref<mr::Object> AsTarget(mr::Ref<mr::Object> object) { return nullptr; }
};
} // namespace Brelloq
