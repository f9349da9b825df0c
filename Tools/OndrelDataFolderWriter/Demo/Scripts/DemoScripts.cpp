/*
 * Gives the demo's behaviours their bodies, each leaving log lines that show how an engine or game
 * service behaved. Scripts that wait return a coroutine from Start; it holds a reference to its
 * object and so reads the fields as they stand at each resume. Keeper and Ledger carry state from
 * one run to the next, through the preferences and the save store, and Ledger also exchanges its
 * data with the cloud. The descriptions at the end give the runtime the names of the classes,
 * fields and methods.
 */
#include "Tools/OndrelDataFolderWriter/Demo/Scripts/DemoScripts.h"

#include <cstdio>
#include <string>

#include "Game/App/StringUtil.h"
#include "Game/Json/JsonValue.h"
#include "Game/Save/CloudSaveBridge.h"
#include "Game/Util/Md5Digest.h"
#include "Managed/OndrelEngine/CoreModule/AsyncOperation.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/JsonUtility.h"
#include "Managed/OndrelEngine/CoreModule/PlayerPrefs.h"
#include "Managed/OndrelEngine/CoreModule/SceneManagement/Scene.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Platform/ManagedRuntime/Enumerator.h"
#include "Platform/ManagedRuntime/ManagedException.h"

MR_ASSEMBLY(Brelloq::Demo::kDemoAssembly);

