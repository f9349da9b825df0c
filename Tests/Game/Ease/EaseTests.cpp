// The ease curves over a designer set (17 the smooth in-and-out curve, 0 the straight line, 1 a
// curve that overshoots to 1.5): evaluation and its fallbacks, the inverse through the sampled
// tables, the progress and delta sequences frame by frame, and the set's bad forms (short, NaN
// keys, no keys, missing). Frames are 1/60 s unless a case sets its own.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Game/Ease/EaseUtil.h"
#include "Game/Services/CentralSettings.h"
#include "Managed/OndrelEngine/CoreModule/Resources.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"

namespace
{
using Brelloq::EaseCurveData;
using Brelloq::EaseCurveEntry;
using Brelloq::EaseCurveSet;
using Brelloq::EaseType;
using Brelloq::EaseUtil;
using OndrelEngine::Keyframe;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Key
{
    float time, value, slope;
};

mr::Ref<OndrelEngine::AnimationCurve> Curve(std::vector<Key> keys)
{
    mr::Array<Keyframe> array = mr::Array<Keyframe>::New(static_cast<int64_t>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
    {
        array[static_cast<int64_t>(i)] = Keyframe(keys[i].time, keys[i].value);
        array[static_cast<int64_t>(i)].m_InTangent = keys[i].slope;
        array[static_cast<int64_t>(i)].m_OutTangent = keys[i].slope;
    }
    return mr::New<OndrelEngine::AnimationCurve>(array);
}

// 3t^2 - 2t^3: the Hermite curve through (0, 0) and (1, 1) with flat ends.
float Smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

class EaseTest : public TweenTestSupport::TweenTest
{
public:
    // The test set: every type the straight line except 17 (smooth) and 1 (overshoot), cut to
    // count entries.
    mr::Ref<EaseCurveSet> TestSet(int count = Brelloq::kEaseTypeCount)
    {
        mr::Ref<EaseCurveSet> set = OndrelEngine::ScriptableObject::CreateInstance<EaseCurveSet>();
        set->entries->get_Item(17)->curve = Curve({{0, 0, 0}, {1, 1, 0}});
        set->entries->get_Item(1)->curve = Curve({{0, 0, 3}, {0.5f, 1.5f, 0}, {1, 1, 0}});
        while (set->entries->get_Count() > count)
            set->entries->RemoveAt(set->entries->get_Count() - 1);
        return set;
    }
    void SetUp() override
    {
        TweenTest::SetUp();
        UseCurveSet(TestSet());
    }
    static std::vector<float> Drain(mr::Ref<System::Collections::Generic::IEnumerator<float>> sequence, int limit = 1000)
    {
        std::vector<float> values;
        while (static_cast<int>(values.size()) < limit && sequence->MoveNext())
            values.push_back(sequence->get_CurrentTyped());
        return values;
    }
};

TEST_F(EaseTest, EvaluateThroughTheCurvesAndTheStraightFallback)
{
    struct Case
    {
        int type;
        float from, to, t, expected;
    };
    const Case cases[] = {
        {0, 2, 4, 0.25f, 2.5f},
        {17, 0, 1, 0.25f, Smooth(0.25f)},
        {17, 10, 20, 0.5f, 15},
        {17, 10, 20, 1.5f, 20}, // the curve holds its end value past 1
        {1, 0, 1, 0.5f, 1.5f},  // an overshooting curve is not clamped
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EaseUtil::Evaluate(static_cast<EaseType>(c.type), c.from, c.to, c.t), c.expected, 1e-5f) << c.type << " at " << c.t;
    EXPECT_FLOAT_EQ(EaseUtil::EvaluatePingPong(EaseType::Linear, 0, 10, 1.25f), 7.5f);
    OndrelEngine::Vector3 eased =
        EaseUtil::EaseVector3(EaseType::Smooth, OndrelEngine::Vector3(0, 10, -4), OndrelEngine::Vector3(4, 10, 4), 0.25f);
    EXPECT_NEAR(eased.x, 4 * Smooth(0.25f), 1e-5f);
    EXPECT_FLOAT_EQ(eased.y, 10);
    OndrelEngine::Color color = EaseUtil::EaseColor(EaseType::Linear, OndrelEngine::Color(0, 0, 0, 0), OndrelEngine::Color(1, 0.5f, 0, 1), 0.5f);
    EXPECT_FLOAT_EQ(color.g, 0.25f);
    EXPECT_FLOAT_EQ(color.a, 0.5f);
    // Quaternion.Lerp clamps the eased factor 1.5 of the overshooting curve: the end rotation.
    const OndrelEngine::Quaternion end(0, 0.7071068f, 0, 0.7071068f);
    OndrelEngine::Quaternion rotation = EaseUtil::EaseQuaternion(static_cast<EaseType>(1), OndrelEngine::Quaternion(0, 0, 0, 1), end, 0.5f);
    EXPECT_NEAR(rotation.y, end.y, 1e-5f);
    EXPECT_NEAR(rotation.w, end.w, 1e-5f);
    EXPECT_EQ(CountLogOfType(LogType_Warning) + CountLogOfType(LogType_Error), 0);
}

// The evaluation reads each curve's samples: within 1e-6 of the curve's own value across its keys'
// times (and exactly the curve's at the ends, where the sequences stop), the curve itself outside
// them (its wrap modes), for a time that is no number and for a curve with a step; an entry given
// another curve is sampled again.
TEST_F(EaseTest, TheSampledCurvesFollowTheCurvesThemselves)
{
    mr::Ref<EaseCurveSet> set = TestSet();
    mr::Ref<OndrelEngine::AnimationCurve> stepped = Curve({{0, 0, 0}, {0.5f, 1, 0}, {1, 0.25f, 0}});
    mr::Array<Keyframe> keys = stepped->get_keys();
    keys[1].m_OutTangent = std::numeric_limits<float>::infinity();
    set->entries->get_Item(2)->curve = mr::New<OndrelEngine::AnimationCurve>(keys);
    set->entries->get_Item(3)->curve = Curve({{-1, 2, 0.5f}, {0.25f, -1, 4}, {3, 0.5f, -2}}); // keys beyond 0..1
    UseCurveSet(set);
    for (int type : {0, 1, 2, 3, 17})
    {
        mr::Ref<OndrelEngine::AnimationCurve> curve = set->entries->get_Item(type)->curve;
        float worst = 0;
        for (int i = -200; i <= 1200; ++i)
        {
            const float t = i / 997.0f * (type == 3 ? 4.0f : 1.0f) - (type == 3 ? 1.0f : 0.0f);
            worst = std::fmax(worst, std::fabs(EaseUtil::Evaluate(static_cast<EaseType>(type), 0, 1, t) - curve->Evaluate(t)));
        }
        EXPECT_LE(worst, type == 2 ? 0.0f : 1e-6f) << type;
        for (float t : {0.0f, 1.0f, -0.5f, 1.5f, 3.0f, -1.0f})
            EXPECT_EQ(EaseUtil::Evaluate(static_cast<EaseType>(type), 0, 1, t), curve->Evaluate(t)) << type << " at " << t;
        EXPECT_TRUE(std::isnan(EaseUtil::Evaluate(static_cast<EaseType>(type), 0, 1, kNaN)) ==
            std::isnan(curve->Evaluate(kNaN))) << type;
    }
    set->entries->get_Item(17)->curve = Curve({{0, 1, 0}, {1, 0, 0}});
    EXPECT_NEAR(EaseUtil::Evaluate(EaseType::Smooth, 0, 1, 0.25f), 1 - Smooth(0.25f), 1e-6f);
    EXPECT_EQ(CountLogOfType(LogType_Warning) + CountLogOfType(LogType_Error), 0);
}

TEST_F(EaseTest, AShortSetOrUnusableCurvesFallBackToTheStraightLineWithOneWarningEach)
{
    mr::Ref<EaseCurveSet> set = TestSet(5);
    set->entries->get_Item(2)->curve = Curve({{kNaN, 0, 1}, {1, kNaN, 1}}); // every key dropped
    set->entries->get_Item(3)->curve = Curve({});
    set->entries->set_Item(4, nullptr);
    UseCurveSet(set);
    for (int type : {2, 3, 4, 10, 17})
    {
        EXPECT_FLOAT_EQ(EaseUtil::Evaluate(static_cast<EaseType>(type), 0, 8, 1.5f), 8) << type;
        EXPECT_FLOAT_EQ(EaseUtil::Evaluate(static_cast<EaseType>(type), 0, 8, 0.25f), 2) << type;
    }
    EXPECT_EQ(CountLog("no curve for the ease type"), 5);
    EXPECT_EQ(CountLog("no curve for the ease type Smooth"), 1);
    EXPECT_NEAR(EaseUtil::Evaluate(static_cast<EaseType>(1), 0, 1, 0.5f), 1.5f, 1e-5f); // the entries that exist stay
}

TEST_F(EaseTest, ATypeFoundWithoutACurveTakesItsCurveOnceTheTableIsBuiltAgainAndWarnsAgainAfterAReset)
{
    UseCurveSet(TestSet(5)); // 17 is cut off
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FLOAT_EQ(EaseUtil::Evaluate(EaseType::Smooth, 0, 1, 0.25f), 0.25f);
    EXPECT_EQ(CountLog("no curve for the ease type Smooth"), 1);

    // The same data over the whole set: the type remembered as missing has its curve now.
    mr::Ref<EaseCurveData> data = EaseCurveData::StaticsStorage().instance;
    data->asset = TestSet();
    data->BuildTable();
    EXPECT_NEAR(EaseUtil::Evaluate(EaseType::Smooth, 0, 1, 0.25f), Smooth(0.25f), 1e-4f);

    // A fresh short set and fresh warnings: the type warns once more, then stays quiet.
    UseCurveSet(TestSet(5));
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FLOAT_EQ(EaseUtil::Evaluate(EaseType::Smooth, 0, 1, 0.25f), 0.25f);
    EXPECT_EQ(CountLog("no curve for the ease type Smooth"), 2);
}

TEST_F(EaseTest, AMissingSetIsReportedOnceAndEveryTypeEasesOnTheStraightLine)
{
    static std::string loadedPath;
    ScriptingTestHarness::FakeInternalCall load{"OndrelEngine.Resources::Load",
        +[](mr::String path, mr::Ref<System::Type>) -> mr::Ref<OndrelEngine::Object> {
            loadedPath = path.ToUtf8();
            return nullptr;
        }};
    EaseCurveData::StaticsStorage().instance = nullptr;
    EaseUtil::StaticsStorage().initialised = false;
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_FLOAT_EQ(EaseUtil::Evaluate(EaseType::Smooth, 0, 1, 0.25f), 0.25f);
        EXPECT_FLOAT_EQ(EaseUtil::Evaluate(EaseType::Linear, 0, 1, 2.0f), 1.0f);
    }
    EXPECT_EQ(loadedPath, "EaseCurveSet");
    EXPECT_EQ(CountLog("there is no ease curve set"), 1);
    EXPECT_EQ(CountLog("no curve for the ease type"), 2);
    EXPECT_TRUE(EaseUtil::StaticsStorage().initialised);
}

TEST_F(EaseTest, TheProgressSequenceFrameByFrame)
{
    struct Case
    {
        const char* name;
        float frame, speed, start;
        std::vector<float> values;
    };
    const Case cases[] = {
        // Landing exactly on 1 gives the value at 1 once more (a step of 0) before the end.
        {"lands on 1", 0.25f, 1, 0, {0.25f, 0.5f, 0.75f, 1, 1}},
        {"passes 1", 0.3f, 1, 0, {0.3f, 0.6f, 0.90000004f, 1}},
        {"starts half way", 0.25f, 2, 0.5f, {1, 1}},
        // An infinite speed passes 1 at the first step: the end value at once.
        {"infinite speed", 0.25f, std::numeric_limits<float>::infinity(), 0, {1}},
    };
    for (const Case& c : cases)
    {
        TweenTestSupport::g_DeltaTime = c.frame;
        EXPECT_EQ(Drain(EaseUtil::Progress(EaseType::Linear, c.speed, c.start)->GetEnumeratorTyped()), c.values) << c.name;
    }
    TweenTestSupport::g_DeltaTime = 0.25f;
    std::vector<float> smooth = Drain(EaseUtil::Progress(EaseType::Smooth, 1, 0)->GetEnumeratorTyped());
    ASSERT_EQ(smooth.size(), 5u);
    EXPECT_NEAR(smooth[0], Smooth(0.25f), 1e-6f);
    EXPECT_FLOAT_EQ(smooth[4], 1);
    EXPECT_EQ(CountLogOfType(LogType_Error), 0);
}

TEST_F(EaseTest, BadProgressArgumentsLogOnceAndEndTheSequence)
{
    struct Case
    {
        const char* name;
        float frame, speed, start;
        std::vector<float> values;
        const char* message;
    };
    const Case cases[] = {
        {"speed 0", 0.25f, 0, 0, {}, "needs a speed above 0, not 0"},
        {"speed below 0", 0.25f, -1, 0, {}, "needs a speed above 0, not -1"},
        {"start 1.2", 0.25f, 1, 1.2f, {}, "starts between 0 and 1, not at 1.2"},
        {"start NaN", 0.25f, 1, kNaN, {}, "starts between 0 and 1, not at nan"},
        // A step that is no number would never reach 1: the sequence ends there.
        {"NaN frame", kNaN, 1, 0, {1}, "a progress step is not a number"},
        {"NaN speed", 0.25f, kNaN, 0, {1}, "a progress step is not a number"},
        {"zero frame at infinite speed", 0, std::numeric_limits<float>::infinity(), 0, {1}, "a progress step is not a number"},
    };
    for (const Case& c : cases)
    {
        TweenTestSupport::g_DeltaTime = c.frame;
        const int before = CountLog(c.message);
        const int errors = CountLogOfType(LogType_Error);
        EXPECT_EQ(Drain(EaseUtil::Progress(EaseType::Linear, c.speed, c.start)->GetEnumeratorTyped()), c.values) << c.name;
        EXPECT_EQ(CountLog(c.message) - before, 1) << c.name;
        EXPECT_EQ(CountLogOfType(LogType_Error) - errors, 1) << c.name;
    }
}

TEST_F(EaseTest, TheDeltasAddUpAndBothSequencesEnumerateTwice)
{
    TweenTestSupport::g_DeltaTime = 0.3f;
    mr::Ref<EaseUtil::DeltaSequence> deltas = EaseUtil::Deltas(EaseType::Smooth, 0.2f, 1);
    // The first request is the sequence itself, a later one a fresh copy of the same arguments.
    mr::Ref<System::Collections::Generic::IEnumerator<float>> first = deltas->GetEnumeratorTyped();
    EXPECT_EQ(first.get(), static_cast<System::Collections::Generic::IEnumerator<float>*>(deltas.get()));
    float sum = 0;
    for (float delta : Drain(first))
        sum += delta;
    EXPECT_NEAR(sum, 1 - Smooth(0.2f), 1e-5f);
    std::vector<float> again = Drain(deltas->GetEnumeratorTyped());
    EXPECT_FALSE(again.empty());
    mr::Ref<EaseUtil::ProgressSequence> progress = EaseUtil::Progress(EaseType::Linear, 1, 0);
    EXPECT_EQ(Drain(progress->GetEnumeratorTyped()), Drain(progress->GetEnumeratorTyped()));
    // Disposing a running delta sequence disposes its inner progress sequence.
    mr::Ref<EaseUtil::DeltaSequence> running = EaseUtil::Deltas(EaseType::Linear, 0, 1);
    ASSERT_TRUE(running->MoveNext());
    mr::Ref<System::Collections::Generic::IEnumerator<float>> inner = running->inner;
    running->Dispose();
    EXPECT_FALSE(inner->MoveNext());
    EXPECT_FALSE(running->MoveNext());
}

TEST_F(EaseTest, TheInverseThroughTheSampledTables)
{
    // The straight line: x for x in 0..1.
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR(EaseUtil::InverseEvaluate(EaseType::Linear, i / 10.0f), i / 10.0f, 1e-6f) << i;
    // 30 samples at steps of 0.03448276 plus the two keys, sorted by value.
    mr::Ref<EaseCurveData::Samples> samples = EaseCurveData::SampleCurve(EaseType::Smooth);
    ASSERT_EQ(samples->get_Count(), 32);
    float t = 0;
    std::vector<float> times;
    for (int i = 0; i < 30; ++i, t += 0.03448276f)
        times.push_back(t);
    times.push_back(0);
    times.push_back(1);
    for (int i = 1; i < samples->get_Count(); ++i)
        EXPECT_LE(samples->get_Item(i - 1).y, samples->get_Item(i).y);
    for (float time : times)
    {
        bool found = false;
        for (int i = 0; i < samples->get_Count(); ++i)
            found = found || samples->get_Item(i).x == time;
        EXPECT_TRUE(found) << time;
    }
    // At a sample's value, that sample's time; between samples, close to the curve's own inverse.
    const float sampleTime = 10 * 0.03448276f;
    EXPECT_NEAR(EaseUtil::InverseEvaluate(EaseType::Smooth, EaseUtil::Evaluate(EaseType::Smooth, 0, 1, sampleTime)), sampleTime, 1e-5f);
    EXPECT_NEAR(EaseUtil::InverseEvaluate(EaseType::Smooth, Smooth(0.61f)), 0.61f, 2e-3f);
    // The first table was built on demand (an error); asking again builds nothing.
    EXPECT_EQ(CountLog("was not prewarmed"), 2);
    EaseCurveData::BuildInverseTable(EaseType::Smooth);
    EXPECT_EQ(CountLog("was built already"), 1);
    // Above every sample: an error and the value clamped.
    EXPECT_FLOAT_EQ(EaseUtil::InverseEvaluate(EaseType::Linear, 1.5f), 1.0f);
    EXPECT_EQ(CountLog("no curve time reaches the value 1.5"), 1);
}

TEST_F(EaseTest, AFlatCurveInvertsToTheEarlierTimeAndThePrewarmListBuildsAhead)
{
    mr::Ref<EaseCurveSet> set = TestSet();
    set->entries->get_Item(5)->curve = Curve({{0, 0.5f, 0}, {1, 0.5f, 0}});
    UseCurveSet(set);
    const float time = EaseUtil::InverseEvaluate(static_cast<EaseType>(5), 0.5f);
    EXPECT_TRUE(std::isfinite(time));
    EXPECT_FLOAT_EQ(time, 0.0f);

    GameObject& holder = harness.NewGameObject("settings");
    mr::Ref<Brelloq::CentralSettings> settings = Add<Brelloq::CentralSettings>(holder);
    settings->prewarmEaseTypes = mr::Array<EaseType>::New(2);
    settings->prewarmEaseTypes[0] = EaseType::Smooth;
    settings->prewarmEaseTypes[1] = EaseType::Linear;
    UseCurveSet(TestSet());
    EaseUtil::StaticsStorage().initialised = false;
    EaseUtil::EnsureInitialised();
    const int errors = CountLogOfType(LogType_Error);
    EaseUtil::InverseEvaluate(EaseType::Smooth, 0.5f);
    EaseUtil::InverseEvaluate(EaseType::Linear, 0.5f);
    EXPECT_EQ(CountLogOfType(LogType_Error), errors);
}

// A float tween eases twice: the runner's curve value of the position, then the interpolator
// through the same curve. Kept: it is the tween's shape as designed, and its ends are exact.
TEST_F(EaseTest, AFloatTweenEasesItsPositionTwice)
{
    mr::Ref<GameFixture::FloatCell> cell = Cell(0.0f);
    GameObject& gameObject = Sleeping("tween");
    mr::Ref<GameFixture::AccessorProbeTween> tween = Add<GameFixture::AccessorProbeTween>(gameObject);
    tween->created = cell->Accessor();
    Wake(gameObject);
    tween->easing = EaseType::Smooth;
    tween->from = 0;
    tween->to = 10;
    struct Case
    {
        float position, value;
    };
    for (const Case& c : {Case{0, 0}, Case{0.25f, 10 * Smooth(Smooth(0.25f))}, Case{0.5f, 5}, Case{1, 10}})
    {
        tween->SetProgress(c.position);
        EXPECT_NEAR(cell->value, c.value, 1e-4f) << c.position;
    }
}
} // namespace
