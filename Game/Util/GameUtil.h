// GameUtil: the game's box of shared helpers: the generic component look-ups, the type-wide
// preparation call, loading, instantiating and destroying objects, text cutting and conversion,
// version texts, random vectors, the screen and its resolutions, touch and ray tests, a URL
// reachability check and a few small adapters. Its only state is the ordinal comparer, the shared
// do-nothing callback and the way web downloads are opened. Main thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Game/Tasks/IDownload.h"
#include "Game/Util/ListUtil.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/Values/ValueAccessor.h"
#include "Managed/OndrelEngine/CoreModule/Component.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector4.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"
#include "Managed/OndrelEngine/CoreModule/Screen.h"
#include "Managed/OndrelEngine/CoreModule/Transform.h"
#include "Managed/OndrelEngine/PhysicsModule/Physics.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Comparers.h"
#include "Platform/ManagedRuntime/Corlib/Version.h"
#include "Platform/ManagedRuntime/Enumerator.h"

namespace Brelloq
{
// What ForEachObjectOfType calls on each loaded object of a type: its one preparation step.
class IPreparable : public virtual mr::Interface
{
public:
    virtual void Prepare() = 0;
};

// The screen's size in whole pixels.
struct ScreenPixels
{
    int32_t width;
    int32_t height;
};

class GameUtil : public mr::Object
{
    MR_CLASS(GameUtil, mr::Object)
public:
    using HitSkipTest = System::Func<OndrelEngine::RaycastHit, bool>;
    using DownloadOpener = System::Func<mr::String, mr::Ref<IDownload>>;

    // Orders two ray hits by the distance of their points from a position (the main camera's when
    // the ray was cast). Hits on one transform, and hits at equal distances, compare equal.
    class HitDistanceComparer : public mr::Object, public System::Collections::Generic::IComparer<OndrelEngine::RaycastHit>
    {
        MR_CLASS(HitDistanceComparer, mr::Object)
    public:
        OndrelEngine::Vector3 position;
        void ctor(OndrelEngine::Vector3 from)
        {
            Base::ctor();
            position = from;
        }
        int32_t Compare(OndrelEngine::RaycastHit a, OndrelEngine::RaycastHit b) override;
    };

    // The result callback of one CheckUrl call.
    class UrlCheckClosure : public mr::Object
    {
        MR_CLASS(UrlCheckClosure, mr::Object)
    public:
        mr::Ref<System::Action<bool>> callback;
        // The real check's download, disposed when the check answers (also on a time-out, which
        // leaves it running otherwise).
        mr::Ref<IDownload> download;
        void ctor(mr::Ref<System::Action<bool>> result)
        {
            Base::ctor();
            callback = result;
        }
        void Report(bool reachable);
        void ReportSimulated();
        void OnDownloaded(mr::Ref<IDownload> finished) { Report(true); }
        void OnFailed(mr::String error) { Report(false); }
    };

    struct Statics
    {
        mr::Ref<System::StringComparer> ordinalComparer;
        mr::Ref<System::Action<>> noOp;
        // The one comparer every RaycastAllByCameraDistance sorts with, its position set per
        // call, so that a pick's sort allocates nothing (main thread only; a sort never calls back
        // into another).
        mr::Ref<HitDistanceComparer> distanceComparer;
        // Opens a started GET download of a URL for CheckUrl's real path instead of
        // WebRequestDownload::Open (tests script it); null: the web request download.
        mr::Ref<DownloadOpener> openDownload;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().ordinalComparer = System::StringComparer::get_Ordinal(); }

    template <class T>
    using ComponentList = System::Collections::Generic::List<mr::Ref<T>>;

    // ---- components and objects --------------------------------------------------------------

    // The object's T, added when missing (ObjectUtil's get-or-add), or null when the result is
    // not a T. A missing game object raises NullReferenceException.
    template <class T>
    static mr::Ref<T> GetOrAddComponent(mr::Ref<OndrelEngine::GameObject> gameObject)
    {
        return mr::As<T>(mr::Ref<mr::Object>(ObjectUtil::GetOrAddComponent(gameObject, mr::TypeOf<T>())));
    }

