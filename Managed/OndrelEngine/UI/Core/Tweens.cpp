// The transition records, the tween steps and their descriptions.
#include "Managed/OndrelEngine/UI/Core/Tweens.h"

#include <bit>

#include "Platform/ManagedRuntime/Boxing.h"

namespace OndrelEngine::UI
{
namespace
{
// Dividing by 255 maps 255 to exactly 1 and 128 to about 0.502. Nothing is clamped, so arguments
// must already lie in 0 to 255.
constexpr Color ControlColorFrom8Bit(int r, int g, int b, int a)
{
    return Color(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f);
}

// Creates the tween's event on first need, then adds the listener.
template <class E, class A>
void AddTweenListener(mr::Ref<E>& onChanged, mr::Ref<A> callback)
{
    // onChanged refers to the field inside the caller's record, so the new event is kept there and
    // later listeners join the same one.
    if (!onChanged.ObjectStart())
        onChanged = mr::New<E>();
    onChanged->AddListener(callback);
}

int32_t ControlColorHashOf(float value)
{
    // Negative and positive zero compare equal but differ in their bits, so both are hashed as
    // positive zero; any other value is hashed by its exact bit pattern.
    return static_cast<int32_t>(std::bit_cast<uint32_t>(value == 0.0f ? 0.0f : value));
}
} // namespace

ControlColors ControlColors::get_DefaultColors()
{
    // Every field is assigned below, so the result does not depend on what the record holds here.
    ControlColors colors;
    colors.normalColor = ControlColorFrom8Bit(255, 255, 255, 255);
    colors.highlightedColor = ControlColorFrom8Bit(245, 245, 245, 255);
    colors.pressedColor = ControlColorFrom8Bit(200, 200, 200, 255);
    // The same grey as the pressed colour; only the alpha of 128 / 255, about one half, sets the
    // two apart.
    colors.disabledColor = ControlColorFrom8Bit(200, 200, 200, 128);
    colors.colorScale = 1.0f;
    colors.fadeDuration = 0.1f;
    return colors;
}

bool ControlColors::Equals(const ControlColors& other) const
{
    // ChangeSetter::SetValueIfChanged relies on this test: a colour edit within the engine's
    // tolerance counts as no change and is not stored, while the smallest change of colorScale or
    // fadeDuration is. A NaN in either float makes the record unequal even to itself.
    return normalColor == other.normalColor && highlightedColor == other.highlightedColor && pressedColor == other.pressedColor &&
           disabledColor == other.disabledColor && colorScale == other.colorScale && fadeDuration == other.fadeDuration;
}

bool ControlColors::Equals(mr::Ref<mr::Object> other) const
{
    // The type is tested first, so that Unbox only ever sees a boxed ControlColors; an object of
    // another type is simply unequal.
    if (!mr::Is<ControlColors>(other))
        return false;
    return Equals(mr::Unbox<ControlColors>(other));
}

// Consistent with exact field equality (records equal in every field hash alike).
int32_t ControlColors::GetHashCode() const
{
    int32_t hash = 17;
    // Each step multiplies the running hash by 31 before adding the next channel, so position
    // counts: the same colours held in other states normally give another hash. A field added to
    // the record has to be added here and in Equals together.
    for (const Color& c : {normalColor, highlightedColor, pressedColor, disabledColor})
        for (float channel : {c.r, c.g, c.b, c.a})
            hash = hash * 31 + ControlColorHashOf(channel);
    hash = hash * 31 + ControlColorHashOf(colorScale);
    return hash * 31 + ControlColorHashOf(fadeDuration);
}

void ControlAnimationTriggers::ctor()
{
    Base::ctor();
    // A new object starts with these four names, so the triggers are non-null until a setter
    // replaces them.
    normalTrigger = mr::String::FromUtf8("Normal");
    highlightedTrigger = mr::String::FromUtf8("Highlighted");
    pressedTrigger = mr::String::FromUtf8("Pressed");
    disabledTrigger = mr::String::FromUtf8("Disabled");
}

// The first call creates the event in this record, which turns HasTarget true. Add the listener
// before handing the record to a runner: a copy taken while the event was still null does not see
// one created later.
void ColorTween::AddChangeListener(mr::Ref<System::Action<Color>> callback)
{
    AddTweenListener(onChanged, callback);
}

// Interpolates all four channels, then puts back the start value of those the mode leaves out.
// With start alpha 1, target alpha 0 and fraction 0.5, AllChannels sends alpha 0.5, while
// ColourOnly sends alpha 1 with the red, green and blue halfway.
void ColorTween::ApplyAt(float fraction) const
{
    // Without an event there is nobody to tell, and no object to invoke.
    if (!onChanged.ObjectStart())
        return;
    Color value = Color::Lerp(startColor, targetColor, std::clamp(fraction, 0.0f, 1.0f));
    // AllChannels matches neither branch and keeps the full interpolation.
    if (channels == ColorTweenChannels::ColourOnly)
        value.a = startColor.a;
    else if (channels == ColorTweenChannels::AlphaOnly)
    {
        value.r = startColor.r;
        value.g = startColor.g;
        value.b = startColor.b;
    }
    // The value goes to the listeners only; the record itself stays unchanged, so any fraction can
    // be applied in any order.
    onChanged->Invoke(value);
}

void FloatTween::AddChangeListener(mr::Ref<System::Action<float>> callback)
{
    AddTweenListener(onChanged, callback);
}

void FloatTween::ApplyAt(float fraction) const
{
    if (!onChanged.ObjectStart())
        return;
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    onChanged->Invoke(startValue + (targetValue - startValue) * f);
}
} // namespace OndrelEngine::UI

