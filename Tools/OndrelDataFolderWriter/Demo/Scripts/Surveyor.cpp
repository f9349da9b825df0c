/*
 * Logs what the path search, the piece lookup and the viewpoint list give for the current scene.
 * Start only subscribes; the work waits for the SceneReady event, because OnSceneReady searches
 * over links that do not exist before it. That handler ends by moving the camera and setting
 * m_ReportIn, the one field it shares with Update, which counts it down and then logs the
 * positions once.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Surveyor.h"

#include <cstdio>
#include <string>

#include "Game/App/AppFlowManager.h"
#include "Game/Camera/CameraViewpoint.h"
#include "Game/Pieces/ConnectablePiece.h"
#include "Game/Pieces/PiecePathFinder.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"

namespace Brelloq::Demo
{
namespace
{
void SurveyorLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

// %g drops trailing zeros, so a vector of 1.5, 2, 0 prints as 1.5 2 0.
std::string SurveyorVector(OndrelEngine::Vector3 v)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g", static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
    return text;
}

// Gives null when no object of that name is found, and otherwise whatever the component lookup
// returns.
mr::Ref<Brelloq::ConnectablePiece> PieceNamed(const char* name)
{
    mr::Ref<OndrelEngine::GameObject> found = OndrelEngine::GameObject::Find(mr::String::FromUtf8(name));
    return found ? found->GetComponent<Brelloq::ConnectablePiece>() : nullptr;
}

void ReportPath(mr::Ref<Brelloq::PiecePathFinder> finder, const char* from, const char* to)
{
    mr::Ref<Brelloq::PiecePathFinder::PieceList> path;
    std::string chain;
    // FindPath fills `path`, which is read only when it returns true. The else pairs with this if,
    // as a for takes none. A true result with an empty list would print an empty chain, not none.
    if (finder->FindPath(PieceNamed(from), PieceNamed(to), path))
        for (int32_t i = 0; i < path->get_Count(); ++i)
            chain += (i ? " " : "") + path->get_Item(i)->get_gameObject()->get_name().ToUtf8();
    else
        chain = "none";
    SurveyorLog(std::string("Surveyor: path ") + from + " -> " + to + (finder->includeStart ? " with its start" : "") + ": " + chain);
}
} // namespace

void Surveyor::Start()
{
    Brelloq::AppFlowManager::LockedSingletonInstance()->add_SceneReady(
        mr::New<System::Action<>>(mr::Bind<&Surveyor::OnSceneReady>(mr::Ref<Surveyor>(this))));
}

void Surveyor::OnSceneReady()
{
    mr::Ref<Brelloq::PiecePathFinder> finder = mr::New<Brelloq::PiecePathFinder>(nullptr);
    ReportPath(finder, "PieceA", "PieceD");
    ReportPath(finder, "PieceA", "PieceC");
    ReportPath(finder, "PieceA", "PieceF");
    // Over the links the proximity linker makes: F-G near each other, G-H overlapping on screen.
    ReportPath(finder, "PieceF", "PieceH");
    // Set after the four searches above, so they run with the finder's initial setting. The flag
    // stays on this finder, and a search added below would have it too.
    finder->includeStart = true;
    ReportPath(finder, "PieceD", "PieceB");
    // The pieces a collider of the piece layer carries, as picking finds them from a hit object.
    mr::Ref<OndrelEngine::GameObject> span = OndrelEngine::GameObject::Find(u"SpanB"_ms);
    mr::Ref<Brelloq::ConnectablePiece::PieceList> carried = span ? Brelloq::ConnectablePiece::FindPiecesFromObject(span->get_transform()) : nullptr;
    // The text starts as none only for a null or empty list, and in both cases the loop adds
    // nothing to it.
    std::string pieces = carried && carried->get_Count() > 0 ? "" : "none";
    for (int32_t i = 0; carried && i < carried->get_Count(); ++i)
        pieces += (i ? " " : "") + carried->get_Item(i)->get_gameObject()->get_name().ToUtf8();
    SurveyorLog("Surveyor: pieces from SpanB: " + pieces);
    mr::Array<mr::Ref<Brelloq::CameraViewpoint>> viewpoints = Brelloq::CameraViewpoint::FindAllSorted();
    std::string names;
    for (int32_t i = 0; i < viewpoints.get_Length(); ++i)
        names += (i ? " " : "") + viewpoints[i]->get_name().ToUtf8();
    SurveyorLog("Surveyor: viewpoints " + names);
    // Leaving here does not set m_ReportIn, so this call asks for no camera report.
    if (viewpoints.get_Length() == 0)
        return;
    viewpoints[0]->MoveCameraHere(true);
    // Starts the countdown in Update, which leaves the backdrop time to follow the camera before
    // both are read.
    m_ReportIn = 5;
}

void Surveyor::Update()
{
    // Zero means idle. From 5, four updates bring the counter to 1 and return; the fifth brings it
    // to 0 and goes on to the report. The test for zero comes first so that an idle counter is not
    // taken below it.
    if (m_ReportIn == 0 || --m_ReportIn > 0)
        return;
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    mr::Ref<OndrelEngine::GameObject> backdrop = OndrelEngine::GameObject::Find(u"ViewBackdrop"_ms);
    // The counter is already 0 here, so a missing camera or backdrop drops the report instead of
    // trying again on the next update.
    if (!camera || !backdrop)
        return;
    // A camera without a parent has no rig, and the line then says none.
    mr::Ref<OndrelEngine::Transform> rig = camera->get_transform()->get_parent();
    char size[32];
    std::snprintf(size, sizeof size, "%g", static_cast<double>(camera->get_orthographicSize()));
    SurveyorLog("Surveyor: camera at " + SurveyorVector(camera->get_transform()->get_position()) + ", size " + size + ", rig at " + (rig ? SurveyorVector(rig->get_position()) : std::string("none")) + ", backdrop at " + SurveyorVector(backdrop->get_transform()->get_position()));
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Surveyor, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Surveyor");
    MR_FIELD(c, m_ReportIn, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnSceneReady, mr::Private);
}
