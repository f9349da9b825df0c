// CameraSizeHolder: the orthographic size a camera viewpoint chose for the current screen, kept on
// the viewpoint's object for the camera code, which applies it to the main camera. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"

namespace Brelloq
{
class CameraSizeHolder : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(CameraSizeHolder, OndrelEngine::MonoBehaviour)
public:
    float size;

    void ctor()
    {
        size = 5.0f;
        Base::ctor();
    }
    // Writes the size to the main camera's orthographic size (nothing without a main camera).
    void Apply();
};
} // namespace Brelloq