using OndrelEngine::UI::kUIAssembly;
using OndrelEngine::UI::kUINamespace;

// The fields are registered as private, although they are public members in C++; the properties of
// the same names go through the accessors.
MR_DESCRIBE_VALUE(OndrelEngine::UI::ControlColors, c)
{
    using OndrelEngine::UI::ControlColors;
    c.Name(kUIAssembly, kUINamespace, "ControlColors");
    MR_FIELD(c, normalColor, mr::Private);
    MR_FIELD(c, highlightedColor, mr::Private);
    MR_FIELD(c, pressedColor, mr::Private);
    MR_FIELD(c, disabledColor, mr::Private);
    MR_FIELD(c, colorScale, mr::Private);
    MR_FIELD(c, fadeDuration, mr::Private);
    MR_PROPERTY(c, normalColor);
    MR_PROPERTY(c, highlightedColor);
    MR_PROPERTY(c, pressedColor);
    MR_PROPERTY(c, disabledColor);
    MR_PROPERTY(c, colorScale);
    MR_PROPERTY(c, fadeDuration);
    // Registered with a getter only, since the defaults are built afresh on each call.
    MR_PROPERTY_GET(c, DefaultColors);
    // The cast picks the overload taking an object out of the two named Equals; the typed overload
    // is not registered.
    c.Method<static_cast<bool (ControlColors::*)(mr::Ref<mr::Object>) const>(&ControlColors::Equals)>("Equals", mr::Public);
    MR_METHOD(c, GetHashCode, mr::Public);
}

MR_DESCRIBE(OndrelEngine::UI::ControlAnimationTriggers, c)
{
    c.Name(kUIAssembly, kUINamespace, "ControlAnimationTriggers").Serializable();
    MR_FIELD(c, normalTrigger, mr::Private);
    MR_FIELD(c, highlightedTrigger, mr::Private);
    MR_FIELD(c, pressedTrigger, mr::Private);
    MR_FIELD(c, disabledTrigger, mr::Private);
    MR_CTOR(c, ctor);
    MR_PROPERTY(c, normalTrigger);
    MR_PROPERTY(c, highlightedTrigger);
    MR_PROPERTY(c, pressedTrigger);
    MR_PROPERTY(c, disabledTrigger);
}

MR_DESCRIBE_ENUM(OndrelEngine::UI::ColorTweenChannels, c)
{
    using OndrelEngine::UI::ColorTweenChannels;
    c.Name(kUIAssembly, kUINamespace, "ColorTweenChannels");
    // The names are registered as text, so a renamed or added enumerator must be changed here as
    // well as in the enumeration.
    c.Value("AllChannels", ColorTweenChannels::AllChannels)
        .Value("ColourOnly", ColorTweenChannels::ColourOnly)
        .Value("AlphaOnly", ColorTweenChannels::AlphaOnly);
}

MR_DESCRIBE(OndrelEngine::UI::ColorTweenEvent, c)
{
    c.Name(kUIAssembly, kUINamespace, "ColorTweenEvent");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(OndrelEngine::UI::FloatTweenEvent, c)
{
    c.Name(kUIAssembly, kUINamespace, "FloatTweenEvent");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE_VALUE(OndrelEngine::UI::ColorTween, c)
{
    c.Name(kUIAssembly, kUINamespace, "ColorTween");
    // The event is registered as private; listeners are added through AddChangeListener, which
    // also creates it.
    MR_FIELD(c, onChanged, mr::Private);
    MR_FIELD(c, startColor, mr::Private);
    MR_FIELD(c, targetColor, mr::Private);
    MR_FIELD(c, channels, mr::Private);
    MR_FIELD(c, duration, mr::Private);
    MR_FIELD(c, ignoreTimeScale, mr::Private);
    MR_PROPERTY(c, startColor);
    MR_PROPERTY(c, targetColor);
    // The property is named tweenMode while the field behind it is channels; the accessors in the
    // header join the two names.
    MR_PROPERTY(c, tweenMode);
    MR_PROPERTY(c, duration);
    MR_PROPERTY(c, ignoreTimeScale);
    MR_METHOD(c, HasTarget, mr::Public);
    MR_METHOD(c, AddChangeListener, mr::Public);
    MR_METHOD(c, ApplyAt, mr::Public);
}

// Mirrors the description of ColorTween except for the channel mode, which a single float does not
// have.
MR_DESCRIBE_VALUE(OndrelEngine::UI::FloatTween, c)
{
    c.Name(kUIAssembly, kUINamespace, "FloatTween");
    MR_FIELD(c, onChanged, mr::Private);
    MR_FIELD(c, startValue, mr::Private);
    MR_FIELD(c, targetValue, mr::Private);
    MR_FIELD(c, duration, mr::Private);
    MR_FIELD(c, ignoreTimeScale, mr::Private);
    MR_PROPERTY(c, startValue);
    MR_PROPERTY(c, targetValue);
    MR_PROPERTY(c, duration);
    MR_PROPERTY(c, ignoreTimeScale);
    MR_METHOD(c, HasTarget, mr::Public);
    MR_METHOD(c, AddChangeListener, mr::Public);
    MR_METHOD(c, ApplyAt, mr::Public);
}
