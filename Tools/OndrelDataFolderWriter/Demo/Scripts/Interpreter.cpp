/*
 * Logs the localised menu as its language changes, and offers a raycaster for buttons that exist
 * only at run time. Awake can redirect the text table's download, Start subscribes to the waiting
 * screen, and Update polls the language revision and the greeting's text. A difference from the
 * last pair seen triggers a report, which also reads the letter spacing and the buttons. The
 * raycaster works independently of this and looks its button up again on each call.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/Interpreter.h"

#include <cstdio>
#include <string>

#include "Game/Localization/LocalizationManager.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Sprite.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Managed/OndrelEngine/UI/Graphics/SpriteGraphic.h"

namespace Brelloq::Demo
{
namespace
{
void InterpreterLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

// A null string becomes "(none)", while an empty one stays empty, so the log can tell them apart.
std::string InterpreterUtf8(mr::String text)
{
    return text ? text.ToUtf8() : std::string("(none)");
}

bool InterpreterLive(mr::Ref<OndrelEngine::Object> object)
{
    return OndrelEngine::Object::op_Implicit(object);
}

// Each button's label in list order; the current language's (black) is marked, and the button
// sprite each shows is named.
std::string DescribeButtons(mr::Ref<OndrelEngine::Transform> list)
{
    // A missing list and a list without children both end as "none".
    if (!InterpreterLive(list))
        return "none";
    std::string described;
    for (int32_t i = 0; i < list->get_childCount(); ++i)
    {
        mr::Ref<OndrelEngine::Transform> button = list->GetChild(i);
        mr::Ref<OndrelEngine::UI::TextGraphic> text = button->get_gameObject()->GetComponentInChildren<OndrelEngine::UI::TextGraphic>(true);
        mr::Ref<OndrelEngine::UI::SpriteGraphic> image = button->get_gameObject()->GetComponentInChildren<OndrelEngine::UI::SpriteGraphic>(true);
        described += i == 0 ? "" : ", ";
        described += InterpreterLive(text) ? InterpreterUtf8(text->get_Text()) : std::string("(no label)");
        // The mark rests on the red component alone being exactly 0: black is marked, while white,
        // with red 1, is not.
        if (InterpreterLive(text) && text->get_color().r == 0.0f)
            described += " [current]";
        // The sprite name follows the label and its mark, giving for example "A [current] on x, B
        // on y".
        if (InterpreterLive(image) && InterpreterLive(image->get_sprite()))
            described += " on " + InterpreterUtf8(image->get_sprite()->get_name());
    }
    return described.empty() ? "none" : described;
}
} // namespace

void Interpreter::Awake()
{
    // An empty base leaves the download address as it was. This is done in Awake, which comes
    // before the component's Start and first Update.
    if (!mr::String::IsNullOrEmpty(serverBase))
    {
        const std::u16string_view path = Brelloq::LocalizationManager::kTablePath;
        // The two parts are joined with nothing between them, so a slash needed at the seam has to
        // be in one of them.
        Brelloq::LocalizationManager::set_DownloadUrl(mr::String::Concat(serverBase, mr::String::FromUtf16(path.data(), path.size())));
        InterpreterLog("Interpreter: the text table comes from " + InterpreterUtf8(serverBase));
    }
}

void Interpreter::Start()
{
    // The waiting screen is optional; without it, its changes are simply not logged.
    if (InterpreterLive(waiting))
        waiting->add_ShownChanged(mr::New<System::Action<bool>>(mr::Bind<&Interpreter::OnWaitingShown>(mr::Ref<Interpreter>(this))));
}

void Interpreter::Update()
{
    ++m_Updates;
    // Without a label there is no report at all, though the update count above still advances.
    if (!InterpreterLive(label))
        return;
    const int32_t revision = Brelloq::LocalizationManager::get_LanguageRevision()->get_Value();
    mr::String text = label->get_Text();
    // Either change is enough. If the revision goes from 4 to 5 with the same text, or the text
    // changes while the revision stays 4, a report follows. The constructor's -1 makes the first
    // check differ from a revision of 0 or more, even when the text is empty.
    if (revision == m_Revision && mr::String::Equals(text, m_Reported))
        return;
    // Both values are stored together, so one change gives one report and not one per update.
    m_Revision = revision;
    m_Reported = text;
    char spaced[32];
    // A missing spacing effect is printed as -1.
    std::snprintf(spaced, sizeof spaced, "%g", InterpreterLive(spacing) ? double(spacing->get_Spacing()) : -1.0);
    InterpreterLog("Interpreter: update " + std::to_string(m_Updates) + ": table " + InterpreterUtf8(Brelloq::LocalizationManager::GetTableVersion()) + ", language " +
        InterpreterUtf8(Brelloq::LocalizationManager::get_CurrentLanguage()) + ", right to left " + (Brelloq::LocalizationManager::get_IsRightToLeft() ? "yes" : "no") +
        ", letter spacing " + spaced);
    InterpreterLog("Interpreter: greeting \"" + InterpreterUtf8(text) + "\"");
    // Buttons are described only as part of this report; a change to them alone does not trigger
    // one.
    InterpreterLog("Interpreter: buttons " + DescribeButtons(buttons));
}

void Interpreter::OnWaitingShown(bool shown)
{
    InterpreterLog(std::string("Interpreter: waiting screen ") + (shown ? "shown" : "hidden") + " at update " + std::to_string(m_Updates));
}

void ButtonHotspot::Raycast(mr::Ref<OndrelEngine::UI::PointerEventRecord> record, mr::Ref<OndrelEngine::UI::RaycastResultList> results)
{
    // The child count is checked on each call because the list can still be empty or short:
    // position 2 needs at least three children. A negative position never hits.
    if (!InterpreterLive(list) || position < 0 || position >= list->get_childCount())
        return;
    mr::Ref<OndrelEngine::GameObject> target = list->GetChild(position)->get_gameObject();
    // A hidden button takes no hit, even with the pointer inside the rectangle.
    if (!target->get_activeInHierarchy())
        return;
    const OndrelEngine::Vector2 p = record->position;
    // The upper edges are excluded, so neighbouring rectangles that share an edge do not overlap.
    if (!(p.x >= xMin && p.x < xMax && p.y >= yMin && p.y < yMax))
        return;
    OndrelEngine::UI::RaycastResultRecord hit{};
    hit.hitObject = target;
    hit.raycaster = mr::Ref<OndrelEngine::UI::UiRaycaster>(this);
    hit.index = static_cast<float>(results->get_Count());
    hit.screenPosition = p;
    results->Add(hit);
}
} // namespace Brelloq::Demo

MR_DESCRIBE(Brelloq::Demo::Interpreter, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "Interpreter");
    MR_FIELD(c, label, mr::Public);
    MR_FIELD(c, spacing, mr::Public);
    MR_FIELD(c, waiting, mr::Public);
    MR_FIELD(c, buttons, mr::Public);
    MR_FIELD(c, serverBase, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_Revision, mr::Private);
    MR_FIELD(c, m_Reported, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, OnWaitingShown, mr::Private);
}

MR_DESCRIBE(Brelloq::Demo::ButtonHotspot, c)
{
    c.Name(Brelloq::Demo::kDemoAssembly, Brelloq::Demo::kDemoNamespace, "ButtonHotspot");
    MR_FIELD(c, list, mr::Public);
    MR_FIELD(c, position, mr::Public);
    MR_FIELD(c, xMin, mr::Public);
    MR_FIELD(c, yMin, mr::Public);
    MR_FIELD(c, xMax, mr::Public);
    MR_FIELD(c, yMax, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Raycast, mr::Public).Virtual();
    MR_METHOD(c, get_raycastCamera, mr::Public).Virtual();
}
