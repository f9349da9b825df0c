// The demo's canvas probe: sits on the overlay canvas and, after a few frames, tints the canvas
// renderers below it and reports what the native canvas made of the scene (the canvas's mode,
// the renderers' absolute depths and colours, where a screen point falls in the overlay's rectangle,
// the canvas group's alpha and raycast filter), then what the canvas's graphic raycaster finds at
// the centre, the clip rectangle of the window below it, and what the sprite and text graphics
// below it drew. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Marquee : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Marquee, OndrelEngine::MonoBehaviour)
public:
    int32_t reportAfter; // the update that reports; the tint goes on two updates before

    void ctor() { Base::ctor(); }
    void Update();
    void ReportPointerHits();
    void ReportGraphics();
    int32_t m_Updates;
};
} // namespace Brelloq::Demo
