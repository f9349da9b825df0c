// The demo's image-effect probe on a camera that draws off screen, into a temporary render
// texture of `size` pixels it borrows at its start: the camera carries the game's blur and its
// vignette-and-aberration effect, which its image-effect chain runs each frame. After
// `reportAfter` updates it reads the picture back and reports whether both effects still run and
// that the vignette left the corners darker than the centre, then switches the camera off (one
// picture is the proof; the later frames draw nothing more). Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Texture.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Darkroom : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Darkroom, OndrelEngine::MonoBehaviour)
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
