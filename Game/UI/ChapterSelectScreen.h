// ChapterSelectScreen: drives the chapter map of the menu scene. One scene behaviour per chapter
// shows whether that chapter is open, decorations and chapter locks animate in after random
// delays, a chapter just unlocked is revealed after a delay, and the guide walker is placed on
// the chapter the player played last. The selected chapter is kept as a preference, so the map
// opens where the player left it. Main thread; every delayed step ends with the scene.
#pragma once

#include <string_view>

#include "Game/Behaviours/GameBehaviourBase.h"
#include "Game/Behaviours/PlainBehaviourBase.h"
#include "Game/Util/FloatRange.h"
#include "Game/Values/ValueAccessor.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class WaypointWalker;

// A decoration of the map, switched off after its own random delay.
class ChapterDecoration : public mr::Object
{
    MR_CLASS(ChapterDecoration, mr::Object)
public:
    mr::String label; // for authoring; not read
    mr::Ref<GameBehaviourBase> behaviour;
    void ctor() { Base::ctor(); }
};

// A chapter lock: shown while the selected chapter is in chapters; the lock object on the
// behaviour's parent opens once chapter chapterIndex + 1 is unlocked.
class ChapterLock : public mr::Object
{
    MR_CLASS(ChapterLock, mr::Object)
public:
    mr::String label; // for authoring; not read
    mr::Ref<GameBehaviourBase> behaviour;
    int32_t chapterIndex;
    mr::Ref<System::Collections::Generic::List<int32_t>> chapters;
    void ctor()
    {
        Base::ctor();
        chapters = mr::New<System::Collections::Generic::List<int32_t>>();
    }
};

// The map's companion on the screen's object: told whether the last chapter is selected before
// it is triggered.
class ChapterCompanion : public GameBehaviourBase
{
    MR_CLASS(ChapterCompanion, GameBehaviourBase)
public:
    bool lastChapterSelected;
    void ctor() { Base::ctor(); }
};

class ChapterSelectScreen : public PlainBehaviourBase
{
    MR_CLASS(ChapterSelectScreen, PlainBehaviourBase)
public:
    using ItemList = System::Collections::Generic::List<mr::Ref<GameBehaviourBase>>;

    static constexpr std::u16string_view kSelectedKey = u"chapters.selected";
    static constexpr std::u16string_view kMarkerName = u"Marker";

    struct Statics
    {
        mr::Ref<ValueAccessor<int32_t>> selectedChapter;
    };
    MR_STATICS(Statics)
public:
    // One behaviour per chapter at the chapter's index; index 0 (the menu) is not shown.
    mr::Ref<ItemList> chapterItems;
    float walkerDelay;
    float revealExtraDelay;
    float decorationsDelay;
    mr::Ref<System::Collections::Generic::List<mr::Ref<ChapterDecoration>>> decorations;
    mr::Ref<System::Collections::Generic::List<mr::Ref<ChapterLock>>> chapterLocks;
    FloatRange decorationOffDelay;
    FloatRange lockDelay;
    float companionDelay;
    bool moveWalker;
    mr::Ref<WaypointWalker> walker;
    mr::Ref<ChapterCompanion> companion;

    void ctor();

    void Start();
    void Refresh();
    // Loads the first level of the catalogue's chapter at that index.
    void OpenChapter(int32_t index);
    // The item's first active child of the marker's name, then that child's behaviour; logged and
    // null when there is none.
    mr::Ref<GameBehaviourBase> FindMarker(mr::Ref<GameBehaviourBase> item);
    void HandleLock(mr::Ref<ChapterLock> lock, int32_t selected);
    void PlaceGuide(int32_t selected, bool pendingReveal);

    static mr::Ref<ValueAccessor<int32_t>> SelectedChapter();
};
} // namespace Brelloq
