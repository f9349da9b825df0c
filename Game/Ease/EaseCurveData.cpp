/*
 * Loads a set of ease curves, files them by ease type and samples them into tables, evenly spaced
 * ones for reading a curve forwards and inverse ones sorted by value. get_Instance creates the
 * shared object, whose constructor loads the asset and builds the table that FindCurve, GetCurve
 * and SampleType read. Initialise adds the inverse tables for the types that CentralSettings
 * lists. A type without a curve gives null in the lookups, while its inverse table is made from
 * the straight line.
 */
#include "Game/Ease/EaseCurveData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Game/Ease/EaseUtil.h"
#include "Game/Services/CentralSettings.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"

namespace Brelloq
{
namespace
{
// The order must follow the values of EaseType, because the names are reached by the cast value. A
// list shorter than kEaseTypeCount would still compile and leave null pointers at its end.
constexpr const char* kTypeNames[kEaseTypeCount] = {"Linear", "InQuad", "OutQuad", "InOutQuad", "InCubic", "OutCubic",
    "InOutCubic", "InQuart", "OutQuart", "InOutQuart", "InSine", "OutSine", "InOutSine", "InExpo", "OutExpo", "InBack",
    "OutBack", "Smooth"};

void CurveDataError(const std::string& text)
{
    OndrelEngine::Debug::LogError(mr::Ref<mr::Object>(mr::String::FromUtf8(text.c_str())));
}
} // namespace

const char* EaseTypeName(EaseType type)
{
    const int32_t value = static_cast<int32_t>(type);
    // Gives null for a value outside the table, so a caller has to test the result before making a
    // string of it.
    return value >= 0 && value < kEaseTypeCount ? kTypeNames[value] : nullptr;
}

mr::Ref<OndrelEngine::AnimationCurve> EaseCurveEntry::StraightLine()
{
    mr::Array<OndrelEngine::Keyframe> keys = mr::Array<OndrelEngine::Keyframe>::New(2);
    keys[0] = OndrelEngine::Keyframe(0.0f, 0.0f);
    keys[1] = OndrelEngine::Keyframe(1.0f, 1.0f);
    for (int i = 0; i < 2; ++i)
    {
        // The slope from (0,0) to (1,1) is 1, and with that tangent at both keys the cubic between
        // them is a straight line. With zero tangents it would ease in and out: at 0.25 it would
        // give 0.15625.
        keys[i].m_InTangent = 1.0f;
        keys[i].m_OutTangent = 1.0f;
    }
    return mr::New<OndrelEngine::AnimationCurve>(keys);
}

void EaseCurveEntry::ctor()
{
    Base::ctor();
    name = u""_ms;
    curve = StraightLine();
}

void EaseCurveSet::ctor()
{
    entries = mr::New<EntryList>();
    // One entry per type in the order of the values: BuildTable takes an entry's type from its
    // position, and the name plays no part there.
    for (int32_t value = 0; value < kEaseTypeCount; ++value)
    {
        mr::Ref<EaseCurveEntry> entry = mr::New<EaseCurveEntry>();
        entry->name = mr::String::FromUtf8(kTypeNames[value]);
        entries->Add(entry);
    }
    selectedEntry = -1;
    Base::ctor();
}

void EaseCurveData::ctor()
{
    Base::ctor();
    if (!asset)
        LoadAsset();
    // Runs also when no asset was found, which leaves an empty table instead of null.
    if (!table)
        BuildTable();
}

// Uses the given set and never loads the resource; a null set gives an empty table.
void EaseCurveData::ctor(mr::Ref<EaseCurveSet> set)
{
    Base::ctor();
    asset = set;
    BuildTable();
}

mr::Ref<EaseCurveData> EaseCurveData::get_Instance()
{
    Statics& statics = S();
    // The instance is stored only after its constructor has returned. Code reached from that
    // constructor must not call get_Instance, or it would start constructing another one.
    if (!statics.instance)
        statics.instance = mr::New<EaseCurveData>();
    return statics.instance;
}

void EaseCurveData::Initialise()
{
    mr::Ref<EaseCurveData> data = get_Instance();
    // The set is read a second time, as a fresh start of the data would; a set that was handed in
    // directly stays.
    if (!data->asset)
    {
        // The constructor built an empty table if its load failed, so a load that succeeds now
        // needs BuildTable again. A second failure logs nothing, as reportedMissingAsset is
        // already set.
        data->LoadAsset();
        data->BuildTable();
    }
    if (!Singleton<CentralSettings>::SingletonExists())
        return;
    mr::Array<EaseType> prewarm = Singleton<CentralSettings>::LockedSingletonInstance()->prewarmEaseTypes;
    if (!prewarm)
        return;
    // A type listed twice, or a second call of Initialise with the same list, logs the error in
    // BuildInverseTable and keeps the first table.
    for (int32_t i = 0; i < prewarm.get_Length(); ++i)
        BuildInverseTable(prewarm[i]);
}

void EaseCurveData::LoadAsset()
{
    const std::string path(kResourcePath);
    // Resources::Load expects a path without its extension. The cut is at the first dot, so
    // "Ease/Set.asset" would become "Ease/Set", and a dot in a folder name would cut too early.
    // Without a dot, substr keeps the whole path.
    const std::string name = path.substr(0, path.find('.'));
    asset = OndrelEngine::Resources::Load<EaseCurveSet>(mr::String::FromUtf8(name.c_str()));
    if (!asset && !reportedMissingAsset)
    {
        // Once: every ease then runs on the straight line.
        reportedMissingAsset = true;
        CurveDataError("EaseCurveData: there is no ease curve set at the resource path \"" + name +
                 "\"; every ease type uses the straight line");
    }
}

// Needs an entry with a curve; SampleType checks both. The result is never null: entry and curve
// are filled in first, so an early return gives a record that names its source but has had no
// values assigned.
mr::Ref<EaseCurveSamples> EaseCurveSamples::Sample(mr::Ref<EaseCurveEntry> entry)
{
    mr::Ref<EaseCurveSamples> sampled = mr::New<EaseCurveSamples>();
    sampled->entry = entry;
    sampled->curve = entry->curve;
    mr::Array<OndrelEngine::Keyframe> keys = entry->curve->get_keys();
    const int32_t count = keys ? keys.get_Length() : 0;
    if (count < 2)
        return sampled;
    // A step between two keys cannot be interpolated across.
    for (int32_t i = 0; i < count; ++i)
        if (!std::isfinite(keys[i].m_InTangent) || !std::isfinite(keys[i].m_OutTangent))
            return sampled;
    const float first = keys[0].m_Time;
    const float lastTime = keys[count - 1].m_Time;
    const float span = lastTime - first;
    // The negated comparison rejects a zero or negative span as well as NaN; the span is a divisor
    // further down.
    if (!std::isfinite(first) || !std::isfinite(span) || !(span > 0.0f))
        return sampled;
    mr::Ref<OndrelEngine::AnimationCurve> curve = entry->curve;
    auto timeOf = [&](double position, int32_t intervals) {
        // The last position returns lastTime itself, because first + span in floating point can
        // land slightly beside it.
        return position >= intervals ? lastTime : static_cast<float>(first + span * (position / intervals));
    };
    // Tries the coarsest grid first and makes it four times finer after each miss, so the smallest
    // table within kTolerance is kept.
    for (int32_t intervals = kFewestIntervals; intervals <= kMostIntervals; intervals *= 4)
    {
        // One more value than intervals, as both ends are sampled: 4 intervals need 5 values.
        mr::Array<float> values = mr::Array<float>::New(intervals + 1);
        float* v = values.Data();
        bool usable = true;
        for (int32_t i = 0; i <= intervals && usable; ++i)
        {
            v[i] = curve->Evaluate(timeOf(i, intervals));
            usable = std::isfinite(v[i]);
        }
        // A value that is not finite ends the whole attempt, whereas a missed tolerance below only
        // moves on to the next finer grid.
        if (!usable)
            return sampled;
        // The interpolation strays furthest from a smooth curve halfway between two samples.
        for (int32_t i = 0; i < intervals && usable; ++i)
            usable = std::fabs(0.5f * (v[i] + v[i + 1]) - curve->Evaluate(timeOf(i + 0.5, intervals))) <= kTolerance;
        if (!usable)
            continue;
        sampled->values = values;
        sampled->intervals = intervals;
        sampled->first = first;
        // Turns a time into a position in values by (time - first) * scale. With 64 intervals over
        // a span of 2 the scale is 32, and a time 0.5 after first falls on position 16.
        sampled->scale = static_cast<float>(intervals) / span;
        return sampled;
    }
    // Reached when even the finest grid misses the tolerance; the record then goes back without
    // values.
    return sampled;
}

EaseCurveSamples* EaseCurveData::SampleType(EaseType type)
{
    const int32_t value = static_cast<int32_t>(type);
    mr::Ref<EaseCurveEntry> entry;
    if (!table)
        return nullptr;
    if (!table->TryGetValue(value, entry))
    {
        // The marks of absent types hold for one table at one size. Another table, or an entry
        // added to this one, may supply a type marked before, so the marks start again from zero.
        if (absentTable.ObjectStart() != table.ObjectStart() || absentCount != table->get_Count())
        {
            absentTable = table;
            absentCount = table->get_Count();
            absentTypes = 0;
        }
        // One bit per type, type 3 setting the value 8. The limit of 31 keeps the shift clear of
        // the sign bit; a value outside the range is simply not remembered.
        if (value >= 0 && value < 31)
            absentTypes |= 1 << value;
        return nullptr;
    }
    if (!entry->curve)
        return nullptr;
    // Samples the curve anew at each call, without looking for a result already in the slot.
    mr::Ref<EaseCurveSamples> sampled = EaseCurveSamples::Sample(entry);
    if (!samples)
        samples = mr::Array<mr::Ref<EaseCurveSamples>>::New(kEaseTypeCount);
    // BuildTable adds only keys within this range, so its entries have a slot. The slot keeps the
    // samples referenced after the local reference is gone, which the raw pointer returned below
    // relies on.
    if (value >= 0 && value < kEaseTypeCount)
        samples[value] = sampled;
    return sampled.get();
}

void EaseCurveData::BuildTable()
{
    table = mr::New<EntryTable>();
    // Replaced together with the table, since the old samples belong to the curves of the old
    // entries.
    samples = mr::Array<mr::Ref<EaseCurveSamples>>::New(kEaseTypeCount);
    if (!asset || !asset->entries)
        return;
    const int32_t count = asset->entries->get_Count();
    // Only the entries that exist: a short set leaves the later types to the straight line.
    for (int32_t value = 0; value < kEaseTypeCount && value < count; ++value)
    {
        mr::Ref<EaseCurveEntry> entry = asset->entries->get_Item(value);
        if (!entry || !entry->curve)
            continue;
        // A curve without usable keys (all of them NaN, or none) has no shape to ease with.
        mr::Array<OndrelEngine::Keyframe> keys = entry->curve->get_keys();
        if (!keys || keys.get_Length() == 0)
            continue;
        table->Add(value, entry);
    }
}

OndrelEngine::AnimationCurve* EaseCurveData::FindCurve(EaseType type)
{
    mr::Ref<EaseCurveEntry> entry;
    if (!table || !table->TryGetValue(static_cast<int32_t>(type), entry))
        return nullptr;
    // A borrowed pointer: the entry in the table holds the curve. Unlike GetCurve, this lookup
    // gives no warning when it finds nothing.
    return entry->curve.get();
}

mr::Ref<OndrelEngine::AnimationCurve> EaseCurveData::GetCurve(EaseType type)
{
    OndrelEngine::AnimationCurve* curve = FindCurve(type);
    if (curve != nullptr)
        return mr::Ref<OndrelEngine::AnimationCurve>(curve);
    EaseUtil::WarnMissingCurve(type);
    return nullptr;
}

// The tables are static and shared by all instances, and BuildTable does not clear them, so an
// inverse table keeps the shape its curve had when it was sampled.
mr::Ref<EaseCurveData::SampleTables> EaseCurveData::InverseTables()
{
    Statics& statics = S();
    if (!statics.inverseTables)
        statics.inverseTables = mr::New<SampleTables>();
    return statics.inverseTables;
}

void EaseCurveData::BuildInverseTable(EaseType type)
{
    const int32_t value = static_cast<int32_t>(type);
    if (InverseTables()->ContainsKey(value))
    {
        CurveDataError("EaseCurveData: the inverse table of ease type " + std::to_string(value) + " was built already");
        return;
    }
    InverseTables()->Add(value, SampleCurve(type));
}

mr::Ref<EaseCurveData::Samples> EaseCurveData::SampleCurve(EaseType type)
{
    mr::Ref<OndrelEngine::AnimationCurve> curve = get_Instance()->GetCurve(type);
    std::vector<OndrelEngine::Vector2> samples;
    float t = 0.0f;
    for (int32_t i = 0; i < kSampleCount; ++i)
    {
        // Without a curve the table is the straight line's, the shape every missing type eases on.
        samples.emplace_back(t, curve ? curve->Evaluate(t) : t);
        t += kSampleStep;
    }
    if (curve)
    {
        // The keys join the regular samples with their exact times and values; a peak at a key
        // could otherwise fall between two samples.
        mr::Array<OndrelEngine::Keyframe> keys = curve->get_keys();
        for (int32_t i = 0; i < keys.get_Length(); ++i)
            samples.emplace_back(keys[i].m_Time, keys[i].m_Value);
    }
    else
    {
        samples.emplace_back(0.0f, 0.0f);
        samples.emplace_back(1.0f, 1.0f);
    }
    // Sorting by y makes the list searchable from value to time. Equal values keep their order of
    // insertion, regular samples before keys. Where a curve overshoots, the times no longer rise
    // steadily: (0,0), (0.5,1.1), (1,1) becomes (0,0), (1,1), (0.5,1.1).
    std::stable_sort(samples.begin(), samples.end(),
        [](const OndrelEngine::Vector2& a, const OndrelEngine::Vector2& b) { return a.y < b.y; });
    mr::Ref<Samples> list = mr::New<Samples>(static_cast<int32_t>(samples.size()));
    for (const OndrelEngine::Vector2& sample : samples)
        list->Add(sample);
    return list;
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::EaseCurveEntry, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EaseCurveEntry").Serializable();
    MR_FIELD(c, name, mr::Public);
    MR_FIELD(c, curve, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::EaseCurveSet, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EaseCurveSet");
    MR_FIELD(c, entries, mr::Public);
    MR_FIELD(c, selectedEntry, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::EaseCurveSamples, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EaseCurveSamples").Sealed();
    MR_FIELD(c, entry, mr::Private);
    MR_FIELD(c, curve, mr::Private);
    MR_FIELD(c, values, mr::Private);
    MR_FIELD(c, intervals, mr::Private);
    MR_FIELD(c, first, mr::Private);
    MR_FIELD(c, scale, mr::Private);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::EaseCurveData, c)
{
    using D = Brelloq::EaseCurveData;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EaseCurveData").Sealed();
    MR_FIELD(c, asset, mr::Private);
    MR_FIELD(c, table, mr::Private);
    MR_FIELD(c, reportedMissingAsset, mr::Private);
    MR_FIELD(c, samples, mr::Private);
    MR_FIELD(c, absentTable, mr::Private);
    MR_FIELD(c, absentCount, mr::Private);
    MR_FIELD(c, absentTypes, mr::Private);
    MR_STATIC_FIELD(c, inverseTables, mr::Private);
    MR_STATIC_FIELD(c, instance, mr::Private);
    // The constructors are registered by signature, because the overloaded name ctor alone does
    // not say which one is meant.
    MR_CTOR_SIG(c, ctor, void());
    MR_CTOR_SIG(c, ctor, void(mr::Ref<Brelloq::EaseCurveSet>));
    MR_STATIC_METHOD(c, get_Instance, mr::Public);
    MR_STATIC_METHOD(c, Initialise, mr::Public);
    c.template Method<&D::GetCurve>("GetCurve", mr::Public);
    MR_STATIC_METHOD(c, BuildInverseTable, mr::Public);
}