namespace Brelloq::Demo
{
namespace
{
void DemoLog(const std::string& text)
{
    OndrelEngine::Debug::Log(mr::String::FromUtf8(text.c_str()));
}

// Nine significant digits are enough to tell any two floats apart, so a logged value can be
// compared exactly: 0.5f prints as 0.5, but 0.1f as 0.100000001. The longest result, with sign and
// exponent, fits the buffer.
std::string DemoNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

std::string DemoTime()
{
    return DemoNumber(OndrelEngine::Time::get_time());
}

// Takes the reference by value because a coroutine keeps its parameters in its own frame: the
// Lantern stays referenced across the waits. The counters are read after each resume, so every
// line shows how many messages came in during the wait before it.
mr::Enumerator LanternWaits(mr::Ref<Lantern> self)
{
    DemoLog("Lantern: coroutine started at update " + std::to_string(self->m_Updates) + ", time " + DemoTime());
    co_yield mr::New<OndrelEngine::WaitForSeconds>(0.5f);
    DemoLog("Lantern: resumed after WaitForSeconds(0.5) at update " + std::to_string(self->m_Updates) + ", time " + DemoTime());
    co_yield mr::New<OndrelEngine::WaitForFixedUpdate>();
    DemoLog("Lantern: resumed after WaitForFixedUpdate at update " + std::to_string(self->m_Updates) + ", fixed update " +
        std::to_string(self->m_FixedUpdates));
    co_yield mr::New<OndrelEngine::WaitForEndOfFrame>();
    DemoLog("Lantern: resumed after WaitForEndOfFrame at update " + std::to_string(self->m_Updates) + ", late update " +
        std::to_string(self->m_LateUpdates));
}

mr::Enumerator LoaderSteps(mr::Ref<SceneLoader> self)
{
    // A count of zero or less skips the wait, and loading begins at once.
    for (int32_t i = 0; i < self->frames; ++i)
        co_yield nullptr;
    DemoLog("SceneLoader: loading " + self->sceneName.ToUtf8() + " additively after " + std::to_string(self->frames) + " frames");
    mr::Ref<OndrelEngine::AsyncOperation> operation =
        OndrelEngine::SceneManagement::SceneManager::LoadSceneAsync(self->sceneName, OndrelEngine::SceneManagement::LoadSceneMode::Additive);
    // Without an operation there is nothing to wait on or ask for progress, so the failure is
    // logged as an error and the coroutine ends.
    if (!operation)
    {
        OndrelEngine::Debug::LogError(mr::String::FromUtf8(("SceneLoader: the scene " + self->sceneName.ToUtf8() + " did not start loading").c_str()));
        co_return;
    }
    DemoLog("SceneLoader: progress " + DemoNumber(operation->get_progress()) + ", done " + (operation->get_isDone() ? "yes" : "no"));
    // Yielding the operation itself suspends the coroutine until the load completes, so the same
    // line logged before and after shows the progress at both ends.
    co_yield operation;
    DemoLog("SceneLoader: progress " + DemoNumber(operation->get_progress()) + ", done " + (operation->get_isDone() ? "yes" : "no"));
}

std::string DemoColor(const OndrelEngine::Color& c)
{
    return DemoNumber(c.r) + " " + DemoNumber(c.g) + " " + DemoNumber(c.b) + " " + DemoNumber(c.a);
}

// Samples one small texture twice: first as created and uploaded, then after the drawn frame has
// been copied into it. Both samples use the same point, so a change in the logged colour comes
// from the copy.
mr::Enumerator EaselSteps(mr::Ref<Easel> self)
{
    namespace OE = OndrelEngine;
    self->m_Canvas = mr::New<OE::Texture2D>(4, 4, OE::TextureFormat::RGBA32, false);
    mr::Ref<OE::Texture2D> canvas = self->m_Canvas;
    canvas->set_wrapMode(OE::TextureWrapMode::Clamp);
    canvas->Apply(false, false);
    const OE::Vector2 texel = canvas->get_texelSize();
    DemoLog("Easel: a " + std::to_string(canvas->get_width()) + "x" + std::to_string(canvas->get_height()) + " texture uploaded, texel size " +
        DemoNumber(texel.x) + " " + DemoNumber(texel.y) + ", clamped " + (canvas->get_wrapMode() == OE::TextureWrapMode::Clamp ? "yes" : "no") +
        ", centre " + DemoColor(canvas->GetPixelBilinear(0.5f, 0.5f)));
    // The screen holds a finished picture only at the end of the frame; reading earlier could
    // catch it half drawn.
    co_yield mr::New<OE::WaitForEndOfFrame>();
    // The rectangle is as large as the canvas, so the copy replaces all 16 texels. The sample at
    // 0.5, 0.5 then lies between the four middle ones and blends them.
    canvas->ReadPixels(OE::Rect(0.0f, 0.0f, 4.0f, 4.0f), 0, 0, false);
    canvas->Apply(false, false);
    DemoLog("Easel: the drawn frame's corner read back, centre " + DemoColor(canvas->GetPixelBilinear(0.5f, 0.5f)));
}
// Sends the camera off screen, waits for one drawn frame and reads back a block of 4 by 4 pixels
// from the middle. Without a camera it ends silently; without a texture it still logs a size of
// 0x0 before ending. The borrowed texture is kept in m_Target because OnDestroy has to return it.
mr::Enumerator PeriscopeSteps(mr::Ref<Periscope> self)
{
    namespace OE = OndrelEngine;
    mr::Ref<OE::Camera> camera = self->GetComponent<OE::Camera>();
    if (!camera)
        co_return;
    self->m_Target = OE::RenderTexture::GetTemporary(self->size, self->size, 16);
    mr::Ref<OE::RenderTexture> target = self->m_Target;
    camera->set_targetTexture(target);
    // Asks the camera for its target again instead of trusting the setter, so the log shows what
    // the camera really holds.
    const bool targeted = target && camera->get_targetTexture() == target;
    DemoLog("Periscope: camera " + self->get_name().ToUtf8() + " draws into a " + std::to_string(target ? target->get_width() : 0) + "x" +
        std::to_string(target ? target->get_height() : 0) + " temporary render texture, target set " + (targeted ? "yes" : "no"));
    if (!target)
        co_return;
    co_yield mr::New<OE::WaitForEndOfFrame>();
    mr::Ref<OE::Texture2D> view = mr::New<OE::Texture2D>(4, 4, OE::TextureFormat::RGBA32, false);
    // Places the block around the centre: a width of 64 gives 30, so it covers pixels 30 to 33.
    // The texture is square, so the one value serves both axes.
    const float corner = static_cast<float>(target->get_width() / 2 - 2);
    OE::RenderTexture::set_active(target);
    view->ReadPixels(OE::Rect(corner, corner, 4.0f, 4.0f), 0, 0, false);
    // The active target is reset as soon as the pixels are copied; Apply and the sampling work on
    // the copy alone.
    OE::RenderTexture::set_active(nullptr);
    view->Apply(false, false);
    DemoLog("Periscope: the sky read back at the texture's centre " + DemoColor(view->GetPixelBilinear(0.5f, 0.5f)));
}
} // namespace

// Reports the fields as they stand when the object wakes, before any Update has run. The
// references may be empty: a missing watched object prints as "none", a null label as an empty
// string, and the camera line is left out when there is no camera.
void Lantern::Awake()
{
    ++m_Awakes;
    DemoLog("Lantern: Awake");
    const std::string target = watched ? watched->get_name().ToUtf8() : std::string("none");
    DemoLog("Lantern: fields flickers " + std::to_string(flickers) + ", turnRate " + DemoNumber(turnRate) + ", label \"" +
        (label ? label.ToUtf8() : std::string()) + "\", sway " + DemoNumber(sway.x) + " " + DemoNumber(sway.y) + " " + DemoNumber(sway.z) +
        ", watched " + target);
    // The watched object's camera as its stored form left it.
    if (mr::Ref<OndrelEngine::Camera> camera = watched ? watched->GetComponent<OndrelEngine::Camera>() : nullptr)
        DemoLog("Lantern: watched camera field of view " + DemoNumber(camera->get_fieldOfView()) + ", near " +
            DemoNumber(camera->get_nearClipPlane()) + ", far " + DemoNumber(camera->get_farClipPlane()) + ", depth " +
            DemoNumber(camera->get_depth()) + ", clear flags " + std::to_string(camera->get_clearFlags()) + ", culling mask " +
            std::to_string(static_cast<uint32_t>(camera->get_cullingMask())));
    // Update builds each rotation from this one, so it has to be taken before the first turn.
    m_StartRotation = get_transform()->get_localRotation();
}

// Enabling can happen many times, so only the first is logged; the count still rises each time and
// appears in the summary from OnDestroy.
void Lantern::OnEnable()
{
    if (m_Enables++ == 0)
        DemoLog("Lantern: OnEnable");
}

// Returning the enumerator lets the engine run it as a coroutine, so the waits go on while Update
// and the other messages keep arriving.
mr::Ref<System::Collections::IEnumerator> Lantern::Start()
{
    ++m_Starts;
    DemoLog("Lantern: Start");
    return LanternWaits(mr::Ref<Lantern>(this));
}

// Adds up the angle and rebuilds the rotation from the starting one each time, so that rounding
// does not build up in the quaternion. At a turnRate of 90 and a frame of 0.02 seconds the angle
// grows by 1.8 degrees, reaching 90 after 50 updates. It is not wrapped at 360, so OnDestroy
// reports the whole turn made.
void Lantern::Update()
{
    if (m_Updates++ == 0)
        DemoLog("Lantern: Update");
    m_Turned += static_cast<double>(turnRate) * static_cast<double>(OndrelEngine::Time::get_deltaTime());
    const OndrelEngine::Vector3 up(0.0f, 1.0f, 0.0f);
    // The turn stands on the right of the product, so it is made about the object's own up axis as
    // the starting rotation left it, not about the parent's.
    get_transform()->set_localRotation(m_StartRotation * OndrelEngine::Quaternion::AngleAxis(static_cast<float>(m_Turned), up));
}

void Lantern::FixedUpdate()
{
    if (m_FixedUpdates++ == 0)
        DemoLog("Lantern: FixedUpdate");
}

void Lantern::LateUpdate()
{
    if (m_LateUpdates++ == 0)
        DemoLog("Lantern: LateUpdate");
}

void Lantern::OnDisable()
{
    ++m_Disables;
    DemoLog("Lantern: OnDisable");
}

void Lantern::OnDestroy()
{
    DemoLog("Lantern: OnDestroy; counts Awake " + std::to_string(m_Awakes) + ", OnEnable " + std::to_string(m_Enables) + ", Start " +
        std::to_string(m_Starts) + ", Update " + std::to_string(m_Updates) + ", FixedUpdate " + std::to_string(m_FixedUpdates) +
        ", LateUpdate " + std::to_string(m_LateUpdates) + ", OnDisable " + std::to_string(m_Disables) + "; turned " + DemoNumber(m_Turned) +
        " degrees");
}

mr::Ref<System::Collections::IEnumerator> SceneLoader::Start()
{
    return LoaderSteps(mr::Ref<SceneLoader>(this));
}

void Beacon::Start()
{
    DemoLog("Beacon: Start in the second scene at time " + DemoTime());
}

void Beacon::Update()
{
    if (m_Updates++ == 0)
        DemoLog("Beacon: Update");
}

// Checks two kinds of storage. The run counter falls back to 0 when the key is missing, so a first
// run reports 0 and stores 1, and the next reports 1. The save record goes to JSON and back and is
// compared field by field.
void Keeper::Start()
{
    const int32_t runs = OndrelEngine::PlayerPrefs::GetInt(prefsKey, 0);
    DemoLog("Keeper: the preferences say " + std::to_string(runs) + " earlier runs");
    OndrelEngine::PlayerPrefs::SetInt(prefsKey, runs + 1);
    // Written out at once, so the count does not depend on how the player ends.
    OndrelEngine::PlayerPrefs::Save();

    mr::Ref<SaveRecord> record = mr::New<SaveRecord>();
    // The level follows the run counter, 3 on the first run and 4 on the second, so the JSON
    // differs between runs.
    record->level = runs + 3;
    record->progress = 0.75f;
    record->player = mr::String::FromUtf8("Wren");
    const mr::String json = OndrelEngine::JsonUtility::ToJson(record);
    mr::Ref<SaveRecord> back = OndrelEngine::JsonUtility::FromJson<SaveRecord>(json);
    // The floats can be compared exactly because 0.75 has an exact binary form. The null checks
    // come first, since a failed read may give no record or no player name.
    const bool equal = back && back->level == record->level && back->progress == record->progress && back->player &&
        back->player.ToUtf8() == record->player.ToUtf8();
    DemoLog("Keeper: save record " + json.ToUtf8() + (equal ? " read back equal" : " read back different"));
}

// Logs whether this object is the singleton, prints and hashes a small JSON tree, then builds a
// task from three routines. The task only gets its steps here; the lines they log come later, as
// each one is reached.
void Courier::Start()
{
    mr::Ref<Courier> self(this);
    DemoLog(std::string("Courier: ") + (LockedSingletonInstance() == self ? "the scene's one courier" : "another courier"));
    mr::Ref<Brelloq::JsonValue> record = Brelloq::JsonValue::Create(Brelloq::JsonValueKind::Object);
    record->AddField(u"parcel"_ms, parcel);
    record->AddField(u"weight"_ms, 2.5f);
    // The one printed text is both logged and hashed, so the digest belongs to exactly the JSON on
    // the line.
    const mr::String text = record->Print(false);
    DemoLog("Courier: parcel " + text.ToUtf8() + " digest " + Brelloq::Md5Digest::ComputeHex(text).ToUtf8());

    // Makes the callback for one step. Only the pointer to the step's name is captured, so callers
    // must pass text that outlives the task, as the literals below do. The update count is read
    // when the callback runs, not when it is made.
    auto report = [self](const char* step) {
        return mr::New<System::Action<>>(mr::FromLambda([self, step]() { DemoLog(std::string("Courier: ") + step + " at update " + std::to_string(self->m_Updates)); }));
    };
    Brelloq::Task::Routines steps = Brelloq::Task::Routines::New(3);
    steps[0] = Brelloq::Task::DelayedCallRoutine(report("delay done"), delay);
    steps[1] = Brelloq::Task::AfterFramesRoutine(2, report("two frames later"));
    steps[2] = Brelloq::Task::EndOfFrameRoutine(report("end of frame"));
    m_Task = mr::New<Brelloq::Task>(Brelloq::Task::Sequence(false, steps), false, true);
    // The flag passed to the handler tells a task stopped from outside from one that ran to its
    // end.
    m_Task->add_Finished(mr::New<Brelloq::Task::FinishedHandler>(mr::FromLambda([self](bool manual) {
        DemoLog(std::string("Courier: task finished ") + (manual ? "by Stop" : "by itself") + " at update " + std::to_string(self->m_Updates));
    })));
}

namespace
{
// Needs both saved values, so it may be called only after Awake has made them. With 3 runs on this
// device and 2 on another it reports 5 in all, 3 on this device and 3 as the most on one.
std::string LedgerProgress(mr::Ref<Ledger> ledger)
{
    return "lanterns lit " + std::to_string(ledger->m_Lit->get_IntValue()) + " in all, " +
        std::to_string(static_cast<int32_t>(ledger->m_Lit->get_Own()->get_Value())) + " on this device, most runs on one device " +
        std::to_string(ledger->m_MostRuns->get_Value());
}

// What the game does with a change another device made: merges the incoming data set (replaces
// the local one when the account changed) and says which saved keys changed.
void LedgerCloudChange(Brelloq::CloudChangeReason reason, mr::String value)
{
    using Brelloq::CloudChangeReason;
    // Other reasons bring no data set to take in, so they are logged by number and the local save
    // stays untouched.
    if (reason != CloudChangeReason::ServerChange && reason != CloudChangeReason::InitialSync && reason != CloudChangeReason::AccountChange)
    {
        OndrelEngine::Debug::LogError(mr::String::FromUtf8(("Ledger: the cloud store reports change " + std::to_string(static_cast<int>(reason))).c_str()));
        return;
    }
    mr::String text;
    try
    {
        text = Brelloq::StringUtil::FromBase64(value);
    }
    catch (const mr::MirrakExceptionWrapper& e)
    {
        // Only a format error means unreadable cloud data and is passed over with a warning; any
        // other managed exception is thrown on. Either way the store has not been touched yet.
        if (!mr::As<System::FormatException>(mr::Ref<mr::Object>(e.Get())))
            throw;
        OndrelEngine::Debug::LogWarning(u"Ledger: the cloud's saved data is not base64; it is ignored"_ms);
        return;
    }
    // After an account change the local data belongs to someone else, so merging would mix two
    // players' progress.
    mr::Ref<Brelloq::SaveKeyList> keys = reason == CloudChangeReason::AccountChange ? Brelloq::SaveStore::ReplaceWithIncoming(text)
                                                                                    : Brelloq::SaveStore::MergeIncoming(text);
    std::string changed;
    for (int32_t i = 0; i < keys->get_Count(); ++i)
        changed += (i ? ", " : "") + keys->get_Item(i).ToUtf8();
    // Indexed by the reason's numeric value, so the order must follow the enum. The check at the
    // top keeps other reasons away from the table, including its blank entry.
    static constexpr const char* kReasons[] = {"a server change", "the initial sync", "", "an account change"};
    DemoLog(std::string("Ledger: ") + kReasons[static_cast<int>(reason)] + " from the cloud changed " + (changed.empty() ? "nothing" : changed));
}
} // namespace

// Counts this run, saves, and joins the cloud's change reports. The order matters: the lit counter
// is raised before the device's share is read for the most-runs value, so this run is included,
// and both values exist before a cloud change can be merged into them.
void Ledger::Awake()
{
    m_Lit = mr::New<Brelloq::SavedIntCounter>(u"demo.lanternsLit"_ms, 0, false);
    m_Lit->set_IntValue(m_Lit->get_IntValue() + 1);
    m_MostRuns = mr::New<Brelloq::SavedInt>(u"demo.mostRuns"_ms, Brelloq::MergeMode::KeepHighest, 0);
    m_MostRuns->set_Value(static_cast<int32_t>(m_Lit->get_Own()->get_Value())); // taken only when higher
    Brelloq::SaveStore::SaveAll();
    DemoLog("Ledger: run " + std::to_string(static_cast<int32_t>(m_Lit->get_Own()->get_Value())) + " on this device; " + LedgerProgress(this));
    // The callback object doubles as the mark that the handler is in place, so a second Ledger
    // does not add another and log each change twice. The handler captures nothing and so does not
    // depend on this Ledger living on.
    if (!OndrelEngine::GameObject::Find(Brelloq::CloudSaveBridge::CallbackObjectName()))
    {
        Brelloq::CloudSaveBridge::CreateCallbackObject();
        Brelloq::CloudSaveBridge::AddChangeHandler(mr::New<Brelloq::CloudChangeHandler>(
            mr::FromLambda([](Brelloq::CloudChangeReason reason, mr::String value) { LedgerCloudChange(reason, value); })));
    }
}

// Uploads once, at the update where the count equals uploadAfter. SaveAll runs first so that the
// text sent holds the current values; it travels as base64, which LedgerCloudChange decodes on the
// receiving side.
void Ledger::Update()
{
    if (++m_Updates != uploadAfter)
        return;
    Brelloq::SaveStore::SaveAll();
    const bool sent = Brelloq::CloudSaveBridge::SetString(Brelloq::SaveTexts::SaveKey(), Brelloq::StringUtil::ToBase64(Brelloq::SaveStore::ToJsonText()));
    // The mark is cleared only after a successful upload, so unsent data still counts as changed.
    if (sent)
        Brelloq::SaveStore::SetDirty(false);
    DemoLog(std::string("Ledger: ") + (sent ? "uploaded" : "not uploaded (no cloud store)") + " at update " + std::to_string(m_Updates) + "; " +
        LedgerProgress(this));
}

mr::Ref<System::Collections::IEnumerator> Easel::Start()
{
    return EaselSteps(mr::Ref<Easel>(this));
}

mr::Ref<System::Collections::IEnumerator> Periscope::Start()
{
    return PeriscopeSteps(mr::Ref<Periscope>(this));
}

// The camera is detached before the texture goes back to the pool, so it does not go on drawing
// into a texture it no longer owns.
void Periscope::OnDestroy()
{
    if (mr::Ref<OndrelEngine::Camera> camera = GetComponent<OndrelEngine::Camera>())
        camera->set_targetTexture(nullptr);
    OndrelEngine::RenderTexture::ReleaseTemporary(m_Target);
    m_Target = nullptr;
}

} // namespace Brelloq::Demo

