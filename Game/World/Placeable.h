// Placeable: marks an object that the stepped-value groups may carry when it lies on their plane
// or axis; the application flow collects them and answers the plane and axis queries over their
// world positions. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class Placeable : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Placeable, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
};
} // namespace Brelloq
