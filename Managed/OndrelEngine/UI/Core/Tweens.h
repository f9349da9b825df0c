// The small value types behind visual transitions: the per-state colours and animator triggers of
// an interactive control (ControlColors, ControlAnimationTriggers), one interpolation of a colour
// or a float (ColorTween, FloatTween), and TweenRunner, which plays one tween at a time as a
// coroutine of a host component, frame by frame, in scaled or unscaled time. Main thread.
#pragma once

#include <algorithm>

#include "Managed/OndrelEngine/CoreModule/Debug.h"
#include "Managed/OndrelEngine/CoreModule/Events/OndrelEvent.h"
#include "Managed/OndrelEngine/CoreModule/GameObject.h"
#include "Managed/OndrelEngine/CoreModule/Math/Color.h"
#include "Managed/OndrelEngine/CoreModule/MonoBehaviour.h"
#include "Managed/OndrelEngine/CoreModule/Time.h"
#include "Managed/OndrelEngine/UI/Core/UiComponent.h"
#include "Platform/ManagedRuntime/Corlib/Exceptions.h"

namespace OndrelEngine::UI
{
// A plain value: assignment copies all colours and both floats, so editing a copy leaves the
// source alone. The fields have no initialisers here; get_DefaultColors supplies the starting
// values, such as a scale of 1 and a fade duration of 0.1.
struct ControlColors
{
    Color normalColor;
    Color highlightedColor;
    Color pressedColor;
    Color disabledColor;
    float colorScale;
    float fadeDuration;

    Color get_normalColor() const { return normalColor; }
    void set_normalColor(Color value) { normalColor = value; }
    Color get_highlightedColor() const { return highlightedColor; }
    void set_highlightedColor(Color value) { highlightedColor = value; }
    Color get_pressedColor() const { return pressedColor; }
    void set_pressedColor(Color value) { pressedColor = value; }
    Color get_disabledColor() const { return disabledColor; }
    void set_disabledColor(Color value) { disabledColor = value; }
    float get_colorScale() const { return colorScale; }
    void set_colorScale(float value) { colorScale = value; }
    float get_fadeDuration() const { return fadeDuration; }
    void set_fadeDuration(float value) { fadeDuration = value; }

    static ControlColors get_DefaultColors();
    // Colours compare approximately (the engine's colour equality), the two floats exactly.
    bool Equals(const ControlColors& other) const;
    // For boxed values: false for an object of another type, otherwise the same comparison as the
    // typed overload.
    bool Equals(mr::Ref<mr::Object> other) const;
    int32_t GetHashCode() const;
    // Both operators go through Equals, so two records whose colours differ by less than the
    // engine's tolerance are == and not !=.
    friend bool operator==(const ControlColors& a, const ControlColors& b) { return a.Equals(b); }
    friend bool operator!=(const ControlColors& a, const ControlColors& b) { return !a.Equals(b); }
};

// A reference type, unlike ControlColors: everyone holding the same object sees a trigger changed
// through one of its setters.
class ControlAnimationTriggers : public mr::Object
{
    MR_CLASS(ControlAnimationTriggers, mr::Object)
public:
    mr::String normalTrigger;
    mr::String highlightedTrigger;
    mr::String pressedTrigger;
    mr::String disabledTrigger;

    void ctor();
    mr::String get_normalTrigger() { return normalTrigger; }
    void set_normalTrigger(mr::String value) { normalTrigger = value; }
    mr::String get_highlightedTrigger() { return highlightedTrigger; }
    void set_highlightedTrigger(mr::String value) { highlightedTrigger = value; }
    mr::String get_pressedTrigger() { return pressedTrigger; }
    void set_pressedTrigger(mr::String value) { pressedTrigger = value; }
    mr::String get_disabledTrigger() { return disabledTrigger; }
    void set_disabledTrigger(mr::String value) { disabledTrigger = value; }
};

// Selects the channels that ColorTween::ApplyAt moves; the others stay at the start colour, not at
// the listener's current one. AllChannels is zero, so a zeroed record animates everything.
enum class ColorTweenChannels : int32_t
{
    AllChannels = 0,
    ColourOnly = 1,
    AlphaOnly = 2,
};

// Adds nothing to the base event but a named type, which AddTweenListener creates on first need.
class ColorTweenEvent : public Events::OndrelEvent<Color>
{
    MR_CLASS(ColorTweenEvent, Events::OndrelEvent<Color>)
public:
    void ctor() { Base::ctor(); }
};

class FloatTweenEvent : public Events::OndrelEvent<float>
{
    MR_CLASS(FloatTweenEvent, Events::OndrelEvent<float>)
public:
    void ctor() { Base::ctor(); }
};

// One interpolation, copied by value into the steps that play it. Copies share the event object
// once it exists, while colours, mode and duration are separate in each copy.
struct ColorTween
{
    // Null until the first AddChangeListener.
    mr::Ref<ColorTweenEvent> onChanged;
    Color startColor;
    Color targetColor;
    ColorTweenChannels channels;
    // Compared with the summed frame times in TweenSteps; zero or less sends the target value in
    // the first step.
    float duration;
    bool ignoreTimeScale;

