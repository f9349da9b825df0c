// The demo's look probe: at its start it loads the environment preset `presetPath` from the
// resources and applies it to the scene (its background graphic, the environment model's shared
// material, and, with the preset's ambient switch off, the scene's ambient lighting captured into
// the preset), then reports what the scene objects and the preset hold. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Stylist : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Stylist, OndrelEngine::MonoBehaviour)
public:
    mr::String presetPath;

    void ctor() { Base::ctor(); }
    void Start();
};
} // namespace Brelloq::Demo
