/*
 * Sets up the chapter map each time the flow manager reports a ready scene. Refresh settles the
 * selected chapter, sets the chapter items at once and queues the rest: decorations and locks, the
 * companion, the reveal of a new chapter, and the walker's placement. With the constructor's
 * delays these fall at 0.5, 1, 3 and 2 seconds after Refresh. The queued steps work with the
 * selection and reveal flag captured when Refresh ran, and test that their target is still live,
 * since the scene may be gone by then.
 */
#include "Game/UI/ChapterSelectScreen.h"

#include <string>

#include "Game/App/AppFlowManager.h"
#include "Game/Pieces/ConnectablePiece.h"
#include "Game/Prefs/PrefsUtil.h"
#include "Game/Scenes/LevelGroup.h"
#include "Game/Scenes/SceneEntry.h"
#include "Game/Tasks/Task.h"
#include "Game/Util/ListUtil.h"
#include "Game/Util/LiveObjects.h"
#include "Game/Util/ObjectUtil.h"
#include "Game/Walkers/WaypointWalker.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
namespace
{
void After(float seconds, mr::Ref<System::Action<>> action)
{
    Task::Create(action, false, seconds);
}

mr::String Number(int32_t value)
{
    const std::string text = std::to_string(value);
    return mr::String::FromUtf8(text.c_str());
}
} // namespace

void ChapterSelectScreen::ctor()
{
    chapterItems = mr::New<ItemList>();
    walkerDelay = 2.0f;
    revealExtraDelay = 1.0f;
    decorationsDelay = 0.5f;
    decorations = mr::New<System::Collections::Generic::List<mr::Ref<ChapterDecoration>>>();
    chapterLocks = mr::New<System::Collections::Generic::List<mr::Ref<ChapterLock>>>();
    decorationOffDelay = FloatRange(0.0f, 1.0f);
    lockDelay = FloatRange(3.0f, 4.0f);
    companionDelay = 1.0f;
    moveWalker = true;
    Base::ctor();
}

// Creates the accessor on first use, so static callers can read the selection before any screen
// has started. Start builds it again with the same key and the same default, chapter 1.
mr::Ref<ValueAccessor<int32_t>> ChapterSelectScreen::SelectedChapter()
{
    Statics& s = S();
    if (!s.selectedChapter)
        s.selectedChapter = PrefsUtil::CreateIntPreference(TextOf(kSelectedKey), 1, true);
    return s.selectedChapter;
}

void ChapterSelectScreen::Start()
{
    S().selectedChapter = PrefsUtil::CreateIntPreference(TextOf(kSelectedKey), 1, true);
    companion = GetComponent<ChapterCompanion>();
    // Without a flow manager there is no subscription, and the map stays as authored until
    // something else calls Refresh.
    if (mr::Ref<AppFlowManager> flow = AppFlowManager::LockedSingletonInstance())
        flow->add_SceneReady(mr::New<System::Action<>>(mr::Bind<&ChapterSelectScreen::Refresh>(mr::Ref<ChapterSelectScreen>(this))));
}

