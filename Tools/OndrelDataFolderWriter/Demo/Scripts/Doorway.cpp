/*
 * Wires a pointer click to the screen stack and logs what the stack reports back. Raycast adds the
 * target to the results while the pointer lies in its rectangle. The push button's click event
 * calls Ring, which asks the screen manager to show the chosen screen. The listener callbacks then
 * write the stack's state to the log, and the back callback also closes the screen. The doorbell
 * must sit on the push button's object, because Start looks for the button there.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Doorway.h"

#include <string>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/UI/Controls/PushButton.h"

namespace Brelloq::Demo
{
namespace
{
void DoorLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

const char* Flag(bool value)
{
    return value ? "true" : "false";
}
} // namespace

void Hotspot::Raycast(mr::Ref<OndrelEngine::UI::PointerEventRecord> record, mr::Ref<OndrelEngine::UI::RaycastResultList> results)
{
    // An unset or inactive target adds no hit, so other raycasters' results stand alone.
    if (!OndrelEngine::Object::op_Implicit(target) || !target->get_activeInHierarchy())
        return;
    const OndrelEngine::Vector2 p = record->position;
    // The lower edges count and the upper ones do not. With xMin 100 and xMax 200, x = 100 hits
    // and x = 200 misses, so two rectangles sharing an edge never both claim a point. The negated
    // form also rejects a NaN coordinate.
    if (!(p.x >= xMin && p.x < xMax && p.y >= yMin && p.y < yMax))
        return;
    OndrelEngine::UI::RaycastResultRecord hit{};
    hit.hitObject = target;
    hit.raycaster = mr::Ref<OndrelEngine::UI::UiRaycaster>(this);
    // The count is read before Add, so the first hit gets 0 and a hit added after two others gets
    // 2.
    hit.index = static_cast<float>(results->get_Count());
    hit.screenPosition = p;
    results->Add(hit);
}

void Doorbell::Start()
{
    mr::Ref<OndrelEngine::UI::PushButton> button = GetComponent<OndrelEngine::UI::PushButton>();
    if (!OndrelEngine::Object::op_Implicit(button))
    {
        OndrelEngine::Debug::LogError(u"Doorbell: no push button on the object"_ms, mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    // Without this listener a click would never reach Ring. The delegate is bound to this
    // instance, whose own screen field Ring reads.
    button->get_onClick()->AddListener(mr::New<OndrelEngine::Events::ActionDelegate>(mr::Bind<&Doorbell::Ring>(mr::Ref<Doorbell>(this))));
}

void Doorbell::Ring()
{
    // The result stays null both when no screen is set and when its object has no manager
    // component. The log then says "none" and Show is not called.
    mr::Ref<Brelloq::UiScreenManager> shown =
        OndrelEngine::Object::op_Implicit(screen) ? screen->GetComponent<Brelloq::UiScreenManager>() : nullptr;
    DoorLog("Doorbell: rung, showing " + (OndrelEngine::Object::op_Implicit(shown) ? shown->get_gameObject()->get_name().ToUtf8() : std::string("none")));
    if (OndrelEngine::Object::op_Implicit(shown))
        Brelloq::UiScreenManager::Show(shown);
}

void Doorway::OnScreenInit()
{
    DoorLog("Doorway: " + get_gameObject()->get_name().ToUtf8() + " prepared");
}

void Doorway::OnScreenOpenChanged(bool visible)
{
    DoorLog("Doorway: " + get_gameObject()->get_name().ToUtf8() + " open " + Flag(visible) + ", " +
        std::to_string(Brelloq::UiScreenManager::get_Count()) + " on the stack");
}

void Doorway::OnScreenCoverChanged(bool visible)
{
    // The flag tells whether the screen is visible, so it is inverted for the log: visible = true
    // prints "covered false".
    DoorLog("Doorway: " + get_gameObject()->get_name().ToUtf8() + " covered " + Flag(!visible) + ", " +
        std::to_string(Brelloq::UiScreenManager::get_Count()) + " on the stack");
}

void Doorway::OnScreenBack()
{
    DoorLog("Doorway: " + get_gameObject()->get_name().ToUtf8() + " back");
    // Close receives the manager component found on this same object, so the listener has to share
    // an object with the screen it closes.
    Brelloq::UiScreenManager::Close(GetComponent<Brelloq::UiScreenManager>());
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Hotspot, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Hotspot");
    MR_FIELD(c, target, mr::Public);
    MR_FIELD(c, xMin, mr::Public);
    MR_FIELD(c, yMin, mr::Public);
    MR_FIELD(c, xMax, mr::Public);
    MR_FIELD(c, yMax, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Raycast, mr::Public).Virtual();
    MR_METHOD(c, get_raycastCamera, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::Demo::Doorbell, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Doorbell");
    MR_FIELD(c, screen, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Ring, mr::Private);
}

MR_DESCRIBE(Brelloq::Demo::Doorway, c)
{
    // The interface is named separately because the class macro in the header lists just the
    // MonoBehaviour base.
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Doorway").Implements<Brelloq::IScreenListener>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnScreenInit, mr::Public).Virtual();
    MR_METHOD(c, OnScreenOpenChanged, mr::Public).Virtual();
    MR_METHOD(c, OnScreenCoverChanged, mr::Public).Virtual();
    MR_METHOD(c, OnScreenBack, mr::Public).Virtual();
}
