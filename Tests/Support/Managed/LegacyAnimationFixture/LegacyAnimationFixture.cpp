/*
 * Turns calls on two script components into lines of text passed to ScriptFixture::Record, then
 * describes both classes and the Gait enum to the managed runtime under kAssembly. Handlers with a
 * number go through FormatValue, while the others build or pick their text directly. Step and Pair
 * exist on both components, so the class prefix tells which receiver ran.
 */
#include "Tests/Support/Managed/LegacyAnimationFixture/LegacyAnimationFixture.h"

#include <cstdio>
#include <string>

#include "Tests/Support/Managed/ScriptFixture/ScriptFixture.h"

using namespace LegacyAnimationFixture;

namespace
{
// Prints with %g, so 0.5f gives "Listener.Tick 0.5" and 3 gives "Listener.Count 3". Six
// significant digits are kept: 1234567 becomes 1.23457e+06. Text beyond 95 characters is cut.
std::string FormatValue(const char* tag, double value)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%s %g", tag, value);
    return text;
}
} // namespace

void Listener::Step() { ScriptFixture::Record("Listener.Step"); }
void Listener::Tick(float value) { ScriptFixture::Record(FormatValue("Listener.Tick", value).c_str()); }
void Listener::Count(int32_t value) { ScriptFixture::Record(FormatValue("Listener.Count", value).c_str()); }
void Listener::Say(mr::String text) { ScriptFixture::Record(("Listener.Say " + (text ? text.ToUtf8() : std::string("null"))).c_str()); }
// The enum is recorded as its number, so Gait::Trot gives "Listener.Pace 1".
void Listener::Pace(Gait gait) { ScriptFixture::Record(FormatValue("Listener.Pace", static_cast<int>(gait)).c_str()); }
void Listener::Touch(mr::Ref<OndrelEngine::Object> object) { ScriptFixture::Record(object ? "Listener.Touch object" : "Listener.Touch null"); }
// Both arguments are ignored; only the call itself is recorded.
void Listener::Pair(float, int32_t) { ScriptFixture::Record("Listener.Pair"); }
void Echo::Step() { ScriptFixture::Record("Echo.Step"); }
void Echo::Pair() { ScriptFixture::Record("Echo.Pair"); }

MR_DESCRIBE_ENUM(LegacyAnimationFixture::Gait, c)
{
    c.Name(kAssembly, "LegacyAnimationFixture", "Gait").Value("Walk", Gait::Walk).Value("Trot", Gait::Trot).Value("Gallop", Gait::Gallop);
}
MR_DESCRIBE(LegacyAnimationFixture::Listener, c)
{
    c.Name(kAssembly, "LegacyAnimationFixture", "Listener");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Step, mr::Public);
    MR_METHOD(c, Tick, mr::Public);
    MR_METHOD(c, Count, mr::Public);
    MR_METHOD(c, Say, mr::Public);
    MR_METHOD(c, Pace, mr::Public);
    MR_METHOD(c, Touch, mr::Public);
    MR_METHOD(c, Pair, mr::Public);
}
MR_DESCRIBE(LegacyAnimationFixture::Echo, c)
{
    c.Name(kAssembly, "LegacyAnimationFixture", "Echo");
    MR_CTOR(c, ctor);
    MR_METHOD(c, Step, mr::Public);
    MR_METHOD(c, Pair, mr::Public);
}
