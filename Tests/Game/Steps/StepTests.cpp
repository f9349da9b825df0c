// Step sequences and the simple steps in the harness at 1/60 s frames: the order table with the
// frames each entry started and ended in (a waiting pass, a run, pingPong and the second run's
// start), the arrays' shapes, the panel that starts hidden and shows itself, the delayed step,
// the toggle and the two trivial steps.
#include <string>
#include <vector>

#include "Game/Steps/DelayedStep.h"
#include "Game/Steps/EnableToggle.h"
#include "Game/Steps/ErrorStep.h"
#include "Game/Steps/PanelFader.h"
#include "Game/Steps/StepSequence.h"
#include "Game/Tweens/UiFadeTweener.h"
#include "Tests/Game/Tweens/TweenTestSupport.h"

namespace
{
using Brelloq::ArrayStepSequence;
using GameFixture::StepProbe;

class StepTest : public TweenTestSupport::TweenTest
{
public:
    // Frames count from here (the frame before the next step is 0).
    void StartCounting() { m_Base = harness.Clock().frameCount; }
    int m_Base = 0;
    // Three probes p1..p3 whose bodies last `frames` frames, recording only their starts and ends.
    std::vector<mr::Ref<StepProbe>> Probes(int32_t frames)
    {
        std::vector<mr::Ref<StepProbe>> probes;
        for (int i = 1; i <= 3; ++i)
        {
            mr::Ref<StepProbe> probe = Add<StepProbe>(harness.NewGameObject(("p" + std::to_string(i)).c_str()));
            probe->bodyFrames = frames;
            probes.push_back(probe);
        }
        return probes;
    }
    mr::Ref<ArrayStepSequence> Sequence(const std::vector<mr::Ref<StepProbe>>& probes, std::vector<float> delays, bool pingPong = false)
    {
        GameObject& gameObject = Sleeping("sequence");
        mr::Ref<ArrayStepSequence> sequence = Add<ArrayStepSequence>(gameObject);
        sequence->steps = mr::Array<mr::Ref<Brelloq::GameBehaviourBase>>::New(static_cast<int32_t>(probes.size()));
        for (size_t i = 0; i < probes.size(); ++i)
            sequence->steps[static_cast<int32_t>(i)] = mr::Ref<Brelloq::GameBehaviourBase>(probes[i]);
        sequence->delays = mr::Array<float>::New(static_cast<int32_t>(delays.size()));
        for (size_t i = 0; i < delays.size(); ++i)
            sequence->delays[static_cast<int32_t>(i)] = delays[i];
        sequence->pingPong = pingPong;
        Wake(gameObject);
        return sequence;
    }
    // The starts ("pN start") and ends ("pN end") recorded so far, with their frames.
    std::vector<std::string> StartsAndEnds()
    {
        std::vector<std::string> kept;
        for (const std::string& line : TakeFrames())
        {
            const std::string tag = line.substr(line.find(' ') + 1);
            const std::string frame = std::to_string(std::stoi(line) - m_Base);
            if (tag.find(".CanActivate") != std::string::npos)
                kept.push_back(frame + " " + tag.substr(0, tag.find('.')) + " start");
            else if (tag.find(".Finished") != std::string::npos && tag.find("Finished(") != std::string::npos)
                kept.push_back(frame + " " + tag.substr(0, tag.find('.')) + " end");
            else if (tag == "sequence end")
                kept.push_back(frame + " sequence end");
        }
        return kept;
    }
};

TEST_F(StepTest, SequenceOrderTable)
{
    // A waiting pass over delays 0, -1, 0: p1 and p2 start together, the pass waits for p2, then
    // p3 starts; the pass ends once nothing runs.
    {
        std::vector<mr::Ref<StepProbe>> probes = Probes(3);
        mr::Ref<ArrayStepSequence> sequence = Sequence(probes, {0.0f, -1.0f, 0.0f});
        sequence->add_Finished(GameTestSupport::Recording("sequence end"));
        TakeFrames();
        StartCounting();
        sequence->Activate();
        Frames(14);
        // (A step's first body frame is the one after its start; a body of 3 frames ends in the
        // fourth, and the pass, stepped after it in that frame, starts p3 at once.)
        EXPECT_EQ(StartsAndEnds(), (std::vector<std::string>{"1 p1 start", "1 p2 start", "5 p1 end", "5 p2 end", "5 p3 start", "9 p3 end",
                                       "9 sequence end"}));
        harness.DestroyAllObjects();
    }
    // Through Run all three start in the one call: Run never waits; then each is completed.
    {
        std::vector<mr::Ref<StepProbe>> probes = Probes(3);
        mr::Ref<ArrayStepSequence> sequence = Sequence(probes, {0.0f, -1.0f, 0.0f});
        TakeFrames();
        StartCounting();
        sequence->Run(nullptr);
        EXPECT_EQ(StartsAndEnds(), (std::vector<std::string>{"0 p1 start", "0 p2 start", "0 p3 start"}));
        for (const mr::Ref<StepProbe>& probe : probes)
        {
            EXPECT_TRUE(probe->get_State());
        }
        harness.DestroyAllObjects();
    }
    // pingPong: the second pass visits the entries backwards.
    {
        std::vector<mr::Ref<StepProbe>> probes = Probes(1);
        mr::Ref<ArrayStepSequence> sequence = Sequence(probes, {-1.0f, -1.0f, -1.0f}, true);
        sequence->Activate();
        Frames(12);
        TakeFrames();
        sequence->Activate();
        Frames(12);
        std::vector<std::string> starts;
        for (const std::string& line : StartsAndEnds())
            if (line.find("start") != std::string::npos)
                starts.push_back(line.substr(line.find(' ') + 1));
        EXPECT_EQ(starts, (std::vector<std::string>{"p3 start", "p2 start", "p1 start"}));
        harness.DestroyAllObjects();
    }
    // Without pingPong, after a finished pass a Run starts at the second entry (the pass left the
    // place at 0 and Run moves on before starting), whereas a new pass starts at the first.
    {
        std::vector<mr::Ref<StepProbe>> probes = Probes(1);
        mr::Ref<ArrayStepSequence> sequence = Sequence(probes, {0.0f, 0.0f, 0.0f});
        sequence->Activate();
        Frames(8);
        TakeFrames();
        StartCounting();
        EXPECT_EQ(sequence->index, 0);
        sequence->Run(nullptr);
        EXPECT_EQ(StartsAndEnds(), (std::vector<std::string>{"0 p2 start", "0 p3 start"}));
        Frames(4);
        TakeFrames();
        sequence->index = 3; // as a finished pass leaves it before its end
        sequence->OnStepTaskFinished(false);
        StartCounting();
        sequence->Activate();
        Frames(2);
        EXPECT_EQ(StartsAndEnds().front(), "1 p1 start");
    }
}

TEST_F(StepTest, TheArraysShapeTheEntries)
{
    std::vector<mr::Ref<StepProbe>> probes = Probes(1);
    // No delays: three entries of delay 0 (plus the random extra, here 0 to 0).
    mr::Ref<ArrayStepSequence> plain = Sequence(probes, {});
    ASSERT_EQ(plain->entries->get_Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(plain->entries->get_Item(i)->delay, 0.0f);
    }
    EXPECT_FALSE(plain->completeOnRestart);
    // Different lengths: one error and an empty sequence, which runs nothing.
    harness.Log().Clear();
    mr::Ref<ArrayStepSequence> mismatched = Sequence(probes, {0.0f, 1.0f});
    EXPECT_EQ(mismatched->entries->get_Count(), 0);
    EXPECT_EQ(Count("the steps and the delays differ in length"), 1);
    EXPECT_EQ(Errors(), 1);
    TakeFrames();
    mismatched->Activate();
    Frames(3);
    EXPECT_TRUE(StartsAndEnds().empty());
    // A missing step: reported at set-up, skipped when the pass runs and when it waits.
    harness.Log().Clear();
    std::vector<mr::Ref<StepProbe>> withGap = {probes[0], nullptr, probes[2]};
    mr::Ref<ArrayStepSequence> gapped = Sequence(withGap, {0.0f, -1.0f, 0.0f});
    EXPECT_EQ(Count("an entry has no step"), 1);
    TakeFrames();
    StartCounting();
    gapped->Activate();
    Frames(6);
    EXPECT_EQ(StartsAndEnds(), (std::vector<std::string>{"1 p1 start", "1 p3 start", "3 p1 end", "3 p3 end"}));
    EXPECT_EQ(Errors(), 1);
    // The sequence's speed multiplies its steps' at set-up.
    EXPECT_EQ(probes[0]->speed, 1.0f);
}

TEST_F(StepTest, PanelFaderStartsHiddenAndShowsItselfThroughItsFade)
{
    for (bool autoStart : {false, true})
    {
        SCOPED_TRACE(autoStart ? "auto-start" : "no auto-start");
        GameObject& panel = Sleeping("panel");
        mr::Ref<OndrelEngine::GameObject> managed = GameTestSupport::Wrap<OndrelEngine::GameObject>(panel);
        mr::Ref<OndrelEngine::CanvasGroup> group = StandInOn<OndrelEngine::CanvasGroup>(panel);
        group->set_alpha(1.0f);
        mr::Ref<Brelloq::PanelFader> fader = Add<Brelloq::PanelFader>(panel);
        fader->listenToAppFlow = autoStart;
        mr::Ref<Brelloq::UiFadeTweener> fade = Add<Brelloq::UiFadeTweener>(panel);
        fade->easing = Brelloq::EaseType::Linear;
        fade->to = 1.0f;
        Wake(panel);
        EXPECT_FALSE(managed->get_activeSelf());
        EXPECT_EQ(fader->showStep, mr::Ref<Brelloq::GameBehaviourBase>(fade));
        EXPECT_FALSE(fader->listenToAppFlow);
        EXPECT_EQ(fade->initialValue, 0.0f); // hidden before the fade took its start
        EXPECT_EQ(group->get_alpha(), autoStart ? 1.0f : 0.0f);
        harness.DestroyAllObjects();
    }
    EXPECT_EQ(Errors(), 0);
}

TEST_F(StepTest, DelayedStepToggleAndTheTrivialSteps)
{
    // The delayed step waits its activation delay, starts its target, and completes it a frame
    // later; without a target it logs once and ends.
    mr::Ref<StepProbe> target = Add<StepProbe>(harness.NewGameObject("target"));
    target->bodyFrames = 100;
    mr::Ref<Brelloq::DelayedStep> delayed = Add<Brelloq::DelayedStep>(harness.NewGameObject("delayed"));
    delayed->target = mr::Ref<Brelloq::GameBehaviourBase>(target);
    delayed->activationDelay = 0.1f;
    TakeFrames();
    delayed->Activate();
    Frames(12);
    // The task steps first a frame after the activation; 0.1 s (6 frames) later the body starts
    // the target, and completes it a frame after.
    std::vector<std::string> targetRecords;
    for (const std::string& line : TakeFrames())
        if (line.find("Body") == std::string::npos)
            targetRecords.push_back(line);
    EXPECT_EQ(targetRecords, (std::vector<std::string>{"7 target.CanActivate(off)", "8 target.OnSkipped", "8 target.ApplyCompletion(null)",
                                 "9 target.Finished(true)"}));
    EXPECT_FALSE(delayed->CompleteWhenForced());
    mr::Ref<Brelloq::DelayedStep> aimless = Add<Brelloq::DelayedStep>(harness.NewGameObject("aimless"));
    aimless->Activate();
    Frames(3);
    aimless->Activate();
    Frames(3);
    EXPECT_EQ(Count("DelayedStep: no step to start"), 1);

    // The toggle flips each listed behaviour when it runs; RunOnce only while auto-start is set.
    mr::Ref<StepProbe> a = Add<StepProbe>(harness.NewGameObject("a"));
    mr::Ref<Brelloq::EnableToggle> toggle = Add<Brelloq::EnableToggle>(harness.NewGameObject("toggle"));
    toggle->behaviours->Add(mr::Ref<OndrelEngine::Behaviour>(a));
    toggle->behaviours->Add(nullptr);
    toggle->Run();
    EXPECT_FALSE(a->get_enabled());
    toggle->listenToAppFlow = true;
    toggle->RunOnce(nullptr);
    toggle->RunOnce(nullptr);
    EXPECT_TRUE(a->get_enabled());

    // The error step logs one error naming itself when it runs; the always step completes when
    // forced.
    harness.Log().Clear();
    mr::Ref<Brelloq::ErrorStep> error = Add<Brelloq::ErrorStep>(harness.NewGameObject("never"));
    error->Activate();
    Frames(2);
    EXPECT_EQ(Count("ErrorStep: this step should not run: /"), 1);
    EXPECT_EQ(Errors(), 1);
    EXPECT_TRUE(Add<Brelloq::AlwaysStep>(harness.NewGameObject("always"))->CompleteWhenForced());
}
} // namespace