    // The T components of the root (when includeSelf) and then of each transform that
    // ObjectUtil::GetChildren(root, recursive, includeInactive) yields, in that order.
    template <class T>
    static mr::Ref<ComponentList<T>> GetComponentsInHierarchy(mr::Ref<OndrelEngine::Transform> root, bool recursive, bool includeInactive,
        bool includeSelf)
    {
        mr::Ref<ComponentList<T>> found = mr::New<ComponentList<T>>();
        if (includeSelf)
            found->AddRange(root->template GetComponents<T>());
        for (mr::Ref<OndrelEngine::Transform> child : mr::Foreach(ObjectUtil::GetChildren(root, recursive, includeInactive)))
            found->AddRange(child->template GetComponents<T>());
        return found;
    }
    // The first of GetComponentsInHierarchy, or null.
    template <class T>
    static mr::Ref<T> GetComponentInHierarchy(mr::Ref<OndrelEngine::Transform> root, bool recursive, bool includeInactive, bool includeSelf)
    {
        return ListUtil::FirstOrDefault(GetComponentsInHierarchy<T>(root, recursive, includeInactive, includeSelf));
    }
    // The T components of the component's direct children that are active in the hierarchy, in
    // child order. A missing component raises NullReferenceException.
    template <class T>
    static mr::Ref<ComponentList<T>> GetComponentsInActiveChildren(mr::Ref<OndrelEngine::Component> component)
    {
        mr::Ref<ComponentList<T>> found = mr::New<ComponentList<T>>();
        mr::Ref<OndrelEngine::Transform> transform = component->get_transform();
        const int32_t count = transform->get_childCount();
        for (int32_t i = 0; i < count; ++i)
        {
            mr::Ref<OndrelEngine::Transform> child = transform->GetChild(i);
            if (child->get_gameObject()->get_activeInHierarchy())
                found->AddRange(child->template GetComponents<T>());
        }
        return found;
    }

    // Prepare on every loaded T, in the order of the engine's object search.
    template <class T>
        requires std::is_base_of_v<IPreparable, T>
    static void ForEachObjectOfType()
    {
        ListUtil::ForEach(OndrelEngine::Object::FindObjectsOfType<T>(),
            mr::Ref<System::Action<mr::Ref<T>>>(mr::New<System::Action<mr::Ref<T>>>(mr::FromLambda([](mr::Ref<T> item) { item->Prepare(); }))));
    }

    // The engine's deferred destroy while the application plays, immediate destruction otherwise.
    static void DestroySafe(mr::Ref<OndrelEngine::Object> target);

    // The resource of type T at path (Resources.Load), or null.
    template <class T>
    static mr::Ref<T> LoadResource(mr::String path)
    {
        return OndrelEngine::Resources::Load<T>(path);
    }
    // A copy of the resource at path, or null (with an error) when nothing loads. With keep, a
    // game object copy survives scene loads (PersistentObjects::Keep); any other copy is logged and
    // still returned.
    static mr::Ref<OndrelEngine::Object> LoadAndInstantiate(mr::String path, bool keep);
    // LoadAndInstantiate's copy when it is a game object, else null.
    static mr::Ref<OndrelEngine::GameObject> LoadGameObject(mr::String path, bool keep);
    // True for a live reference; otherwise an error naming the active scene, and false.
    static bool CheckAssigned(mr::Ref<mr::Object> reference);

    // ---- scene, platform and screen -------------------------------------------------------------

    static mr::String GetActiveSceneName();
    // The engine's platform value while playing; 8 (the iPhone player) otherwise.
    static int32_t GetPlatform();
    static OndrelEngine::Vector2 GetScreenSize();
    static ScreenPixels GetScreenSizePixels();
    // Screen height over width (a portrait screen gives more than 1).
    static float GetScreenAspect();
    // The resolution's size at the current full-screen setting, or at fullScreen; refresh rate 0.
    static void SetResolution(OndrelEngine::Resolution resolution);
    static void SetResolution(OndrelEngine::Resolution resolution, bool fullScreen);
    // The last (largest) of the screen's resolutions; all zeros when it lists none.
    static OndrelEngine::Resolution GetLargestResolution();
    // Touch 0 ended this frame as a single tap.
    static bool IsSingleTapEnded();

    // ---- text --------------------------------------------------------------------------------

