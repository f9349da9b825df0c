// The demo's typist: a script with OnGUI, run by the engine's GUI pass each frame. It reads the
// pass's event, asks the id of one named keyboard control in every repaint pass, and after its
// second repaint focuses that control by name and logs once what it saw: the key event it parsed
// from "#a", whether the id stayed the same and whether the control took the keyboard focus.
// Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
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

    void ctor()
    {
        m_Repaints = 0;
        m_FirstId = 0;
        m_IdKept = true;
        m_Reported = false;
        Base::ctor();
    }
    void OnGUI();
};
} // namespace Brelloq::Demo
