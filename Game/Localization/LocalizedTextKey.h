// LocalizedTextKey: remembers which text key the UI text on its object shows, so that a later
// localisation pass finds the key although the text now holds a translation. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class LocalizedTextKey : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(LocalizedTextKey, OndrelEngine::MonoBehaviour)
public:
    mr::String key;

    void ctor()
    {
        key = mr::String::Empty();
        Base::ctor();
    }
};
} // namespace Brelloq
