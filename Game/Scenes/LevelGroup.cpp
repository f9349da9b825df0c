/*
 * Tracks which level groups are open, moves the player between them and works out limits and theme
 * sounds from the group's position. Groups hands out the catalog's list and initialises it once
 * per catalog object, which gives each group its index and each level its chapter. Unlocks live in
 * flags named by that index, while a cloud value holds one highest index. CompleteGroup raises
 * both when it opens a new group, and MergeCloudProgress brings the two into line.
 */
#include "Game/Scenes/LevelGroup.h"

#include <algorithm>
#include <cmath>

#include "Game/App/StringUtil.h"
#include "Game/Prefs/PrefsUtil.h"

#include "Game/Audio/SoundLibrary.h"
#include "Game/Config/GameConfig.h"
#include "Game/Services/CloudSyncController.h"
#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Application.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
namespace
{
// The text also names the unlock flags, so a change of format would lose the unlocks already
// stored.
mr::String IndexText(int32_t value)
{
    return mr::String::Format(u"{0}"_ms, value);
}
} // namespace

mr::Ref<LevelGroup::GroupList> LevelGroup::Groups()
{
    mr::Ref<LevelCatalog> catalog = LevelCatalog::SingletonInstance();
    if (!catalog)
        return nullptr;
    if (S().initialisedCatalog.ObjectStart() != catalog.ObjectStart())
    {
        // Marked before InitAll runs, so a call to Groups during initialisation finds the catalog
        // done and does not start over.
        S().initialisedCatalog = mr::Ref<mr::Object>(catalog);
        InitAll();
    }
    return catalog->groups;
}

void LevelGroup::InitProgress()
{
    if (!OndrelEngine::Application::get_isPlaying())
        return;
    // These two calls are made for their side effect: each creates its shared object on first use.
    UnlockFlags();
    ProgressValue();
    SceneEntry::InitCloud();
}

mr::Ref<PrefixedFlags> LevelGroup::UnlockFlags()
{
    Statics& statics = S();
    if (!statics.groupUnlockFlags)
        statics.groupUnlockFlags = mr::New<PrefixedFlags>(TextOf(kUnlockPrefix));
    return statics.groupUnlockFlags;
}

// Null while there is no cloud backend. That result is not kept, so a later call tries again, and
// callers must test for null.
mr::Ref<ValueAccessor<int32_t>> LevelGroup::ProgressValue()
{
    Statics& statics = S();
    if (!statics.progressValue)
    {
        mr::Ref<CloudBackend> backend = CloudSyncController::GetCurrent();
        if (backend)
            statics.progressValue = backend->CreateIntValue(TextOf(kProgressKey), 1, true);
    }
    return statics.progressValue;
}

void LevelGroup::InitAll()
{
    mr::Ref<LevelCatalog> catalog = LevelCatalog::SingletonInstance();
    if (!catalog || !catalog->groups)
        return;
    for (mr::Ref<LevelGroup> group : mr::Foreach(catalog->groups))
        if (group)
            group->Init();
}

void LevelGroup::Init()
{
    mr::Ref<LevelCatalog> catalog = LevelCatalog::SingletonInstance();
    // The index is the position in the catalog's list, or -1 for a group outside it or without a
    // catalog.
    index = catalog && catalog->groups ? catalog->groups->IndexOf(mr::Ref<LevelGroup>(this)) : -1;
    if (!levels)
        levels = mr::New<LevelList>();
    for (int32_t i = 0; i < levels->get_Count(); ++i)
    {
        mr::Ref<SceneEntry> level = levels->get_Item(i);
        // An empty slot is filled with a new entry, so positions and count stay the same and Init
        // has an object to run on.
        if (!level)
        {
            level = mr::New<SceneEntry>();
            levels->set_Item(i, level);
        }
        // Set before Init so that the level already knows its group there.
        level->chapter = mr::Ref<LevelGroup>(this);
        level->Init();
    }
}

mr::Ref<SceneEntry> LevelGroup::FirstLevel(mr::Ref<LevelGroup> group)
{
    if (!group || !group->levels || group->levels->get_Count() == 0)
        return nullptr;
    return group->levels->get_Item(0);
}

void LevelGroup::OpenGroup(int32_t groupIndex)
{
    mr::Ref<GroupList> groups = Groups();
    if (!groups || groupIndex < 0 || groupIndex >= groups->get_Count())
    {
        OndrelEngine::Debug::LogError(mr::String::Concat(u"LevelGroup: there is no group "_ms, IndexText(groupIndex)));
        return;
    }
    mr::Ref<SceneEntry> first = FirstLevel(groups->get_Item(groupIndex));
    if (!first)
    {
        OndrelEngine::Debug::LogError(mr::String::Concat(u"LevelGroup: the group has no level: "_ms, IndexText(groupIndex)));
        return;
    }
    first->Load();
}

