// ImageEffectBase: the base of the game's full-screen image effects on a camera. Here the least its
// first users need: the component type and its three support flags; the device checks and the
// effect materials come with the effects. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
class ImageEffectBase : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(ImageEffectBase, OndrelEngine::MonoBehaviour)
public:
    bool halfFloatTargetsSupported;
    bool computeSupported;
    bool effectSupported;

    void ctor()
    {
        halfFloatTargetsSupported = true;
        effectSupported = true;
        Base::ctor();
    }
};
} // namespace Brelloq
