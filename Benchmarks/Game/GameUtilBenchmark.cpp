// The game utilities' costly paths in the script harness, each beside the plainest way to do the
// same work in the same program: GameUtil.WrapText of a 64 KiB text of words at width 40 beside a
// C++ loop that builds a std::u16string with a line feed after every 40 units; ObjectUtil's lazy
// child walk over 10,000 transforms six levels deep beside a hand-written recursive walk through
// Transform.GetChild; and ObjectUtil.FitTextToRect shrinking a label by 20 points beside one
// preferred-width query of the same label (the label measures through a native that lays its
// characters out).
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "Game/Util/GameUtil.h"
#include "Game/Util/ObjectUtil.h"
#include "Managed/OndrelEngine/CoreModule/RectTransform.h"
#include "Managed/OndrelEngine/UI/Graphics/TextGraphic.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Runtime/Logging/ConsoleCapture.h"
#include "Tests/Support/FakeTextGenerator.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace
{
using TransformRef = mr::Ref<OndrelEngine::Transform>;

constexpr int32_t kWrapWidth = 40;

// Words of 2 to 11 letters separated by single spaces, 64 KiB of UTF-16 units.
const std::u16string& WordText()
{
    static const std::u16string text = [] {
        std::u16string out;
        for (int i = 0; out.size() < 64 * 1024; ++i)
        {
            out.append(static_cast<size_t>(2 + (i * 7) % 10), static_cast<char16_t>(u'a' + i % 26));
            out.push_back(u' ');
        }
        out.resize(64 * 1024);
        return out;
    }();
    return text;
}

void BM_WrapText64KiBWidth40_Engine(benchmark::State& state)
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness({"Game.dll"});
    const mr::String text = mr::String::FromUtf16(WordText().data(), WordText().size());
    for (auto _ : state)
    {
        mr::String wrapped = Brelloq::GameUtil::WrapText(text, kWrapWidth);
        benchmark::DoNotOptimize(wrapped.ObjectStart());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(WordText().size() * 2));
}
BENCHMARK(BM_WrapText64KiBWidth40_Engine)->Unit(benchmark::kMicrosecond);