// With 5 groups, finishing index 2 flags 3, sets the cloud value to 3 and syncs; finishing index 4
// unlocks nothing. If the next group is already open, flag, cloud value and lastUnlocked stay as
// they are. Each case ends by opening group 0.
void LevelGroup::CompleteGroup(mr::Ref<LevelGroup> group)
{
    if (!group)
        return;
    const int32_t next = group->index + 1;
    mr::Ref<GroupList> groups = Groups();
    // The last group has no next one: flagging it would open a group that does not exist.
    const bool nextExists = groups && next < groups->get_Count();
    if (nextExists && !IsUnlocked(next))
    {
        SetUnlocked(next);
        // Set before SyncNow so that the sync can carry it. Without a backend the device flag
        // alone records the unlock.
        if (mr::Ref<ValueAccessor<int32_t>> progress = ProgressValue())
            progress->set_Value(next);
        if (mr::Ref<CloudBackend> backend = CloudSyncController::GetCurrent())
            backend->SyncNow();
        S().lastUnlocked = next;
    }
    OpenGroup(0);
}

// Group 1 needs no flag. For the others a stored flag decides first, then the configuration; the
// index is not checked against the list.
bool LevelGroup::IsUnlocked(int32_t groupIndex)
{
    if (groupIndex == 1)
        return true;
    if (UnlockFlags()->GetFlag(IndexText(groupIndex), false))
        return true;
    return GameConfig::IsOpenUpTo(groupIndex);
}

void LevelGroup::SetUnlocked(int32_t groupIndex)
{
    UnlockFlags()->SetFlag(IndexText(groupIndex), true);
}

// The count is inclusive: 3 flags groups 0 to 3, and a negative count flags none. Flags are added,
// not cleared.
void LevelGroup::UnlockUpTo(int32_t count)
{
    for (int32_t i = 0; i <= count; ++i)
        SetUnlocked(i);
}

// Gaps do not stop the search: with 1, 2 and 4 open the result is 4. Without a list it is 0.
int32_t LevelGroup::FrontierIndex()
{
    mr::Ref<GroupList> groups = Groups();
    int32_t highest = 0;
    if (!groups)
        return highest;
    for (int32_t i = 0; i < groups->get_Count(); ++i)
        if (IsUnlocked(i))
            highest = i;
    return highest;
}

mr::Ref<LevelGroup::GroupList> LevelGroup::OpenGroups()
{
    mr::Ref<GroupList> open = mr::New<GroupList>();
    mr::Ref<GroupList> groups = Groups();
    if (!groups)
        return open;
    for (int32_t i = 0; i < groups->get_Count(); ++i)
        if (IsUnlocked(i))
            open->Add(groups->get_Item(i));
    return open;
}

// The first level of group 0 gives kNoGroup, like a scene without a group; any other level of
// group 0 gives 0.
int32_t LevelGroup::CurrentGroupIndex()
{
    mr::Ref<SceneEntry> current = SceneEntry::get_Current();
    if (!current || !current->chapter)
        return kNoGroup;
    if (current == FirstLevel(current->chapter) && current->chapter->index == 0)
        return kNoGroup;
    return current->chapter->index;
}

// With base 10, step 5 and multiplier 2 the limit is 10 + 10 - 1 = 19, cut to 15 if the catalog
// has 15 notes. Without a configuration it is at most 0.
int32_t LevelGroup::LevelLimit()
{
    mr::Ref<GameConfig> config = GameConfig::SingletonInstance();
    const int32_t base = config ? config->levelLimitBase : 1;
    const int32_t step = config ? config->levelLimitStep : 0;
    const int32_t multiplier = OndrelEngine::PlayerPrefs::GetInt(TextOf(kLimitMultiplierKey), 1);
    mr::Ref<LevelCatalog> catalog = LevelCatalog::SingletonInstance();
    const int32_t tableSize = catalog && catalog->notes ? catalog->notes->get_Count() : 0;
    // 64-bit arithmetic: an edited multiplier must not wrap the limit around.
    const int64_t limit = static_cast<int64_t>(base) + static_cast<int64_t>(step) * multiplier - 1;
    return static_cast<int32_t>(std::min<int64_t>(limit, tableSize));
}

// Falls back to group 1, not 0, and to null when the list has fewer than two groups.
mr::Ref<LevelGroup> LevelGroup::GetLastPlayedChapter()
{
    mr::Ref<SceneEntry> last = SceneEntry::FindLastPlayed();
    if (last && last->chapter)
        return last->chapter;
    mr::Ref<GroupList> groups = Groups();
    return groups && groups->get_Count() > 1 ? groups->get_Item(1) : nullptr;
}

