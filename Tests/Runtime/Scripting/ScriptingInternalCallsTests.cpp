/*
 * Checks the fixed table of internal call names and the list that binds a registration routine to
 * each name. Names are reached by index, and a routine attached under a listed name takes that
 * name's slot. Running the list calls the attached routines in slot order, whatever order they
 * were attached in. The fake routines make that order visible by adding labels to one shared
 * vector, which a test has to clear before it runs them.
 */
#include "Runtime/Scripting/ScriptingInternalCalls.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Runtime/Logging/ConsoleCapture.h"

namespace
{
std::vector<std::string> g_Ran;

void RegisterFakePosition() { g_Ran.push_back("position"); }
void RegisterFakeDeltaTime() { g_Ran.push_back("deltaTime"); }
void RegisterFakeOther() { g_Ran.push_back("other"); }
} // namespace

TEST(InternalCallList, NamesCountAndOrder)
{
    // Indices 0 to 4 belong to Animation, so index 5 must open the next class. A name added or
    // dropped early in the table shifts these.
    EXPECT_STREQ(GetInternalCallName(0), "OndrelEngine.Animation::PlayDefaultAnimation");
    EXPECT_STREQ(GetInternalCallName(4), "OndrelEngine.Animation::GetStateAtIndex");
    EXPECT_STREQ(GetInternalCallName(5), "OndrelEngine.AnimationCurve::Evaluate");
    EXPECT_STREQ(GetInternalCallName(kInternalCallCount - 2), "OndrelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler");
    EXPECT_STREQ(GetInternalCallName(kInternalCallCount - 1), "OndrelEngine.OndrelLogWriter::WriteStringToOndrelLog");
    // The index just past the end gives null, not a read beyond the table.
    EXPECT_EQ(GetInternalCallName(kInternalCallCount), nullptr);

    // 97 managed classes, each in one contiguous run; no name twice.
    std::set<std::string> classes, names;
    std::string previousClass;
    int runs = 0;
    for (size_t i = 0; i < kInternalCallCount; ++i)
    {
        const std::string name = GetInternalCallName(i);
        const size_t separator = name.find("::");
        ASSERT_NE(separator, std::string::npos) << name;
        const std::string className = name.substr(0, separator);
        // The previous class starts empty, so the first name opens run 1. A class split in two
        // would give 98 runs while the set still held 97 classes.
        if (className != previousClass)
            ++runs;
        previousClass = className;
        classes.insert(className);
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_EQ(classes.size(), 97u);
    EXPECT_EQ(runs, 97);
    EXPECT_TRUE(names.count("OndrelEngine.Transform::INTERNAL_get_position"));
    EXPECT_TRUE(names.count("OndrelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_UserImage"));
}

TEST(InternalCallList, RoutinesRunInListOrderAndEachNameTakesOne)
{
    InternalCallRegistrationList list;
    g_Ran.clear();
    EXPECT_TRUE(list.Attach("OndrelEngine.Transform::INTERNAL_get_position", &RegisterFakePosition));
    EXPECT_TRUE(list.Attach("OndrelEngine.Time::get_deltaTime", &RegisterFakeDeltaTime));
    {
        ConsoleCapture capture;
        EXPECT_FALSE(list.Attach("OndrelEngine.Transform::NoSuchMethod", &RegisterFakeOther));
        EXPECT_NE(capture.console.find("An internal call was bound under a name the managed API does not list: OndrelEngine.Transform::NoSuchMethod"), std::string::npos);
        EXPECT_FALSE(list.Attach("OndrelEngine.Time::get_deltaTime", &RegisterFakeOther));
        EXPECT_NE(capture.console.find("The internal call OndrelEngine.Time::get_deltaTime already has a registration routine; the first one is kept."), std::string::npos);
        // A null name is refused like an unknown one.
        EXPECT_FALSE(list.Attach(nullptr, &RegisterFakeOther));
    }
    const int deltaTime = FindInternalCallIndex("OndrelEngine.Time::get_deltaTime");
    ASSERT_GE(deltaTime, 0);
    EXPECT_EQ(list.GetRoutine(deltaTime), &RegisterFakeDeltaTime);
    // The refused second attempt counts here, while the total below counts only names that hold a
    // routine.
    EXPECT_EQ(list.GetAttachCount(deltaTime), 2u);
    EXPECT_EQ(list.GetAttachedCount(), 2u);

    // Time comes before Transform in the list, whatever the order of attaching.
    EXPECT_EQ(list.RegisterAll(), 2u);
    // The label "other" is absent, so none of the refused routines ran.
    EXPECT_EQ(g_Ran, (std::vector<std::string>{"deltaTime", "position"}));
}
