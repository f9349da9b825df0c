// LocalizeOnStart: localises the UI texts of its game object (and, by default, of its children,
// inactive ones too) when it starts, and again whenever the language changes
// (TextLocalizer::LocalizeEverything). Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class LocalizeOnStart : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(LocalizeOnStart, OndrelEngine::MonoBehaviour)
public:
    bool includeChildren;
    bool includeInactive;

    void ctor()
    {
        includeChildren = true;
        includeInactive = true;
        Base::ctor();
    }
    void Start() { Localize(); }
    void Localize();
};
} // namespace Brelloq
