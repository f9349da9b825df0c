// The game's ease curves as designer data: EaseCurveEntry (a name and a curve), EaseCurveSet (the
// asset in the resources that holds one entry per ease type, indexed by the type's value) and
// EaseCurveData (the one loaded copy: the set, its entries by type, and the sampled tables that
// answer which time gives a value). Main thread.
#pragma once

#include "Game/Ease/EaseType.h"
#include "Managed/OndrelEngine/CoreModule/AnimationCurve.h"
#include "Managed/OndrelEngine/CoreModule/Math/Vector2.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Platform/ManagedRuntime/Corlib/Collections/Dictionary.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class EaseCurveEntry : public mr::Object
{
    MR_CLASS(EaseCurveEntry, mr::Object)
public:
    mr::String name;
    // The straight line from (0, 0) to (1, 1) unless the designer drew another.
    mr::Ref<OndrelEngine::AnimationCurve> curve;

    void ctor();
    // A curve through (0, 0) and (1, 1) whose slopes are 1: the identity on 0..1.
    static mr::Ref<OndrelEngine::AnimationCurve> StraightLine();
};

class EaseCurveSet : public OndrelEngine::ScriptableObject
{
    MR_CLASS(EaseCurveSet, OndrelEngine::ScriptableObject)
public:
    using EntryList = System::Collections::Generic::List<mr::Ref<EaseCurveEntry>>;
    mr::Ref<EntryList> entries;
    // Kept with the asset; nothing in the player reads it.
    int32_t selectedEntry;

    // A new set holds a straight-line entry for every ease type, named after it, so that a set
    // made from nothing is complete; a stored set replaces the list with its own.
    void ctor();
};

class EaseCurveData : public mr::Object
{
    MR_CLASS(EaseCurveData, mr::Object)
public:
    // (time, value) pairs, sorted by value.
    using Samples = System::Collections::Generic::List<OndrelEngine::Vector2>;
    using EntryTable = System::Collections::Generic::Dictionary<int32_t, mr::Ref<EaseCurveEntry>>;
    using SampleTables = System::Collections::Generic::Dictionary<int32_t, mr::Ref<Samples>>;

    // The resource the set is loaded from; the part before the first "." is the path.
    static constexpr const char* kResourcePath = "EaseCurveSet.asset";
    // Samples per inverse table before the keys are added, and the time between two of them
    // (the single-precision value nearest 1/29).
    static constexpr int32_t kSampleCount = 30;
    static constexpr float kSampleStep = 0.03448276f;

    struct Statics
    {
        mr::Ref<SampleTables> inverseTables;
        mr::Ref<EaseCurveData> instance;
    };
    MR_STATICS(Statics)
public:
    static void cctor() { StaticsStorage().inverseTables = mr::New<SampleTables>(); }

    mr::Ref<EaseCurveSet> asset;
    mr::Ref<EntryTable> table;
    // Whether a missing set was reported already (it is reported once).
    bool reportedMissingAsset;

    // Loads the set and builds the table.
    void ctor();
    // The data over a set already at hand (a test's, or one a tool made), loading nothing.
    void ctor(mr::Ref<EaseCurveSet> set);

    static mr::Ref<EaseCurveData> get_Instance();
    // Creates the instance when missing, loads the set again, and builds the inverse tables of
    // the scene's prewarm list.
    static void Initialise();

    // The entry's curve, or null with a warning (once per type) when the set has none for it.
    mr::Ref<OndrelEngine::AnimationCurve> GetCurve(EaseType type);
    // The entry's curve without the warning: null when there is none. One table lookup.
    OndrelEngine::AnimationCurve* FindCurve(EaseType type);
    // Builds and keeps the sampled table of the type; a second build logs an error and keeps the
    // first table.
    static void BuildInverseTable(EaseType type);
    // Thirty samples at steps of kSampleStep plus the curve's keys, sorted by value. Without a
    // curve the samples are those of the straight line.
    static mr::Ref<Samples> SampleCurve(EaseType type);

    // The inverse tables by type (made again when a reset cleared them).
    static mr::Ref<SampleTables> InverseTables();

    void LoadAsset();
    void BuildTable();
};
} // namespace Brelloq
