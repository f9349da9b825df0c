/*
 * Runs one round of picking queries and logs each answer. Update counts frames and calls Report
 * once; Report first casts a physics ray, then turns span positions into screen points and hands
 * them to the flow manager's pointer selection. The link version has to be raised before the first
 * pick, since the picks depend on which points count as in sight.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Picker.h"

#include <cstdio>
#include <limits>
#include <string>

#include "Game/App/AppFlowManager.h"
#include "Game/Picking/PointerSelection.h"
#include "Game/World/LayerTable.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"

namespace Brelloq::Demo
{
namespace
{
void PickerLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

// Keeps a null list ("nothing") apart from an empty one ("nothing (empty)"); otherwise the names
// are joined by single spaces, with none before the first.
std::string PickedNames(mr::Ref<Brelloq::PointerSelection::PieceList> pieces)
{
    if (!pieces || pieces->get_Count() == 0)
        return pieces ? "nothing (empty)" : "nothing";
    std::string names;
    for (int32_t i = 0; i < pieces->get_Count(); ++i)
        names += (i ? " " : "") + pieces->get_Item(i)->get_gameObject()->get_name().ToUtf8();
    return names;
}

// The offset is added in world units before projection. The camera and an object of that name must
// exist in the scene.
OndrelEngine::Vector3 ScreenOf(mr::Ref<OndrelEngine::Camera> camera, const char* name, OndrelEngine::Vector3 offset)
{
    mr::Ref<OndrelEngine::GameObject> found = OndrelEngine::GameObject::Find(mr::String::FromUtf8(name));
    return camera->WorldToScreenPoint(found->get_transform()->get_position() + offset);
}
} // namespace

void Picker::Update()
{
    // Three frames after the flow manager's set-up at the end of the second.
    if (m_Done || ++m_Frames < 5)
        return;
    // Set before the report, so Report is entered once only and the frame counter stops at 5.
    m_Done = true;
    Report();
}

void Picker::Report()
{
    const float unbounded = std::numeric_limits<float>::infinity();
    const int32_t mask = Brelloq::LayerTable::get_pickMask();
    OndrelEngine::RaycastHit hit{};
    char text[160];
    // The ray starts at z -10 and runs along +z, so the distance is the hit face's z plus 10: a
    // face at z -0.5 gives 9.500.
    if (OndrelEngine::Physics::Raycast(OndrelEngine::Ray(OndrelEngine::Vector3(0, 0, -10), OndrelEngine::Vector3(0, 0, 1)), hit, unbounded, mask))
    {
        std::snprintf(text, sizeof text, "Picker: the ray hits %s at %.3f", hit.get_transform()->get_name().ToUtf8().c_str(), static_cast<double>(hit.get_distance()));
        PickerLog(text);
    }
    else
        PickerLog("Picker: the ray hits nothing");
    mr::Ref<Brelloq::AppFlowManager> flow = Brelloq::AppFlowManager::LockedSingletonInstance();
    // The surveyor moved the camera after the points last tested whether they are in sight: a new
    // link version has them test again.
    ++flow->linkVersion;
    mr::Ref<Brelloq::PointerSelection> selection = flow->proximityLinker;
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    // No offset: the point is the span's own position, where the direct ray should meet it.
    const OndrelEngine::Vector3 on = ScreenOf(camera, "SpanB", OndrelEngine::Vector3());
    PickerLog("Picker: on SpanB picked " + PickedNames(selection->Pick(nullptr, on.x, on.y)));
    // 0.3 above the third span's top: the direct ray misses, the sweep finds it nearest on screen.
    const OndrelEngine::Vector3 beside = ScreenOf(camera, "SpanC", OndrelEngine::Vector3(0, 0.8f, 0));
    PickerLog("Picker: beside SpanC picked " + PickedNames(selection->Pick(nullptr, beside.x, beside.y)));
    // Screen coordinates start at 0, so a negative pair lies outside the picture whatever its
    // size.
    PickerLog("Picker: off the screen picked " + PickedNames(selection->Pick(nullptr, -5.0f, -5.0f)));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Picker, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Picker");
    // Neither field is stored with the scene, so the count begins anew whenever the scene is
    // loaded.
    MR_FIELD(c, m_Frames, mr::Private).NonSerialized();
    MR_FIELD(c, m_Done, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
}