    static mr::String EmptyText() { return mr::String::Empty(); }
    static mr::String GetEmptyText() { return EmptyText(); }
    // Lines of at most width units, each ending in a line feed: a line breaks after the last word
    // that fits, or inside a word longer than the width (never between the halves of a surrogate
    // pair); white space at a break is dropped; empty lines stay. Width below 1: the text itself.
    static mr::String WrapText(mr::String text, int32_t width);
    // Where the piece of the line at pos ends: after the last non-white unit before the last
    // white-space run within width units, else width (a hard break).
    static int32_t FindWrapLength(mr::String text, int32_t pos, int32_t width);
    static mr::String Truncate(mr::String text, int32_t count);
    // The text without what stands before the first digit and without trailing white space, so
    // "v1.10.3" reads as "1.10.3"; an empty or missing text is returned unchanged.
    static mr::String StripVersionText(mr::String text);
    // Clears version; false for an empty or missing text, else the dotted version number
    // (major.minor[.build[.revision]]) of the stripped text in version. Never raises.
    static bool TryParseVersion(mr::String text, mr::Ref<System::Version>& version);
    // Spaces and plus signs made safe inside a URL.
    static mr::String ApplyUrlSubstitutions(mr::String text);
    // Ordinal; a missing text sorts before a present one, two missing ones are equal.
    static int32_t CompareOrdinal(mr::String a, mr::String b);
    // Base 2 without leading zeros; a negative value gives its 32 two's-complement digits.
    static mr::String ToBinaryText(int32_t value);
    // One byte per UTF-16 unit: its code below 128, else 63 ('?').
    static mr::Array<uint8_t> ToAsciiBytes(mr::String text);
    // UTF-8 (invalid bytes become U+FFFD); an empty or missing array logs and gives "".
    static mr::String BytesToText(mr::Array<uint8_t> bytes);

    // ---- numbers and vectors -------------------------------------------------------------------

    static OndrelEngine::Vector3 RandomVector3();
    static OndrelEngine::Vector2 RandomVector2();
    // a when |a| < |b|, else b.
    static float AbsMin(float a, float b) { return std::fabs(a) < std::fabs(b) ? a : b; }
    static bool IsInRange(float value, float min, float max) { return min <= value && value <= max; }
    static OndrelEngine::Vector4 Identity(OndrelEngine::Vector4 value) { return value; }

    // ---- rays ----------------------------------------------------------------------------------

    // Every hit along the ray (the global trigger setting), nearest to the main camera first.
    static mr::Array<OndrelEngine::RaycastHit> RaycastAllByCameraDistance(OndrelEngine::Ray ray, int32_t layerMask, float maxDistance);
    // The first of those hits that skip (when given) does not pass over; false with a cleared hit
    // when none is left.
    static bool RaycastFirst(mr::Ref<HitSkipTest> skip, OndrelEngine::Ray ray, OndrelEngine::RaycastHit& hit, int32_t layerMask, float maxDistance);

    // ---- control and callbacks -------------------------------------------------------------------

    // Steps the enumerable's enumerator to its end, handing each element to callback (when
    // given). The enumerator is not disposed.
    static void RunToEnd(mr::Ref<System::Collections::IEnumerable> enumerable, mr::Ref<System::Action<mr::Ref<mr::Object>>> callback);
    // Fills an empty slot with the shared do-nothing callback.
    static void EnsureCallback(mr::Ref<System::Action<>>& slot);
    // Writes back the negation of the accessor's value.
    static void Toggle(mr::Ref<ValueAccessor<bool>> accessor) { accessor->set_Value(!accessor->get_Value()); }
    static void SetDownloadPriority(mr::Ref<IDownload> download, int32_t priority) { download->SetPriority(priority); }

    // Reports to callback whether the address answers. With GameConfig.checkUrlsOnline a GET of
    // the address runs as a download task (persistent: on the runner that survives scene loads) at
    // priority 0, true when it completes within timeout seconds, false on an error, the time-out
    // or a cancel. Without the switch the check is simulated: one second later (a scene-runner
    // task) it reports true in about nine cases of ten. A missing callback does nothing.
    static void CheckUrl(mr::String url, mr::Ref<System::Action<bool>> callback, bool persistent, float timeout);
    // How CheckUrl opens a download: a scripted opener, or null for WebRequestDownload::Open.
    static void SetDownloadOpener(mr::Ref<DownloadOpener> opener) { S().openDownload = opener; }
};
} // namespace Brelloq
