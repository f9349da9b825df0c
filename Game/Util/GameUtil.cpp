// GameUtil's object, screen, ray and callback helpers and the connectivity check (the text helpers
// are in GameUtilText.cpp).
#include "Game/Util/GameUtil.h"

#include "Game/Config/GameConfig.h"
#include "Game/Tasks/Task.h"
#include "Game/Util/PersistentObjects.h"
#include "Game/Util/WebRequestDownload.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Camera.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Input.h"
#include "Managed/OndrelEngine/CoreModule/Random.h"
#include "Platform/ManagedRuntime/Corlib/Collections/ArrayHelpers.h"

namespace Brelloq
{
namespace
{
// The platform value of the iPhone player, what callers compare with outside play mode.
constexpr int32_t kIPhonePlayer = 8;
// The trigger setting of a query that follows the physics settings.
constexpr OndrelEngine::QueryTriggerInteraction kUseGlobalTriggerSetting = OndrelEngine::QueryTriggerInteraction::UseGlobal;

// A null detail is replaced by an empty text, so callers can pass a path or URL without testing it
// first.
void LogErrorWithText(std::u16string_view text, mr::String detail)
{
    OndrelEngine::Debug::LogError(mr::String::Concat(mr::String::FromUtf16(text.data(), text.size()), detail ? detail : u""_ms));
}
} // namespace

// Orders hits by straight-line distance from position to the hit point, nearer first: points 2 and
// 5 units away give -1, and swapped they give 1. The caller must set position before sorting.
int32_t GameUtil::HitDistanceComparer::Compare(OndrelEngine::RaycastHit a, OndrelEngine::RaycastHit b)
{
    if (a.get_transform() == b.get_transform())
        return 0;
    const float da = OndrelEngine::Vector3::Distance(position, a.get_point());
    const float db = OndrelEngine::Vector3::Distance(position, b.get_point());
    if (da < db)
        return -1;
    // Equal distances on different transforms compare equal: answering 1 both ways would not be
    // an ordering.
    return da == db ? 0 : 1;
}

// The common end of a URL check. It frees the download, if there is one, and then passes the
// answer on. The simulated path and the failed opening come here with no download set.
void GameUtil::UrlCheckClosure::Report(bool reachable)
{
    mr::Ref<IDownload> finished = download;
    // The field is cleared before Dispose and Invoke, so a nested or second call finds no download
    // and does not dispose it twice.
    download = nullptr;
    if (finished)
        finished->Dispose();
    callback->Invoke(reachable);
}

void GameUtil::UrlCheckClosure::ReportSimulated()
{
    // About nine draws in ten count as reachable: 0.5 reports true, 0.05 reports false.
    Report(OndrelEngine::Random::Range(0.0f, 1.0f) > 0.1f);
}

// Destroy, used in play mode, takes effect later in the frame, so the target can still be used
// right after the call. DestroyImmediate, used outside play mode, removes it before returning.
void GameUtil::DestroySafe(mr::Ref<OndrelEngine::Object> target)
{
    if (OndrelEngine::Application::get_isPlaying())
        OndrelEngine::Object::Destroy(target);
    else
        OndrelEngine::Object::DestroyImmediate(target);
}

mr::Ref<OndrelEngine::Object> GameUtil::LoadAndInstantiate(mr::String path, bool keep)
{
    mr::Ref<OndrelEngine::Object> loaded = OndrelEngine::Resources::Load(path);
    // The engine's own liveness test is used here, so a missing resource ends in a log entry and a
    // null result, not in a failed Instantiate.
    if (!OndrelEngine::Object::op_Implicit(loaded))
    {
        LogErrorWithText(u"Nothing to instantiate at the resource path ", path);
        return nullptr;
    }
    mr::Ref<OndrelEngine::Object> copy = OndrelEngine::Object::Instantiate(loaded);
    if (keep)
    {
        // Keeping works on game objects only. For another kind of resource the error is logged,
        // but the copy is still returned to the caller.
        if (mr::Ref<OndrelEngine::GameObject> gameObject = mr::As<OndrelEngine::GameObject>(mr::Ref<mr::Object>(copy)))
            PersistentObjects::Keep(gameObject);
        else
            LogErrorWithText(u"Only a game object can be kept across scenes; not kept: ", path);
    }
    return copy;
}

mr::Ref<OndrelEngine::GameObject> GameUtil::LoadGameObject(mr::String path, bool keep)
{
    // The cast gives null both when nothing was loaded and when the copy is not a game object.
    return mr::As<OndrelEngine::GameObject>(mr::Ref<mr::Object>(LoadAndInstantiate(path, keep)));
}

bool GameUtil::CheckAssigned(mr::Ref<mr::Object> reference)
{
    // An engine object counts only while its native object exists.
    mr::Ref<OndrelEngine::Object> engineObject = mr::As<OndrelEngine::Object>(reference);
    // Three cases meet here. A live engine object gives true and a destroyed one false, although
    // its managed reference is not null. Any other object only has to be non-null. A null
    // reference fails the cast, falls to the plain test and gives false.
    const bool present = engineObject.ObjectStart() != nullptr ? OndrelEngine::Object::op_Implicit(engineObject) : reference.ObjectStart() != nullptr;
    if (!present)
        LogErrorWithText(u"A reference is not assigned in the scene ", GetActiveSceneName());
    return present;
}

mr::String GameUtil::GetActiveSceneName()
{
    return OndrelEngine::Application::GetActiveSceneName();
}

int32_t GameUtil::GetPlatform()
{
    return OndrelEngine::Application::get_isPlaying() ? OndrelEngine::Application::get_platform() : kIPhonePlayer;
}

OndrelEngine::Vector2 GameUtil::GetScreenSize()
{
    return OndrelEngine::Vector2(static_cast<float>(OndrelEngine::Screen::get_width()), static_cast<float>(OndrelEngine::Screen::get_height()));
}

ScreenPixels GameUtil::GetScreenSizePixels()
{
    return ScreenPixels{OndrelEngine::Screen::get_width(), OndrelEngine::Screen::get_height()};
}

// Height over width, not the usual width over height: a 1080 x 1920 portrait screen gives about
// 1.78, and a 1920 x 1080 landscape one about 0.56. The cast to float comes before the division,
// which would otherwise drop the fraction.
float GameUtil::GetScreenAspect()
{
    return static_cast<float>(OndrelEngine::Screen::get_height()) / static_cast<float>(OndrelEngine::Screen::get_width());
}

void GameUtil::SetResolution(OndrelEngine::Resolution resolution)
{
    // Changes the size only; the current full-screen state is passed through.
    SetResolution(resolution, OndrelEngine::Screen::get_fullScreen());
}

void GameUtil::SetResolution(OndrelEngine::Resolution resolution, bool fullScreen)
{
    OndrelEngine::Screen::SetResolution(resolution.get_width(), resolution.get_height(), fullScreen, 0);
}

OndrelEngine::Resolution GameUtil::GetLargestResolution()
{
    mr::Array<OndrelEngine::Resolution> resolutions = OndrelEngine::Screen::get_resolutions();
    // A platform that lists no resolutions yields a default Resolution, so callers should check
    // for a zero size before applying it.
    if (!resolutions || resolutions.get_Length() == 0)
        return OndrelEngine::Resolution{};
    // Takes the last entry without comparing sizes, and so relies on the engine listing
    // resolutions in ascending order.
    return resolutions[resolutions.get_Length() - 1];
}

bool GameUtil::IsSingleTapEnded()
{
    if (OndrelEngine::Input::get_touchCount() <= 0)
        return false;
    const OndrelEngine::Touch touch = OndrelEngine::Input::GetTouch(0);
    // Looks at the first touch only. A second quick tap raises the tap count to 2 and no longer
    // matches, and the Ended phase limits the answer to the frame in which the finger lifts.
    return touch.get_tapCounter() == 1 && touch.get_touchPhase() == OndrelEngine::TouchPhase::Ended;
}

OndrelEngine::Vector3 GameUtil::RandomVector3()
{
    // Separate locals fix the order of the draws as x, y, z. As constructor arguments their order
    // would be up to the compiler, and a seeded sequence could give different vectors. The result
    // lies in a cube and is not normalised, so its length can reach about 1.73.
    const float x = OndrelEngine::Random::Range(-1.0f, 1.0f);
    const float y = OndrelEngine::Random::Range(-1.0f, 1.0f);
    const float z = OndrelEngine::Random::Range(-1.0f, 1.0f);
    return OndrelEngine::Vector3(x, y, z);
}

OndrelEngine::Vector2 GameUtil::RandomVector2()
{
    // Drawn in a fixed order as in RandomVector3; the point lies in a square, with a length of up
    // to about 1.41.
    const float x = OndrelEngine::Random::Range(-1.0f, 1.0f);
    const float y = OndrelEngine::Random::Range(-1.0f, 1.0f);
    return OndrelEngine::Vector2(x, y);
}

mr::Array<OndrelEngine::RaycastHit> GameUtil::RaycastAllByCameraDistance(OndrelEngine::Ray ray, int32_t layerMask, float maxDistance)
{
    mr::Array<OndrelEngine::RaycastHit> hits = OndrelEngine::Physics::RaycastAll(ray, maxDistance, layerMask, kUseGlobalTriggerSetting);
    // An empty array stands for no hits, so RaycastFirst can loop over the result without a null
    // test.
    if (!hits)
        return mr::Array<OndrelEngine::RaycastHit>::New(0);
    // Without a main camera the hits are ordered from the ray's origin.
    mr::Ref<OndrelEngine::Camera> camera = OndrelEngine::Camera::get_main();
    const OndrelEngine::Vector3 from = OndrelEngine::Object::op_Implicit(camera) ? camera->get_transform()->get_position() : ray.m_Origin;
    Statics& s = S();
    if (!s.distanceComparer)
        s.distanceComparer = mr::New<HitDistanceComparer>(from);
    // The comparer is shared between calls, so the position must be refreshed each time; without
    // this, a reused comparer would sort from where the camera stood on the first call.
    s.distanceComparer->position = from;
    System::Array::Sort(hits, mr::Ref<System::Collections::Generic::IComparer<OndrelEngine::RaycastHit>>(s.distanceComparer));
    return hits;
}

// Walks the hits from nearest to farthest and stops at the first one the skip test does not
// reject. With hits at 2, 5 and 9 units and a test that rejects the first, the hit at 5 is
// returned and the one at 9 is never tested. A null test accepts the nearest hit.
bool GameUtil::RaycastFirst(mr::Ref<HitSkipTest> skip, OndrelEngine::Ray ray, OndrelEngine::RaycastHit& hit, int32_t layerMask, float maxDistance)
{
    mr::Array<OndrelEngine::RaycastHit> hits = RaycastAllByCameraDistance(ray, layerMask, maxDistance);
    for (int32_t i = 0; i < hits.get_Length(); ++i)
    {
        if (!skip || !skip->Invoke(hits[i]))
        {
            hit = hits[i];
            return true;
        }
    }
    // Overwrites whatever the caller passed in, so an old hit cannot be mistaken for a new one.
    hit = OndrelEngine::RaycastHit{};
    return false;
}

// Drives the sequence to its end within this one call. Yielded values are handed to the callback
// and not waited on, so a wait instruction causes no delay, and a sequence without an end would
// never return.
void GameUtil::RunToEnd(mr::Ref<System::Collections::IEnumerable> enumerable, mr::Ref<System::Action<mr::Ref<mr::Object>>> callback)
{
    mr::Ref<System::Collections::IEnumerator> enumerator = enumerable->GetEnumerator();
    while (enumerator->MoveNext())
    {
        // The loop runs even without a callback, because advancing the enumerator is what executes
        // the sequence's code.
        if (callback)
            callback->Invoke(enumerator->get_Current());
    }
}

// Fills an empty slot with one shared do-nothing action, so that its owner can invoke it without a
// null test. A callback already in the slot is kept.
void GameUtil::EnsureCallback(mr::Ref<System::Action<>>& slot)
{
    if (slot)
        return;
    Statics& s = S();
    if (!s.noOp)
        s.noOp = mr::New<System::Action<>>(mr::FromLambda([]() {}));
    slot = s.noOp;
}

// Answers through the callback by one of three routes: a simulated result when the config is
// absent or its switch is off, an immediate false when no download opens, or the outcome of a real
// download. Without a callback no request is made.
void GameUtil::CheckUrl(mr::String url, mr::Ref<System::Action<bool>> callback, bool persistent, float timeout)
{
    mr::Ref<UrlCheckClosure> closure = mr::New<UrlCheckClosure>(callback);
    if (!callback)
        return;
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    if (!config || !config->checkUrlsOnline)
    {
        Task::Create(mr::New<System::Action<>>(mr::Bind<&UrlCheckClosure::ReportSimulated>(closure)), false, 1.0f);
        return;
    }
    mr::Ref<DownloadOpener> opener = S().openDownload;
    // An opener held in the statics takes the place of the standard web request; its null result
    // is handled like any other failed opening.
    mr::Ref<IDownload> download = opener ? opener->Invoke(url) : WebRequestDownload::Open(url);
    if (!download)
    {
        // A failure, not a simulated answer: the switch asks for a real check.
        LogErrorWithText(u"No web download could be opened to check ", url);
        closure->Report(false);
        return;
    }
    // Stored before the task starts, because Report disposes the download it finds in the closure;
    // a task that finished at once would otherwise leave it open.
    closure->download = download;
    SetDownloadPriority(download, 0);
    // Both handlers are bound to the same closure, so success and failure share one callback and
    // one download.
    Task::Download(download, mr::New<System::Action<mr::Ref<IDownload>>>(mr::Bind<&UrlCheckClosure::OnDownloaded>(closure)),
        mr::New<System::Action<mr::String>>(mr::Bind<&UrlCheckClosure::OnFailed>(closure)), persistent, timeout);
}
} // namespace Brelloq

