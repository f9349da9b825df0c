// The piece scene's picker: a few frames after the scene is ready it asks the physics queries and
// the flow manager's pointer selection what lies under the camera, over the scene's box colliders:
// the ray's hit on the first span, the pieces picked straight on the second, those picked beside
// the third (the sweep's fallback), and the empty pick off the screen. Main thread.
#pragma once

#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Picker : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Picker, OndrelEngine::MonoBehaviour)
public:
    int32_t m_Frames;
    bool m_Done;

    void ctor() { Base::ctor(); }
    void Update();
    void Report();
};
} // namespace Brelloq::Demo
