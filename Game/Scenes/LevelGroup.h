// LevelCatalog and LevelGroup: the game's levels in groups (chapters). The catalogue asset lists
// the groups, each group its level entries (SceneEntry). Group 0 is the hub (its first level is the
// menu), group 1 is always open; completing a group opens the next one on the device and in the
// cloud-synchronised progress value, and returns to the hub. The progress merge of arriving cloud
// data lives here too; the scene objects that show progress are in Game/Levels/. Main thread.
#pragma once

#include <string_view>

#include "Game/Scenes/SceneEntry.h"
#include "Game/Singletons/AssetSingleton.h"
#include "Game/Util/PrefixedFlags.h"
#include "Game/Values/ValueAccessor.h"

namespace Brelloq
{
class SoundEntry;

class LevelGroup : public mr::Object
{
    MR_CLASS(LevelGroup, mr::Object)
public:
    using LevelList = System::Collections::Generic::List<mr::Ref<SceneEntry>>;
    using GroupList = System::Collections::Generic::List<mr::Ref<LevelGroup>>;

    static constexpr std::u16string_view kUnlockPrefix = u"levels.open";
    static constexpr std::u16string_view kProgressKey = u"levels.highest";
    // The preference whose value multiplies the level limit's step.
    static constexpr std::u16string_view kLimitMultiplierKey = u"level.limit.multiplier";
    // CurrentGroupIndex without a value: no level is current, or the hub level is.
    static constexpr int32_t kNoGroup = -1;

    int32_t index;
    mr::Ref<LevelList> levels;
    mr::String iconPath;
    mr::String themeName;

    struct Statics
    {
        mr::Ref<PrefixedFlags> groupUnlockFlags;
        int32_t lastUnlocked;
        mr::Ref<ValueAccessor<int32_t>> progressValue;
        // The catalogue whose groups and entries were initialised last.
        mr::Ref<mr::Object> initialisedCatalog;
    };
    MR_STATICS(Statics)
public:
    void ctor()
    {
        Base::ctor();
        levels = mr::New<LevelList>();
    }

    // The catalogue's groups (initialised once per loaded catalogue), or null without one.
    static mr::Ref<GroupList> Groups();
    // While playing: the unlock flags and the synced progress value, then the scene flow's cloud
    // values (SceneEntry::InitCloud).
    static void InitProgress();
    static void InitAll();
    static mr::Ref<SceneEntry> FirstLevel(mr::Ref<LevelGroup> group);
    // Loads the group's first level; an index outside the groups is logged and loads nothing.
    static void OpenGroup(int32_t groupIndex);
    static void OpenHub() { OpenGroup(0); }
    // Opens the next group once (flags, progress value, synchronisation, lastUnlocked), then
    // returns to the hub; the last group has no next one and only returns.
    static void CompleteGroup(mr::Ref<LevelGroup> group);
    static bool IsUnlocked(int32_t groupIndex);
    static void SetUnlocked(int32_t groupIndex);
    static void UnlockUpTo(int32_t count);
    // The highest open group index (0 without groups).
    static int32_t FrontierIndex();
    // The groups that are open, in catalogue order.
    static mr::Ref<GroupList> OpenGroups();
    // The group index of the level being played; kNoGroup without one or in the hub level.
    static int32_t CurrentGroupIndex();
    // min(levelLimitBase + levelLimitStep x the stored multiplier - 1, the level table's size).
    static int32_t LevelLimit();
    // Every level of every group, group by group.
    static mr::Ref<LevelList> GetAllEntries();
    // The group of the level played last, or group 1 when none was played (null without it).
    static mr::Ref<LevelGroup> GetLastPlayedChapter();
    static int32_t get_LastUnlocked() { return S().lastUnlocked; }
    // Arriving cloud data: every group up to the cloud's highest opens on the device, and a device
    // ahead of the cloud writes its own highest back and asks for a save.
    static void MergeCloudProgress();

    // index = its place in the catalogue; empty level slots are filled; every level initialises.
    void Init();
    // The chapter's music: the extra sound named themeName when it has one, else the extra sound
    // at its index wrapped into the list; null without a chapter, and null with a warning when
    // there is no music to wrap into.
    static mr::Ref<SoundEntry> ThemeEntry(mr::Ref<LevelGroup> group);

private:
    static mr::Ref<PrefixedFlags> UnlockFlags();
    static mr::Ref<ValueAccessor<int32_t>> ProgressValue();
};

class LevelCatalog : public AssetSingleton<LevelCatalog>
{
    MR_CLASS(LevelCatalog, AssetSingleton<LevelCatalog>)
public:
    // The first list belongs to the catalogue's own work; the second holds the groups.
    mr::Ref<System::Collections::Generic::List<mr::String>> notes;
    mr::Ref<LevelGroup::GroupList> groups;

    void ctor()
    {
        notes = mr::New<System::Collections::Generic::List<mr::String>>();
        groups = mr::New<LevelGroup::GroupList>();
        Base::ctor();
    }
};
} // namespace Brelloq
