// PlaceholderMarker: an empty behaviour that marks an object as a stand-in in the analytics
// prefabs; it has no fields and does nothing. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class PlaceholderMarker : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(PlaceholderMarker, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
};
} // namespace Brelloq
