/*
 * Gives the tween tests targets they can watch: a float cell that counts and optionally records
 * its writes, a companion that records its two tween hooks, and static methods that record or
 * throw. Tweens can reach the cell through an accessor built from its own Get and Set, so writes
 * made that way pass the same counter. The descriptions after the code register these and the
 * other tween fixtures with the managed runtime under the names that lookups use.
 */
#include "Tests/Support/Managed/GameFixture/TweenFixture.h"

#include <cstdio>
#include <string>

#include "Platform/ManagedRuntime/Corlib/Exceptions.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

namespace GameFixture
{
void FloatCell::Set(float written)
{
    // Value and count change before the record check, so a silent cell still counts its writes.
    value = written;
    ++writes;
    if (!record)
        return;
    // Four significant digits need at most 10 characters, as in -1.234e+38, so the text fits
    // easily.
    char text[48];
    // Rounding to four digits hides small float noise: 0.333333 is recorded as "write 0.3333".
    std::snprintf(text, sizeof text, "write %.4g", static_cast<double>(written));
    ScriptFixture::Record(text);
}

mr::Ref<Brelloq::ValueAccessor<float>> FloatCell::Accessor()
{
    // Both delegates are bound to this one reference, so reads and writes go to the same cell.
    mr::Ref<FloatCell> self(this);
    // Every call builds a new accessor with new delegates; two accessors of one cell still share
    // its value and write count.
    return mr::New<Brelloq::ValueAccessor<float>>(
        mr::New<System::Func<float>>(mr::Bind<&FloatCell::Get>(self)), mr::New<System::Action<float>>(mr::Bind<&FloatCell::Set>(self)));
}

void RecordingCompanion::OnTweenReady()
{
    // The object's name comes first, so the records of several companions can be told apart.
    ScriptFixture::Record((get_name().ToUtf8() + ".OnTweenReady").c_str());
}

void RecordingCompanion::OnTweenCompleted()
{
    ScriptFixture::Record((get_name().ToUtf8() + ".OnTweenCompleted").c_str());
}

void StaticTarget::Ping()
{
    ScriptFixture::Record("Ping");
}

void StaticTarget::Count(int32_t n)
{
    // The argument is part of the text, so Count(3) records "Count 3" and shows which value
    // arrived.
    ScriptFixture::Record(("Count " + std::to_string(n)).c_str());
}

void StaticTarget::Fail()
{
    // Throws before anything is recorded, so a failing call leaves no line of its own.
    mr::Throw<System::InvalidOperationException>(u"the target fails"_ms);
}
} // namespace GameFixture

MR_DESCRIBE(GameFixture::FloatCell, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "FloatCell");
    MR_FIELD(c, value, mr::Public);
    MR_FIELD(c, writes, mr::Public);
    MR_FIELD(c, record, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Get, mr::Public);
    MR_METHOD(c, Set, mr::Public);
    MR_METHOD(c, Accessor, mr::Public);
}

MR_DESCRIBE(GameFixture::AccessorProbeTween, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "AccessorProbeTween");
    MR_FIELD(c, created, mr::Public);
    MR_FIELD(c, fallback, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, CreateAccessor, mr::Protected).Virtual();
    MR_METHOD(c, FindDefaultTarget, mr::Protected).Virtual();
}

MR_DESCRIBE(GameFixture::RecordingCompanion, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "RecordingCompanion");
    MR_CTOR(c, ctor);
    MR_METHOD(c, OnTweenReady, mr::Public).Virtual();
    MR_METHOD(c, OnTweenCompleted, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::VectorProbeTween, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "VectorProbeTween");
    MR_CTOR(c, ctor);
}

// Describes an enumerator by hand, because its two current-value getters must share one managed
// name. The three interfaces are the generic and plain enumerator and the disposable.
MR_DESCRIBE(GameFixture::CountingTransition, c)
{
    using T = GameFixture::CountingTransition;
    c.Name(GameFixture::kAssembly, "GameFixture", "CountingTransition");
    c.Implements<System::Collections::Generic::IEnumerator<float>>();
    c.Implements<System::Collections::IEnumerator>();
    c.Implements<System::IDisposable>();
    MR_FIELD(c, steps, mr::Public);
    MR_FIELD(c, disposals, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, MoveNext, mr::Public).Virtual();
    // The Current property is tied to this getter and has no setter.
    c.Property("Current", c.template Method<&T::get_Current>("get_Current", mr::Public).Virtual().Info(), nullptr);
    // Registered under the same managed name as the getter above, though the C++ names differ.
    // Renaming either string would break the pair.
    c.template Method<&T::get_CurrentTyped>("get_Current", mr::Public).Virtual();
    MR_METHOD(c, Reset, mr::Public).Virtual();
    MR_METHOD(c, Dispose, mr::Public).Virtual();
}

MR_DESCRIBE(GameFixture::ScriptedCondition, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "ScriptedCondition");
    c.Implements<Brelloq::IGameCondition>();
    MR_FIELD(c, state, mr::Public);
    // Private, unlike state, so the handlers are meant to be reached through add_Changed and
    // remove_Changed.
    MR_FIELD(c, changed, mr::Private);
    MR_CTOR(c, ctor);
    MR_METHOD(c, add_Changed, mr::Public).Virtual();
    MR_METHOD(c, remove_Changed, mr::Public).Virtual();
    // State is read-only as a property; SetState is described as an ordinary method.
    c.Property("State", MR_METHOD(c, get_State, mr::Public).Virtual().Info(), nullptr);
    MR_METHOD(c, SetState, mr::Public);
}

MR_DESCRIBE(GameFixture::MemberHostBase, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "MemberHostBase");
    MR_FIELD(c, baseLevel, mr::Public);
    MR_FIELD(c, level, mr::Public);
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(GameFixture::MemberHost, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "MemberHost");
    MR_FIELD(c, hidden, mr::Private);
    MR_FIELD(c, shadow, mr::Public);
    MR_CTOR(c, ctor);
    // Here level is a property, while MemberHostBase describes a field with the same name. The
    // member tests depend on the names as written, so keep the two in step.
    MR_PROPERTY(c, level);
}

MR_DESCRIBE(GameFixture::FloatMemberTween, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "FloatMemberTween");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(GameFixture::ThresholdProbe, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "ThresholdProbe");
    MR_FIELD(c, value, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, ReadValue, mr::Protected).Virtual();
}

MR_DESCRIBE(GameFixture::RelayProbe, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "RelayProbe");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(GameFixture::RequiredLamp, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "RequiredLamp");
    MR_CTOR(c, ctor);
}

// Described with static methods and no constructor, since its methods are called without an
// instance.
MR_DESCRIBE(GameFixture::StaticTarget, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "StaticTarget");
    MR_STATIC_METHOD(c, Ping, mr::Public);
    MR_STATIC_METHOD(c, Count, mr::Public);
    MR_STATIC_METHOD(c, Fail, mr::Public);
}

MR_DESCRIBE(GameFixture::StaticTargetCall, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "StaticTargetCall");
    MR_CTOR(c, ctor);
}

// Describes the colour setter as a virtual method alongside the constructor.
MR_DESCRIBE(GameFixture::FadeGraphic, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "FadeGraphic");
    MR_CTOR(c, ctor);
    MR_METHOD(c, set_color, mr::Public).Virtual();
}
