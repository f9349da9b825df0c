// The language test data folder's menu probes: the interpreter reports the localised greeting
// (its text, the applied language, the text direction and the letter spacing its effect uses),
// the language buttons and the waiting screen each time one of them changes, and can point the
// text table's download at another server (the loopback one of the end-to-end run); the button
// hotspot is a raycaster that finds the button at one position of a list while the pointer lies
// in a rectangle of the screen (pixels from the bottom left), as the list is built at run time.
// Main thread.
#pragma once

#include "Game/Screens/WaitingScreen.h"
#include "Game/UI/LetterSpacingEffect.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/UI/Events/UiRaycaster.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Interpreter : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Interpreter, OndrelEngine::MonoBehaviour)
public:
    mr::Ref<OndrelEngine::UI::TextGraphic> label;
    mr::Ref<Brelloq::LetterSpacingEffect> spacing;
    mr::Ref<Brelloq::WaitingScreen> waiting;
    // The parent of the language buttons.
    mr::Ref<OndrelEngine::Transform> buttons;
    // Not empty: the text table is downloaded from this address instead of the game server's.
    mr::String serverBase;
    int32_t m_Updates;
    int32_t m_Revision;
    mr::String m_Reported;

    void ctor()
    {
        m_Revision = -1;
        Base::ctor();
    }
    void Awake();
    void Start();
    void Update();
    void OnWaitingShown(bool shown);
};

class ButtonHotspot : public OndrelEngine::UI::UiRaycaster
{
    MR_CLASS(ButtonHotspot, OndrelEngine::UI::UiRaycaster)
public:
    mr::Ref<OndrelEngine::Transform> list;
    int32_t position;
    float xMin;
    float yMin;
    float xMax;
    float yMax;

    void ctor() { Base::ctor(); }
    void Raycast(mr::Ref<OndrelEngine::UI::PointerEventRecord> record, mr::Ref<OndrelEngine::UI::RaycastResultList> results) override;
    mr::Ref<OndrelEngine::Camera> get_raycastCamera() override { return nullptr; }
};
} // namespace Brelloq::Demo