    Color get_startColor() const { return startColor; }
    void set_startColor(Color value) { startColor = value; }
    Color get_targetColor() const { return targetColor; }
    void set_targetColor(Color value) { targetColor = value; }
    ColorTweenChannels get_tweenMode() const { return channels; }
    void set_tweenMode(ColorTweenChannels value) { channels = value; }
    float get_duration() const { return duration; }
    void set_duration(float value) { duration = value; }
    bool get_ignoreTimeScale() const { return ignoreTimeScale; }
    void set_ignoreTimeScale(bool value) { ignoreTimeScale = value; }

    // Tells that the event was created, not that it still has listeners. TweenSteps ends at once
    // when this is false.
    bool HasTarget() const { return onChanged.ObjectStart() != nullptr; }
    void AddChangeListener(mr::Ref<System::Action<Color>> callback);
    void ApplyAt(float fraction) const;
};

// Offers the same HasTarget, ApplyAt, duration and ignoreTimeScale as ColorTween; these are the
// members that TweenSteps needs from its type argument, so a new kind of tween must have them too.
struct FloatTween
{
    mr::Ref<FloatTweenEvent> onChanged;
    float startValue;
    float targetValue;
    float duration;
    bool ignoreTimeScale;

    float get_startValue() const { return startValue; }
    void set_startValue(float value) { startValue = value; }
    float get_targetValue() const { return targetValue; }
    void set_targetValue(float value) { targetValue = value; }
    float get_duration() const { return duration; }
    void set_duration(float value) { duration = value; }
    bool get_ignoreTimeScale() const { return ignoreTimeScale; }
    void set_ignoreTimeScale(bool value) { ignoreTimeScale = value; }

    bool HasTarget() const { return onChanged.ObjectStart() != nullptr; }
    void AddChangeListener(mr::Ref<System::Action<float>> callback);
    void ApplyAt(float fraction) const;
};

namespace TweenText
{
inline constexpr const char* kNoHost = "A tween runner has no host component to run its coroutine on; call AttachTo first.";
} // namespace TweenText

// The coroutine of one tween, stepped once per frame by the host: its own copy of the record and
// the elapsed time. The first value applied is one frame in; the last is exactly 1, in the step
// after the elapsed time reached the duration.
template <class T>
class TweenSteps : public mr::Object, public System::Collections::IEnumerator
{
    MR_CLASS(TweenSteps, mr::Object)
public:
    // A copy, so changing the caller's record after the start does not alter the running tween; a
    // listener added to the shared event does still take effect.
    T record;
    float elapsed;
    bool started;
    // Once set it stays set, and every later step returns false without applying anything.
    bool ended;

