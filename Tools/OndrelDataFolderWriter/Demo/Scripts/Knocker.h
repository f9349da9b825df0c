// The demo's knocker: listens for series of five quick taps (releases of the primary pointer,
// which the shell's mouse emulation gives for touches) through the game's tap sequence detector,
// and answers each with the scene's message dialog, which it then closes with the dialog's only
// option as a player would. It also says which of the two lookouts the platform visibility left
// shown on this device. Main thread.
#pragma once

#include "Game/Input/TapSequenceDetector.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Knocker : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Knocker, OndrelEngine::MonoBehaviour)
public:
    static constexpr int32_t kTaps = 5;
    static constexpr float kMaxGap = 0.5f;

    // Set in the scene: an object shown only on mobile devices, and one only on desktops.
    mr::Ref<OndrelEngine::GameObject> mobileLookout;
    mr::Ref<OndrelEngine::GameObject> desktopLookout;
    int32_t m_Updates;
    int32_t m_Series;
    mr::Ref<Brelloq::TapSequenceDetector> m_Detector;

    void ctor() { Base::ctor(); }
    void Start();
    void Update();

private:
    void Answer();
};
} // namespace Brelloq::Demo