void ChapterSelectScreen::Refresh()
{
    mr::Ref<ValueAccessor<int32_t>> selected = SelectedChapter();
    mr::Ref<SceneEntry> lastPlayed = SceneEntry::FindLastPlayed();
    // The last played scene overrides the stored selection, except when it is the first entry or
    // belongs to no chapter; then the stored value is kept.
    if (lastPlayed && lastPlayed != SceneEntry::GetFirstEntry() && lastPlayed->chapter)
        selected->set_Value(lastPlayed->chapter->index);
    const int32_t s = selected->get_Value();
    mr::Ref<LevelGroup::GroupList> groups = LevelGroup::Groups();
    const int32_t last = groups ? ListUtil::LastIndex(groups) : 0;
    mr::Ref<ChapterSelectScreen> self(this);

    // Locks are handled inside this step, so their own random delay starts when it runs. With the
    // default values a lock object changes 3.5 to 4.5 seconds after Refresh: 0.5 here plus 3 to 4
    // in HandleLock.
    After(decorationsDelay, mr::New<System::Action<>>(mr::FromLambda([self, s]() {
        if (!IsLive(self))
            return;
        for (int32_t i = 0; i < self->decorations->get_Count(); ++i)
        {
            mr::Ref<ChapterDecoration> decoration = self->decorations->get_Item(i);
            if (!decoration || !IsLive(decoration->behaviour))
                continue;
            mr::Ref<GameBehaviourBase> behaviour = decoration->behaviour;
            // Each decoration draws its own delay, so they go off one by one rather than together.
            // The behaviour is captured by itself because the loop's entry is not needed later.
            After(self->decorationOffDelay.RandomValue(), mr::New<System::Action<>>(mr::FromLambda([behaviour]() {
                if (IsLive(behaviour))
                    behaviour->set_State(false);
            })));
        }
        for (int32_t i = 0; i < self->chapterLocks->get_Count(); ++i)
            if (mr::Ref<ChapterLock> lock = self->chapterLocks->get_Item(i))
                self->HandleLock(lock, s);
    })));

    if (IsLive(companion))
    {
        // The flag is set now and the trigger comes later, so the companion already knows the
        // answer when it reacts.
        companion->lastChapterSelected = s == last;
        mr::Ref<ChapterCompanion> told = companion;
        After(companionDelay, mr::New<System::Action<>>(mr::FromLambda([told]() {
            if (IsLive(told))
                told->Trigger(nullptr);
        })));
    }

    const int32_t n = LevelGroup::get_LastUnlocked();
    // A reveal is pending only for a chapter from 1 to the last index. Zero means nothing new, and
    // with no group list last is 0, so no value of n qualifies.
    const bool pendingReveal = n >= 1 && n <= last;
    // Starts at 1 because index 0 stands for the menu.
    for (int32_t i = 1; i < chapterItems->get_Count(); ++i)
    {
        mr::Ref<GameBehaviourBase> item = chapterItems->get_Item(i);
        if (!IsLive(item))
            continue; // a hole in the scene data
        if (i == n)
        {
            // Clearing the marker makes the reveal happen once: the next Refresh reads 0 and
            // treats this chapter like the others. n was read before the loop, so the clearing
            // does not disturb this pass.
            LevelGroup::StaticsStorage().lastUnlocked = 0;
            After(walkerDelay + revealExtraDelay, mr::New<System::Action<>>(mr::FromLambda([item]() {
                if (IsLive(item))
                    item->set_State(true);
            })));
            continue;
        }
        // While a reveal is pending only the selected chapter is switched on here. For example,
        // with last 5, selected 2 and n 3, item 2 goes on, items 1, 4 and 5 go off, and item 3
        // follows after 3 seconds by default. Without a pending reveal every unlocked chapter is
        // on.
        item->set_State(i == s || (LevelGroup::IsUnlocked(i) && !pendingReveal));
        item->Complete();
    }

    if (!moveWalker)
        return;
    // Forgets the walker of an earlier refresh, so that PlaceGuide cannot use a stale one. The
    // search then stops at the first live walker whose mode is 0.
    walker = nullptr;
    if (mr::Ref<AppFlowManager> flow = AppFlowManager::LockedSingletonInstance())
    {
        mr::Array<mr::Ref<WaypointWalker>> items = flow->get_Items();
        for (int32_t i = 0; items && i < items.get_Length() && !walker; ++i)
            if (mr::Ref<WaypointWalker> candidate = items.Data()[i]; IsLive(candidate) && candidate->get_Mode() == 0)
                walker = candidate;
    }
    // Runs revealExtraDelay before the new chapter's item is switched on, so the guide is in place
    // when the reveal begins.
    After(walkerDelay, mr::New<System::Action<>>(mr::FromLambda([self, s, pendingReveal]() {
        if (IsLive(self))
            self->PlaceGuide(s, pendingReveal);
    })));
}

// Sets two objects: the lock's behaviour at once, from the selected chapter, and the lock object
// on its parent later, from the unlock state. A missing parent object is logged and ends only the
// second part.
void ChapterSelectScreen::HandleLock(mr::Ref<ChapterLock> lock, int32_t selected)
{
    mr::Ref<GameBehaviourBase> behaviour = lock->behaviour;
    if (!IsLive(behaviour))
        return;
    behaviour->set_State(lock->chapters && lock->chapters->Contains(selected));
    behaviour->Complete();
    mr::Ref<OndrelEngine::Transform> parent = behaviour->get_transform()->get_parent();
    mr::Ref<GameBehaviourBase> lockObject = IsLive(parent) ? parent->GetComponent<GameBehaviourBase>() : nullptr;
    if (!IsLive(lockObject))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(u"ChapterSelectScreen: a chapter lock has no lock object on its parent"_ms),
            mr::Ref<OndrelEngine::Object>(behaviour));
        return;
    }
    // A lock with chapterIndex 3 asks about chapter 4. The question is put when the delay ends,
    // not now, so an unlock in the meantime counts.
    const int32_t next = lock->chapterIndex + 1;
    After(lockDelay.RandomValue(), mr::New<System::Action<>>(mr::FromLambda([lockObject, next]() {
        if (IsLive(lockObject))
            lockObject->set_State(!LevelGroup::IsUnlocked(next));
    })));
}

