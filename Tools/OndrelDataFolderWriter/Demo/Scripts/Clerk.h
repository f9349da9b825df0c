// The demo's clerk: an immediate-mode GUI desk drawn by the engine's GUI passes once the scene has
// run `openAfter` repaints (so the early frame pictures stay those of the scene alone). It draws a
// label, a bell button and two overlapping windows, "Ledger" and "Stamp", each with a button, in a
// skin of its own (text-only labels and buttons, tinted window panels, the built-in font), and a
// note: a text field edited through the on-screen keyboard. Each click it logs what was pressed, how often,
// which window is in front and which has the focus; each finished edit, what the note reads. Everything it draws with is made once, so a
// steady frame makes no garbage. Main thread.
#pragma once

#include "Managed/OndrelEngine/CoreModule/Math/Rect.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/IMGUIModule/GUI.h"
#include "Managed/OndrelEngine/IMGUIModule/GUIContent.h"
#include "Managed/OndrelEngine/IMGUIModule/GUISkin.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Clerk : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Clerk, OndrelEngine::MonoBehaviour)
public:
    static constexpr int32_t kLedgerId = 7101;
    static constexpr int32_t kStampId = 7102;

    int32_t openAfter; // repaints before the desk appears
    int32_t m_Repaints;
    int32_t m_Rings;
    int32_t m_LedgerPresses;
    int32_t m_StampPresses;
    int32_t m_Focused;    // the window that took the last mouse down; 0: none
    int32_t m_Front;      // the window drawn last (in front) in the latest repaint; 0: none yet
    bool m_WindowTookDown; // a window got the running mouse down
    OndrelEngine::Rect m_LedgerRect;
    OndrelEngine::Rect m_StampRect;
    mr::String m_Note; // the note field's text
    int32_t m_NoteEdits;
    mr::Ref<OndrelEngine::GUISkin> m_Skin;
    mr::Ref<OndrelEngine::GUIStyle> m_Plain;
    mr::Ref<OndrelEngine::GUIStyle> m_WindowStyle;
    mr::Ref<OndrelEngine::GUIContent> m_Caption, m_Bell, m_LedgerTitle, m_StampTitle, m_Sign, m_Press;
    mr::Ref<OndrelEngine::GUI::WindowFunction> m_LedgerFunction, m_StampFunction;

    void ctor()
    {
        openAfter = 0;
        m_Repaints = 0;
        m_Rings = 0;
        m_LedgerPresses = 0;
        m_StampPresses = 0;
        m_Focused = 0;
        m_Front = 0;
        m_WindowTookDown = false;
        m_NoteEdits = 0;
        Base::ctor();
    }
    void Start();
    void OnGUI();
    void DrawLedger(int32_t id);
    void DrawStamp(int32_t id);

private:
    void DrawWindow(int32_t id, mr::Ref<OndrelEngine::GUIContent> button, int32_t& presses);
    void Report(const char* what, int32_t count);
};
} // namespace Brelloq::Demo
