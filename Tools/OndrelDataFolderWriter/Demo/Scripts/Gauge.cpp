/*
 * Waits for a chosen update, then writes one set of log lines about the label, the screen effect
 * and the level progress. Update runs the three parts in that order. A missing label or screen
 * effect is logged and the report goes on, while a missing progress view ends it. The components
 * are looked up at the moment of the report, so nothing has to be held between updates.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Gauge.h"

#include <cstdio>
#include <string>

#include "Game/Levels/SceneProgressView.h"
#include "Game/Scenes/LevelGroup.h"
#include "Game/UI/ScreenEffectPlacer.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"

namespace Brelloq::Demo
{
namespace GaugeDetail
{
// Names just the three colours compared here; a colour that equals none of them still gives a
// usable word for the log.
std::string ColourName(const OndrelEngine::Color& colour)
{
    if (colour == OndrelEngine::Color::get_green())
        return "green";
    if (colour == OndrelEngine::Color::get_yellow())
        return "yellow";
    if (colour == OndrelEngine::Color::get_red())
        return "red";
    return "another colour";
}

void Say(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

// The scene's screen effect: its scale and how far in front of the main camera it stands.
void ReportScreenEffect()
{
    mr::Ref<Brelloq::ScreenEffectPlacer> placer =
        mr::As<Brelloq::ScreenEffectPlacer>(mr::Ref<mr::Object>(OndrelEngine::Object::FindObjectOfType(mr::TypeOf<Brelloq::ScreenEffectPlacer>())));
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    // Both objects are needed for the distance, so one message covers either being absent and
    // nothing is read from them.
    if (!OndrelEngine::Object::op_Implicit(placer) || !OndrelEngine::Object::op_Implicit(camera))
    {
        Say("Gauge: the scene has no screen effect or no main camera");
        return;
    }
    mr::Ref<OndrelEngine::Transform> effect = placer->get_transform();
    mr::Ref<OndrelEngine::Transform> view = camera->get_transform();
    const OndrelEngine::Vector3 scale = effect->get_localScale();
    // The vector runs from the camera to the effect; swapping the operands would turn the distance
    // in front negative.
    const OndrelEngine::Vector3 offset = effect->get_position() - view->get_position();
    char text[160];
    // The dot product with the forward direction gives depth along the view axis, not the
    // straight-line distance. An offset of (3, 0, 4) with forward (0, 0, 1) gives 4.00, although
    // the offset is 5 long, and a negative result would mean behind the camera. A very long object
    // name is cut to fit the buffer, as snprintf never writes past its size.
    std::snprintf(text, sizeof text, "Gauge: the screen effect on %s is scaled %g x %g x %g and stands %.2f m in front of the main camera",
        placer->get_name().ToUtf8().c_str(), double(scale.x), double(scale.y), double(scale.z),
        double(OndrelEngine::Vector3::Dot(offset, view->get_forward())));
    Say(text);
}
} // namespace GaugeDetail

void Gauge::Update()
{
    // With reportAfter = 5, updates 1 to 4 return, 5 reports and later ones fail the equality test
    // again.
    if (++m_Updates != reportAfter)
        return;
    mr::Ref<OndrelEngine::UI::TextGraphic> label = GetComponent<OndrelEngine::UI::TextGraphic>();
    if (!OndrelEngine::Object::op_Implicit(label))
        GaugeDetail::Say("Gauge: " + get_name().ToUtf8() + " has no text");
    else
        GaugeDetail::Say("Gauge: at update " + std::to_string(m_Updates) + " the meter shows \"" + label->get_Text().ToUtf8() + "\" in " + GaugeDetail::ColourName(label->get_color()));
    GaugeDetail::ReportScreenEffect();

    mr::Ref<Brelloq::SceneProgressView> view =
        mr::As<Brelloq::SceneProgressView>(mr::Ref<mr::Object>(OndrelEngine::Object::FindObjectOfType(mr::TypeOf<Brelloq::SceneProgressView>())));
    if (!OndrelEngine::Object::op_Implicit(view))
    {
        GaugeDetail::Say("Gauge: the scene has no progress view");
        return;
    }
    mr::Ref<Brelloq::LevelGroup::GroupList> groups = Brelloq::LevelGroup::Groups();
    const int32_t frontier = Brelloq::LevelGroup::FrontierIndex();
    // A null group list is written as "no", which keeps it apart from an empty list, written as
    // "0". The stage is computed from the view's own thresholds and the same frontier value that
    // is printed, so the two numbers in the line agree.
    GaugeDetail::Say("Gauge: the progress view on " + view->get_name().ToUtf8() + " reads " + (groups ? std::to_string(groups->get_Count()) : std::string("no")) +
        " level groups from the catalogue, frontier " + std::to_string(frontier) + ", stage " +
        std::to_string(Brelloq::SceneProgressView::StageFor(view->thresholds, frontier)) + " of " +
        std::to_string(view->thresholds ? view->thresholds.get_Length() : 0) + " thresholds");
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Gauge, c)
{
    using Brelloq::Demo::Gauge;
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Gauge");
    MR_FIELD(c, reportAfter, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Update, mr::Private);
}
