// The demo's typist: a script with OnGUI, run by the engine's GUI pass each frame. It reads the
// pass's event, asks the id of one named keyboard control in every repaint pass, and after its
// second repaint focuses that control by name and logs once what it saw: the key event it parsed
// from "#a", whether the id stayed the same and whether the control took the keyboard focus. In
// every pass until then it also lays out three captionless buttons of a skin of its own (the
// player ships no default skin), shows a slider and opens a group, and logs where the automatic
// layout placed the buttons and the slider's value. Main thread.
#pragma once

#include <string>

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Typist : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Typist, OndrelEngine::MonoBehaviour)
public:
    int32_t m_Repaints;
    int32_t m_FirstId;
    bool m_IdKept;
    bool m_Reported;
    mr::Ref<OndrelEngine::GUISkin> m_Skin; // made on the first pass
    float m_SliderValue;

    void ctor()
    {
        m_SliderValue = 5.0f;
        m_Repaints = 0;
        m_FirstId = 0;
        m_IdKept = true;
        m_Reported = false;
        Base::ctor();
    }
    void OnGUI();

private:
    void MakeSkin();
    // The three buttons, the slider and the group; the buttons' placed rectangles as text in a repaint.
    std::string ShowControls();
};
} // namespace Brelloq::Demo
