// FittedLabel: a text label that keeps its font size fitted to its rectangle. Here its scale
// setting and its refresh, which refits the label's text (ObjectUtil::FitTextToRect). Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class FittedLabel : public OndrelEngine::MonoBehaviour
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
};
} // namespace Brelloq