// The selection comes from a stored preference and may not match this scene's items, so its range
// and the item are checked before use. The marker is set before the walker is tested, which means
// it is updated even when no walker was found.
void ChapterSelectScreen::PlaceGuide(int32_t selected, bool pendingReveal)
{
    if (selected < 0 || selected >= chapterItems->get_Count() || !IsLive(chapterItems->get_Item(selected)))
    {
        OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::Concat(u"ChapterSelectScreen: no chapter item for the selected chapter "_ms, Number(selected))),
            mr::Ref<OndrelEngine::Object>(this));
        return;
    }
    mr::Ref<GameBehaviourBase> item = chapterItems->get_Item(selected);
    if (mr::Ref<GameBehaviourBase> marker = FindMarker(item))
        marker->activationEnabled = pendingReveal;
    if (!IsLive(walker))
        return;
    mr::Ref<ConnectablePiece> piece = mr::As<ConnectablePiece>(mr::Ref<mr::Object>(item->GetComponentInChildren(mr::TypeOf<ConnectablePiece>(), false)));
    // A walker already on the piece is left alone instead of being attached again.
    if (IsLive(piece) && walker->get_CurrentPiece() != piece)
        walker->AttachTo(piece, false);
}

mr::Ref<GameBehaviourBase> ChapterSelectScreen::FindMarker(mr::Ref<GameBehaviourBase> item)
{
    if (!IsLive(item))
        return nullptr;
    mr::Ref<OndrelEngine::Transform> child = ObjectUtil::FindChildByName(item->get_transform(), TextOf(kMarkerName), false);
    mr::Ref<GameBehaviourBase> marker = IsLive(child) ? child->GetComponent<GameBehaviourBase>() : nullptr;
    if (!IsLive(marker))
    {
        ObjectUtil::DescribeObject(mr::Ref<OndrelEngine::Object>(item), u"ChapterSelectScreen: no marker under"_ms);
        return nullptr;
    }
    return marker;
}

void ChapterSelectScreen::OpenChapter(int32_t index)
{
    LevelGroup::OpenGroup(index);
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ChapterDecoration, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ChapterDecoration").Serializable();
    MR_FIELD(c, label, mr::Public);
    MR_FIELD(c, behaviour, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::ChapterLock, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ChapterLock").Serializable();
    MR_FIELD(c, label, mr::Public);
    MR_FIELD(c, behaviour, mr::Public);
    MR_FIELD(c, chapterIndex, mr::Public);
    MR_FIELD(c, chapters, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::ChapterCompanion, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ChapterCompanion");
    MR_FIELD(c, lastChapterSelected, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::ChapterSelectScreen, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ChapterSelectScreen");
    MR_STATIC_FIELD(c, selectedChapter, mr::Private);
    MR_FIELD(c, chapterItems, mr::Public);
    MR_FIELD(c, walkerDelay, mr::Public);
    MR_FIELD(c, revealExtraDelay, mr::Public);
    MR_FIELD(c, decorationsDelay, mr::Public);
    MR_FIELD(c, decorations, mr::Public);
    MR_FIELD(c, chapterLocks, mr::Public);
    MR_FIELD(c, decorationOffDelay, mr::Public);
    MR_FIELD(c, lockDelay, mr::Public);
    MR_FIELD(c, companionDelay, mr::Public);
    MR_FIELD(c, moveWalker, mr::Public);
    // Both are looked up at run time, the walker by Refresh and the companion by Start, so they
    // are kept out of the serialized data.
    MR_FIELD(c, walker, mr::Private).NonSerialized();
    MR_FIELD(c, companion, mr::Private).NonSerialized();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Start, mr::Private);
    MR_METHOD(c, Refresh, mr::Public);
    MR_METHOD(c, OpenChapter, mr::Public);
    MR_METHOD(c, FindMarker, mr::Public);
    MR_METHOD(c, HandleLock, mr::Public);
    MR_METHOD(c, PlaceGuide, mr::Public);
    MR_STATIC_METHOD(c, SelectedChapter, mr::Public);
}
