/*
 * Logs the three ways a delta can reach the scripted value and adds the delta to it. Each call
 * first appends a line with the object's name to a list shared by all instances, then changes the
 * value, so a test can check both the order of calls across objects and the result.
 */
#include "Tests/Support/Managed/GameFixture/TrackFixture.h"

#include <cstdio>

#include "Tests/Support/Managed/GameFixture/GameFixture.h"

namespace GameFixture
{
namespace
{
std::string Number(float x)
{
    // %g needs at most 12 characters for a float, such as -1.23457e+38, and drops trailing zeros:
    // 0.5 becomes "0.5".
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(x));
    return text;
}
} // namespace

void ScriptedValue::Apply(bool notify, float delta)
{
    // An object named Knob that gets 0.25 with notify set logs "Knob apply 0.25 notify"; without
    // it the last word is left out.
    heard.push_back(get_name().ToUtf8() + " apply " + Number(delta) + (notify ? " notify" : ""));
    // The full delta is added: neither share nor the range is applied here, so a caller that wants
    // the limit must ask Limit first. With share 0.5, Limit turns 0.4 into 0.2, while Apply of 0.4
    // adds 0.4.
    value += delta;
}

void ScriptedValue::ApplyDelta(float delta)
{
    heard.push_back(get_name().ToUtf8() + " delta " + Number(delta));
    value += delta;
}

void ScriptedValue::Push(float delta)
{
    heard.push_back(get_name().ToUtf8() + " push " + Number(delta));
    value += delta;
}
} // namespace GameFixture

MR_DESCRIBE(GameFixture::ScriptedValue, c)
{
    c.Name(GameFixture::kAssembly, "GameFixture", "ScriptedValue").Implements<Brelloq::IFloatValue>().Implements<Brelloq::IRangedValue>();
    MR_FIELD(c, value, mr::Public);
    MR_FIELD(c, scale, mr::Public);
    MR_FIELD(c, minimum, mr::Public);
    MR_FIELD(c, maximum, mr::Public);
    MR_FIELD(c, cyclic, mr::Public);
    MR_FIELD(c, smoothed, mr::Public);
    MR_FIELD(c, idle, mr::Public);
    MR_FIELD(c, share, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, get_Value, mr::Public).Virtual();
    MR_METHOD(c, set_Value, mr::Public).Virtual();
    MR_METHOD(c, get_Scale, mr::Public).Virtual();
    MR_METHOD(c, Apply, mr::Public).Virtual();
    MR_METHOD(c, Limit, mr::Public).Virtual();
    MR_METHOD(c, ApplyDelta, mr::Public).Virtual();
    MR_METHOD(c, Push, mr::Public).Virtual();
    MR_METHOD(c, get_Min, mr::Public).Virtual();
    MR_METHOD(c, get_Max, mr::Public).Virtual();
    MR_METHOD(c, get_IsCyclic, mr::Public).Virtual();
    MR_METHOD(c, get_IsSmoothed, mr::Public).Virtual();
    MR_METHOD(c, get_IsIdle, mr::Public).Virtual();
}