mr::Ref<LevelGroup::LevelList> LevelGroup::GetAllEntries()
{
    mr::Ref<LevelList> all = mr::New<LevelList>();
    mr::Ref<GroupList> groups = Groups();
    if (!groups)
        return all;
    for (mr::Ref<LevelGroup> group : mr::Foreach(groups))
        if (group && group->levels)
            all->AddRange(group->levels);
    return all;
}

// The cloud's unlocks are applied first, so the device's highest index covers both sides. Cloud 3
// and device 5 write 5 back and sync; cloud 5 and device 3 open groups up to 5 and write nothing.
// Groups opened by the configuration count as the device's.
void LevelGroup::MergeCloudProgress()
{
    mr::Ref<ValueAccessor<int32_t>> progress = ProgressValue();
    if (!progress)
        return;
    const int32_t cloudHighest = progress->get_Value();
    UnlockUpTo(cloudHighest);
    const int32_t deviceHighest = FrontierIndex();
    if (cloudHighest < deviceHighest)
    {
        progress->set_Value(deviceHighest);
        if (mr::Ref<CloudBackend> backend = CloudSyncController::GetCurrent())
            backend->SyncNow();
    }
}

mr::Ref<SoundEntry> LevelGroup::ThemeEntry(mr::Ref<LevelGroup> group)
{
    if (!group)
        return nullptr;
    if (StringUtil::IsNotEmpty(group->themeName))
        return SoundLibrary::FindByName(group->themeName);
    mr::Ref<SoundLibrary> library = SoundLibrary::SingletonInstance();
    if (!library || !library->extraSounds || library->extraSounds->get_Count() == 0)
    {
        // Wrapping the index into an empty list would divide by zero.
        OndrelEngine::Debug::LogWarning(mr::String::Concat(u"LevelGroup: there is no theme for group "_ms, IndexText(group->index)));
        return nullptr;
    }
    const int32_t count = library->extraSounds->get_Count();
    // repeat(t, n) = t - floor(t / n) x n, kept within [0, n); floor of it is the entry's index.
    const double t = group->index;
    // With 3 sounds, index 7 gives 7 - 2 x 3 = 1, and index -1, a group outside the catalog, gives
    // -1 + 3 = 2.
    double wrapped = t - std::floor(t / count) * count;
    wrapped = std::clamp(wrapped, 0.0, static_cast<double>(count - 1));
    return library->extraSounds->get_Item(static_cast<int32_t>(std::floor(wrapped)));
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::LevelGroup, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LevelGroup").Serializable();
    // Not serialized because Init works it out again from the catalog.
    MR_FIELD(c, index, mr::Public).NonSerialized();
    MR_FIELD(c, levels, mr::Public);
    MR_FIELD(c, iconPath, mr::Public);
    MR_FIELD(c, themeName, mr::Public);
    MR_STATIC_FIELD(c, groupUnlockFlags, mr::Private);
    MR_STATIC_FIELD(c, lastUnlocked, mr::Public);
    MR_STATIC_FIELD(c, progressValue, mr::Private);
    MR_STATIC_FIELD(c, initialisedCatalog, mr::Private);
    MR_CTOR(c, ctor);
    MR_STATIC_METHOD(c, Groups, mr::Public);
    MR_STATIC_METHOD(c, InitProgress, mr::Public);
    MR_STATIC_METHOD(c, InitAll, mr::Public);
    MR_STATIC_METHOD(c, FirstLevel, mr::Public);
    MR_STATIC_METHOD(c, OpenGroup, mr::Public);
    MR_STATIC_METHOD(c, OpenHub, mr::Public);
    MR_STATIC_METHOD(c, CompleteGroup, mr::Public);
    MR_STATIC_METHOD(c, IsUnlocked, mr::Public);
    MR_STATIC_METHOD(c, SetUnlocked, mr::Public);
    MR_STATIC_METHOD(c, UnlockUpTo, mr::Public);
    MR_STATIC_METHOD(c, FrontierIndex, mr::Public);
    MR_STATIC_METHOD(c, OpenGroups, mr::Public);
    MR_STATIC_METHOD(c, CurrentGroupIndex, mr::Public);
    MR_STATIC_METHOD(c, LevelLimit, mr::Public);
    MR_STATIC_METHOD(c, GetAllEntries, mr::Public);
    MR_STATIC_METHOD(c, GetLastPlayedChapter, mr::Public);
    MR_STATIC_METHOD(c, get_LastUnlocked, mr::Public);
    MR_STATIC_METHOD(c, MergeCloudProgress, mr::Public);
    MR_METHOD(c, Init, mr::Public);
    MR_STATIC_METHOD(c, ThemeEntry, mr::Public);
}

MR_DESCRIBE(Brelloq::LevelCatalog, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LevelCatalog");
    MR_FIELD(c, notes, mr::Public);
    // The order of this list matters to stored data: a group moved to another position takes over
    // the unlock flag of that index.
    MR_FIELD(c, groups, mr::Public);
    MR_CTOR(c, ctor);
}