using namespace Brelloq::Demo;

// The access given here is the managed one. In C++ the counters are public, because the coroutine
// functions outside the class read them directly. A field or message method added to the class
// needs its line here as well.
MR_DESCRIBE(Lantern, c)
{
    c.Name(kDemoAssembly, kDemoNamespace, "Lantern");
    MR_FIELD(c, flickers, mr::Public);
    MR_FIELD(c, turnRate, mr::Public);
    MR_FIELD(c, label, mr::Public);
    MR_FIELD(c, sway, mr::Public);
    MR_FIELD(c, watched, mr::Public);
    MR_FIELD(c, m_Awakes, mr::Private);
    MR_FIELD(c, m_Enables, mr::Private);
    MR_FIELD(c, m_Starts, mr::Private);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_FixedUpdates, mr::Private);
    MR_FIELD(c, m_LateUpdates, mr::Private);
    MR_FIELD(c, m_Disables, mr::Private);
    MR_FIELD(c, m_Turned, mr::Private);
    MR_FIELD(c, m_StartRotation, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, OnEnable, mr::Private);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
    MR_METHOD(c, FixedUpdate, mr::Private);
    MR_METHOD(c, LateUpdate, mr::Private);
    MR_METHOD(c, OnDisable, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
}

MR_DESCRIBE(SceneLoader, c)
{
    c.Name(kDemoAssembly, kDemoNamespace, "SceneLoader");
    MR_FIELD(c, frames, mr::Public);
    MR_FIELD(c, sceneName, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}

MR_DESCRIBE(Beacon, c)
{
    c.Name(kDemoAssembly, kDemoNamespace, "Beacon");
    MR_FIELD(c, m_Updates, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
}

// A plain object, not a behaviour: it is marked serializable and its fields are public so that the
// JSON round trip in Keeper::Start covers all three.
MR_DESCRIBE(SaveRecord, c)
{
    c.Name(kDemoAssembly, kDemoNamespace, "SaveRecord").Serializable();
    MR_FIELD(c, level, mr::Public);
    MR_FIELD(c, progress, mr::Public);
    MR_FIELD(c, player, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Keeper, c)
{
    c.Name(kDemoAssembly, kDemoNamespace, "Keeper");
    MR_FIELD(c, prefsKey, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}

// Only the parcel and the delay are public, as the settings of the scene; the count and the task
// arise while running.
MR_DESCRIBE(Courier, c)
{
    c.Name(kDemoAssembly, kDemoNamespace, "Courier");
    MR_FIELD(c, parcel, mr::Public);
    MR_FIELD(c, delay, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_Task, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Update, mr::Private);
}

MR_DESCRIBE(Ledger, c)
{
    c.Name(kDemoAssembly, kDemoNamespace, "Ledger");
    MR_FIELD(c, uploadAfter, mr::Public);
    MR_FIELD(c, m_Updates, mr::Private);
    MR_FIELD(c, m_Lit, mr::Private);
    MR_FIELD(c, m_MostRuns, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Awake, mr::Private);
    MR_METHOD(c, Update, mr::Private);
}

// Has no public field, so there is nothing to set: the size of the canvas is fixed in EaselSteps.
MR_DESCRIBE(Easel, c)
{
    c.Name(kDemoAssembly, kDemoNamespace, "Easel");
    MR_FIELD(c, m_Canvas, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
}

// OnDestroy has to be listed along with Start, since it is what returns the borrowed texture.
MR_DESCRIBE(Periscope, c)
{
    c.Name(kDemoAssembly, kDemoNamespace, "Periscope");
    MR_FIELD(c, size, mr::Public);
    MR_FIELD(c, m_Target, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, OnDestroy, mr::Private);
}
