// FittedLabel: a text label that keeps its font size fitted to its rectangle. Here its scale
// setting and its refresh, which refits the label's text (ObjectUtil::FitTextToRect); the scene
// set-up's second preparation pass refreshes every label once the screens are prepared. Main
// thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Util/GameUtil.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class FittedLabel : public OndrelEngine::MonoBehaviour, public IPreparable
{
    MR_CLASS(FittedLabel, OndrelEngine::MonoBehaviour)
public:
    // The fitted size is multiplied by it.
    float scale;

    void ctor()
    {
        scale = 1.0f;
        Base::ctor();
    }
    // Refits the text graphic on this object; nothing without one.
    virtual void Refresh();
    void Prepare() override { Refresh(); }
};
} // namespace Brelloq
