// The demo's material probe on a mesh-rendered object: at its start it reports the renderer's
// shared material as the engine built it (shader, passes, queue, colour, main texture); after
// `paintAfter` updates it paints the renderer's own copy of the material (the renderer's first
// material read makes it): a colour, a keyword and a property the shader lacks; it reports that
// the copy took them while the shared material kept its own. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Painter : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Painter, OndrelEngine::MonoBehaviour)
public:
    int32_t paintAfter; // the update that paints

    void ctor() { Base::ctor(); }
    void Start();
    void Update();
    int32_t m_Updates;
};
} // namespace Brelloq::Demo
