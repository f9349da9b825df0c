// The flow test data folder's screen: a hotspot (a raycaster that finds its target object while
// the pointer lies in a rectangle of the screen, in pixels from the bottom left), a doorbell on a
// push button whose click shows its screen, and the doorway, the screen's listener, which reports
// each call the screen stack makes to it and closes its screen on the back key. Main thread.
#pragma once

#include "Game/UI/UiScreenManager.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/UI/Events/UiRaycaster.h"
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

namespace Brelloq::Demo
{
class Hotspot : public OndrelEngine::UI::UiRaycaster
{
    MR_CLASS(Hotspot, OndrelEngine::UI::UiRaycaster)
public:
    mr::Ref<OndrelEngine::GameObject> target;
    float xMin;
    float yMin;
    float xMax;
    float yMax;

    void ctor() { Base::ctor(); }
    void Raycast(mr::Ref<OndrelEngine::UI::PointerEventRecord> record, mr::Ref<OndrelEngine::UI::RaycastResultList> results) override;
    mr::Ref<OndrelEngine::Camera> get_raycastCamera() override { return nullptr; }
};

class Doorbell : public OndrelEngine::MonoBehaviour
{
    MR_CLASS(Doorbell, OndrelEngine::MonoBehaviour)
public:
    // The object of the screen the click shows.
    mr::Ref<OndrelEngine::GameObject> screen;

    void ctor() { Base::ctor(); }
    void Start();
    void Ring();
};

class Doorway : public OndrelEngine::MonoBehaviour, public Brelloq::IScreenListener
{
    MR_CLASS(Doorway, OndrelEngine::MonoBehaviour)
public:
    void ctor() { Base::ctor(); }
    void OnScreenInit() override;
    void OnScreenOpenChanged(bool visible) override;
    void OnScreenCoverChanged(bool visible) override;
    void OnScreenBack() override;
};
} // namespace Brelloq::Demo