void BM_WrapText64KiBWidth40_Baseline(benchmark::State& state)
{
    const std::u16string& text = WordText();
    for (auto _ : state)
    {
        std::u16string out;
        out.reserve(text.size() + text.size() / kWrapWidth + 1);
        for (size_t at = 0; at < text.size(); at += kWrapWidth)
        {
            out.append(text, at, kWrapWidth);
            out.push_back(u'\n');
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(BM_WrapText64KiBWidth40_Baseline)->Unit(benchmark::kMicrosecond);

// 10,000 transforms under one root, filled depth first with five children per object down to depth
// 6; one leaf in eight is inactive (the walk skips it).
struct TreeWorld
{
    static constexpr int kFanOut = 5;
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll"}};
    TransformRef root;
    int made = 0;

    TreeWorld()
    {
        root = Make("root", nullptr);
        Grow(root, 1);
    }
    ~TreeWorld() { harness.DestroyAllObjects(); }
    TransformRef Make(const char* name, TransformRef parent, bool active = true)
    {
        ++made;
        mr::Ref<OndrelEngine::GameObject> object = mr::New<OndrelEngine::GameObject>(mr::String::FromUtf8(name));
        if (parent)
            object->get_transform()->SetParent(parent, false);
        if (!active)
            object->SetActive(false);
        return object->get_transform();
    }
    void Grow(TransformRef parent, int depth)
    {
        for (int i = 0; i < kFanOut && made < 10000; ++i)
        {
            TransformRef child = Make("node", parent, depth < 6 || made % 8 != 0);
            if (depth < 6)
                Grow(child, depth + 1);
        }
    }
};

int CountByHand(TransformRef transform)
{
    int count = 0;
    const int32_t children = transform->get_childCount();
    for (int32_t i = 0; i < children; ++i)
    {
        TransformRef child = transform->GetChild(i);
        if (!child->get_gameObject()->get_activeSelf())
            continue;
        count += 1 + CountByHand(child);
    }
    return count;
}

void BM_ChildWalk10000Depth6_Engine(benchmark::State& state)
{
    TreeWorld world;
    int count = 0;
    for (auto _ : state)
    {
        count = 0;
        for (TransformRef t : mr::Foreach(Brelloq::ObjectUtil::GetChildren(world.root, true, false)))
        {
            benchmark::DoNotOptimize(t.ObjectStart());
            ++count;
        }
    }
    state.counters["visited"] = count;
}
BENCHMARK(BM_ChildWalk10000Depth6_Engine)->Unit(benchmark::kMicrosecond);

void BM_ChildWalk10000Depth6_Baseline(benchmark::State& state)
{
    TreeWorld world;
    int count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(count = CountByHand(world.root));
    state.counters["visited"] = count;
}
BENCHMARK(BM_ChildWalk10000Depth6_Baseline)->Unit(benchmark::kMicrosecond);

// The measuring native lays the label's characters out as a text generator does, one advance per
// character (half a point per point of size, a quarter for a space): a preferred-width query costs
// a walk over the text, as it does in the engine. A sentence of 120 characters at 60 points in a
// rectangle that holds it at 40 points: the fit shrinks it one point at a time, 20 steps.
float AdvanceOf(char16_t c)
{
    static const auto table = [] {
        std::array<float, 128> advances;
        advances.fill(0.5f);
        advances[' '] = 0.25f;
        return advances;
    }();
    return c < 128 ? table[c] : 0.5f;
}

float LaidOutWidth(mr::String text, int32_t size)
{
    float width = 0.0f;
    for (char16_t c : text.View())
        width += AdvanceOf(c);
    return width * static_cast<float>(size);
}

struct LabelWorld
{
    ConsoleCapture quiet;
    ScriptHarness::Harness harness{{"Game.dll", "OndrelEngine.UIModule.dll", "OndrelEngine.TextRenderingModule.dll", "OndrelEngine.UI.dll"}};
    // The generator measures with the same advances as the baseline: width by LaidOutWidth,
    // height size x 1.2.
    FakeTextGenerator::Natives generator;
    mr::Ref<OndrelEngine::UI::TextGraphic> label;

    static constexpr int32_t kStart = 60;
    static constexpr int32_t kFitted = 40;

    LabelWorld()
    {
        std::string sentence;
        while (sentence.size() < 120)
            sentence += "a fitted label says what it must ";
        sentence.resize(120);
        const mr::String text = mr::String::FromUtf8(sentence.c_str());
        GameObject& native = harness.NewGameObject("label", false);
        auto object = mr::Ref<OndrelEngine::GameObject>::FromObject(static_cast<mr::Object*>(Scripting::GetOrCreateWrapperForObject(&native)));
        auto rect = mr::As<OndrelEngine::RectTransform>(mr::Ref<mr::Object>(object->AddComponent(mr::TypeOf<OndrelEngine::RectTransform>())));
        rect->set_sizeDelta(OndrelEngine::Vector2(LaidOutWidth(text, kFitted) + 0.5f, 200.0f));
        label = mr::Ref<OndrelEngine::UI::TextGraphic>::FromObject(
            static_cast<mr::Object*>(harness.AddScript<OndrelEngine::UI::TextGraphic>(native, false)->GetInstance()));
        FakeTextGenerator::g_Script.measureWidth = &LaidOutWidth;
        label->fontSettings->font = generator.LiveFont(harness);
        native.Activate();
        label->set_Text(text);
    }
    ~LabelWorld() { harness.DestroyAllObjects(); }
};

void BM_FitTextTwentySteps_Engine(benchmark::State& state)
{
    LabelWorld world;
    int32_t fitted = 0;
    for (auto _ : state)
    {
        world.label->fontSettings->fontSize = LabelWorld::kStart; // back to the start without a rebuild mark
        fitted = Brelloq::ObjectUtil::FitTextToRect(world.label, 1.0f);
    }
    if (fitted != LabelWorld::kFitted)
        state.SkipWithError("the label did not fit in 20 steps");
}
BENCHMARK(BM_FitTextTwentySteps_Engine)->Unit(benchmark::kMicrosecond);

void BM_FitTextTwentySteps_Baseline(benchmark::State& state)
{
    LabelWorld world;
    world.label->set_FontSize(LabelWorld::kStart);
    for (auto _ : state)
        benchmark::DoNotOptimize(world.label->get_PreferredWidth());
}
BENCHMARK(BM_FitTextTwentySteps_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
