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

// A curve's values at evenly spaced times from its first key to its last, read from the curve
// once, so that an ease evaluates in the game's own code (one multiply, one interpolation between
// neighbouring samples) rather than with a call into the engine for every value. The spacing is
// fine enough that the interpolation stays within kTolerance of the curve halfway between every
// two samples; a curve that needs finer spacing than kMostIntervals, one with a step (an infinite
// slope), times outside the keys' (where the curve's wrap modes apply) and a time that is no
// number are answered by the curve itself.
class EaseCurveSamples : public mr::Object
{
    MR_CLASS(EaseCurveSamples, mr::Object)
public:
    static constexpr int32_t kFewestIntervals = 2048;
    static constexpr int32_t kMostIntervals = 32768;
    static constexpr float kTolerance = 5e-7f;

    // The entry and the curve the samples were read from: an entry given another curve is
    // sampled again.
    mr::Ref<EaseCurveEntry> entry;
    mr::Ref<OndrelEngine::AnimationCurve> curve;
    // intervals + 1 values; null when the curve answers every time.
    mr::Array<float> values;
    int32_t intervals;
    float first;
    // Intervals per unit of curve time.
    float scale;

    void ctor() { Base::ctor(); }
    static mr::Ref<EaseCurveSamples> Sample(mr::Ref<EaseCurveEntry> entry);
    float Evaluate(float t)
    {
        // The array holds intervals + 1 values: the index checks are the range check's.
        if (const float* v = values.Data())
        {
            const float x = (t - first) * scale;
            const float last = static_cast<float>(intervals);
            if (x >= 0.0f && x < last)
            {
                const int32_t i = static_cast<int32_t>(x);
                return v[i] + (v[i + 1] - v[i]) * (x - static_cast<float>(i));
            }
            if (x == last)
                return v[intervals];
        }
        return curve->Evaluate(t);
    }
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
    // The sampled curves by type, each made on its first use.
    mr::Array<mr::Ref<EaseCurveSamples>> samples;
    // The types that absentTable had no entry for while it held absentCount entries, as bits: a
    // type without a curve eases every frame, and would be looked for in the table each time.
    mr::Ref<EntryTable> absentTable;
    int32_t absentCount;
    int32_t absentTypes;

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
    // The type's sampled curve (sampled on first use), or null when the set has no curve for it.
    EaseCurveSamples* FindSamples(EaseType type)
    {
        const uint32_t value = static_cast<uint32_t>(type);
        if (samples && value < static_cast<uint32_t>(kEaseTypeCount))
        {
            EaseCurveSamples* found = samples.Data()[value].get();
            if (found != nullptr && found->entry->curve.get() == found->curve.get())
                return found;
        }
        if (value < 31u && table && absentTable.ObjectStart() == table.ObjectStart() && absentCount == table->get_Count() &&
            ((static_cast<uint32_t>(absentTypes) >> value) & 1u) != 0)
            return nullptr;
        return SampleType(type);
    }
    EaseCurveSamples* SampleType(EaseType type);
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
