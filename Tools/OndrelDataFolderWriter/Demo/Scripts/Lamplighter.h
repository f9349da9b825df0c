// The demo's deferred-lighting probe on a camera that draws the scene on the deferred shading path
// off screen, into a temporary render texture of `size` pixels it borrows at its start (nothing
// shown samples it): the G-buffer, the sun with its shadow map, the lantern's and the post's
// lights drawn over it. After `reportAfter` updates it reads the picture back, reports how many of
// its pixels came out lit and the colour at the centre, then switches the camera off (one picture
// is the proof). Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Lamplighter : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Lamplighter, OndrelEngine::MonoBehaviour)
public:
    int32_t size;
    int32_t reportAfter;

    void ctor() { Base::ctor(); }
    void Start();
    void Update();
    void OnDestroy();

    int32_t m_Updates;
    mr::Ref<OndrelEngine::RenderTexture> m_Target;
};
} // namespace Brelloq::Demo