MR_DESCRIBE_INTERFACE(Brelloq::IPreparable, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "IPreparable");
    MR_METHOD(c, Prepare, mr::Public).Virtual();
}

MR_DESCRIBE_VALUE(Brelloq::ScreenPixels, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ScreenPixels");
    MR_FIELD(c, width, mr::Public);
    MR_FIELD(c, height, mr::Public);
}

MR_DESCRIBE(Brelloq::GameUtil::HitDistanceComparer, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "HitDistanceComparer");
    // Array::Sort receives the comparer through this interface, so the class has to declare it.
    c.Implements<System::Collections::Generic::IComparer<OndrelEngine::RaycastHit>>();
    MR_FIELD(c, position, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Compare, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::GameUtil::UrlCheckClosure, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "UrlCheckClosure");
    MR_FIELD(c, callback, mr::Public);
    MR_FIELD(c, download, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, ReportSimulated, mr::Public);
    MR_METHOD(c, OnDownloaded, mr::Public);
    MR_METHOD(c, OnFailed, mr::Public);
}

MR_DESCRIBE(Brelloq::GameUtil, c)
{
    using Brelloq::GameUtil;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "GameUtil").Nested<GameUtil::HitDistanceComparer>().Nested<GameUtil::UrlCheckClosure>();
    c.Class()->m_TypeAttributes |= mr::kTypeAbstract; // a static class
    MR_STATIC_FIELD(c, ordinalComparer, mr::Private);
    MR_STATIC_FIELD(c, noOp, mr::Private);
    MR_STATIC_FIELD(c, distanceComparer, mr::Private);
    MR_STATIC_FIELD(c, openDownload, mr::Private);
    MR_STATIC_METHOD(c, DestroySafe, mr::Public);
    MR_STATIC_METHOD(c, LoadAndInstantiate, mr::Public);
    MR_STATIC_METHOD(c, LoadGameObject, mr::Public);
    MR_STATIC_METHOD(c, CheckAssigned, mr::Public);
    MR_STATIC_METHOD(c, GetActiveSceneName, mr::Public);
    MR_STATIC_METHOD(c, GetPlatform, mr::Public);
    MR_STATIC_METHOD(c, GetScreenSize, mr::Public);
    MR_STATIC_METHOD(c, GetScreenSizePixels, mr::Public);
    MR_STATIC_METHOD(c, GetScreenAspect, mr::Public);
    // The name is overloaded, so each form is described with its signature; the plain macro could
    // not tell them apart.
    MR_STATIC_METHOD_SIG(c, SetResolution, mr::Public, void(OndrelEngine::Resolution));
    MR_STATIC_METHOD_SIG(c, SetResolution, mr::Public, void(OndrelEngine::Resolution, bool));
    MR_STATIC_METHOD(c, GetLargestResolution, mr::Public);
    MR_STATIC_METHOD(c, IsSingleTapEnded, mr::Public);
    // The text helpers belong to the same class and are described here too, although their code is
    // in another source file.
    MR_STATIC_METHOD(c, EmptyText, mr::Public);
    MR_STATIC_METHOD(c, GetEmptyText, mr::Public);
    MR_STATIC_METHOD(c, WrapText, mr::Public);
    MR_STATIC_METHOD(c, FindWrapLength, mr::Private);
    MR_STATIC_METHOD(c, Truncate, mr::Public);
    MR_STATIC_METHOD(c, StripVersionText, mr::Public);
    MR_STATIC_METHOD(c, TryParseVersion, mr::Public);
    MR_STATIC_METHOD(c, ApplyUrlSubstitutions, mr::Public);
    MR_STATIC_METHOD(c, CompareOrdinal, mr::Public);
    MR_STATIC_METHOD(c, ToBinaryText, mr::Public);
    MR_STATIC_METHOD(c, ToAsciiBytes, mr::Public);
    MR_STATIC_METHOD(c, BytesToText, mr::Public);
    MR_STATIC_METHOD(c, RandomVector3, mr::Public);
    MR_STATIC_METHOD(c, RandomVector2, mr::Public);
    MR_STATIC_METHOD(c, AbsMin, mr::Public);
    MR_STATIC_METHOD(c, IsInRange, mr::Public);
    MR_STATIC_METHOD(c, Identity, mr::Public);
    MR_STATIC_METHOD(c, RaycastAllByCameraDistance, mr::Public);
    MR_STATIC_METHOD(c, RaycastFirst, mr::Public);
    MR_STATIC_METHOD(c, RunToEnd, mr::Public);
    MR_STATIC_METHOD(c, EnsureCallback, mr::Public);
    MR_STATIC_METHOD(c, Toggle, mr::Public);
    MR_STATIC_METHOD(c, SetDownloadPriority, mr::Public);
    MR_STATIC_METHOD(c, CheckUrl, mr::Public);
    MR_STATIC_METHOD(c, SetDownloadOpener, mr::Public);
}