    void ctor(T tween)
    {
        Base::ctor();
        record = tween;
    }
    // With a duration of 0.1 and frames of 0.04, the steps bring elapsed to 0.04, 0.08 and 0.12
    // and apply 0.4, 0.8 and a clamped 1. The fourth step finds 0.12 not below 0.1, applies 1 once
    // more and returns false.
    bool MoveNext() override
    {
        if (ended)
            return false;
        if (!started)
        {
            started = true;
            elapsed = 0.0f;
            // Tested once, in the first step: with no event no value could reach anyone, so the
            // coroutine ends instead of running through the duration.
            if (!record.HasTarget())
            {
                ended = true;
                return false;
            }
        }
        // Also guards the division below, which is reached only with a duration above zero.
        if (elapsed < record.duration)
        {
            // The clock is chosen anew in each step from the record's flag. While the chosen delta
            // is 0, elapsed stands still and the same fraction is applied again each frame.
            elapsed += record.ignoreTimeScale ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
            record.ApplyAt(std::clamp(elapsed / record.duration, 0.0f, 1.0f));
            return true; // wait for the next frame
        }
        record.ApplyAt(1.0f);
        ended = true;
        return false;
    }
    // There is never an object to hand over; the result of MoveNext alone says whether the tween
    // goes on.
    mr::Ref<mr::Object> get_Current() override { return nullptr; }
    void Reset() override { mr::Throw<System::NotSupportedException>(mr::String::FromUtf8("A tween cannot be restarted.")); }
};

// Call AttachTo once, then StartTween as often as needed: each start replaces the tween before it,
// so two tweens of one runner never write to the same target in turn.
template <class T>
class TweenRunner : public mr::Object
{
    MR_CLASS(TweenRunner, mr::Object)
public:
    using EnumeratorRef = mr::Ref<System::Collections::IEnumerator>;
    mr::Ref<MonoBehaviour> host;
    // The very object passed to StartCoroutine, kept so that StopCoroutine can name it. It is not
    // cleared when a tween finishes by itself, so a non-null value does not prove that one is
    // still running.
    EnumeratorRef runningTween;

    void ctor() { Base::ctor(); }
    // StopTween asks whichever host is set at that moment, so stop a running tween before
    // attaching another host.
    void AttachTo(mr::Ref<MonoBehaviour> value) { host = value; }
    // Builds a new steps object for each call, so every tween counts its elapsed time from zero.
    static EnumeratorRef RunTween(T record) { return mr::Ref<System::Collections::IEnumerator>::FromObject(mr::New<TweenSteps<T>>(record).ObjectStart()); }

    void StartTween(T record)
    {
        // Holds for a host that was never attached as well as for a destroyed one. The tween is
        // dropped whole: not even its target value is applied.
        if (IsNull(host))
        {
            Debug::LogWarning(mr::String::FromUtf8(TweenText::kNoHost));
            return;
        }
        // Must come before the activity test, so that the old tween is ended on both paths and
        // cannot overwrite the value applied below.
        StopTween();
        // An inactive host gets no coroutine; the listeners receive the target value at once, and
        // runningTween stays null.
        if (!host->get_gameObject()->get_activeInHierarchy())
        {
            record.ApplyAt(1.0f);
            return;
        }
        // Stored before the coroutine starts, so a listener that calls StopTween from any step
        // finds the tween to stop.
        runningTween = RunTween(record);
        host->StartCoroutine(runningTween);
    }
    // Leaves the target at the last value applied; the end value is not sent. Calling it again, or
    // before any start, does nothing.
    void StopTween()
    {
        if (!runningTween.ObjectStart())
            return;
        // A destroyed host has ended its coroutines already.
        if (!IsNull(host))
            host->StopCoroutine(runningTween);
        // Cleared for a destroyed host too, so the reference is dropped and the next StopTween
        // returns early.
        runningTween = nullptr;
    }
};
} // namespace OndrelEngine::UI

MR_DESCRIBE_TEMPLATE((class T), OndrelEngine::UI::TweenSteps<T>, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TweenSteps`1").GenericInstance({mr::ClassOf<T>()}).Sealed();
    c.template Implements<System::Collections::IEnumerator>();
    MR_FIELD(c, record, mr::Private);
    MR_FIELD(c, elapsed, mr::Private);
    MR_FIELD(c, started, mr::Private);
    MR_FIELD(c, ended, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    // The null third argument leaves Current without a setter.
    c.Property("Current", MR_METHOD(c, get_Current, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, Reset, mr::Public).Virtual();
}

MR_DESCRIBE_TEMPLATE((class T), OndrelEngine::UI::TweenRunner<T>, c)
{
    c.Name(OndrelEngine::UI::kUIAssembly, OndrelEngine::UI::kUINamespace, "TweenRunner`1").GenericInstance({mr::ClassOf<T>()});
    MR_FIELD(c, host, mr::Private);
    MR_FIELD(c, runningTween, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, AttachTo, mr::Public);
    MR_METHOD(c, StartTween, mr::Public);
    MR_METHOD(c, StopTween, mr::Public);
    // Private to managed callers, who start tweens through StartTween, where the previous one is
    // stopped first.
    MR_STATIC_METHOD(c, RunTween, mr::Private);
}
