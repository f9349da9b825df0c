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
class FakeRegistrar : public Scripting::IInternalCallRegistrar
{
public:
    void RegisterInternalCall(const char* name, const void* function) override
    {
        order.push_back(name);
        functions[name] = function;
    }
    const void* Resolve(const char* name) const
    {
        auto found = functions.find(name);
        return found == functions.end() ? nullptr : found->second;
    }
    std::vector<std::string> order;
    std::map<std::string, const void*> functions;
};

void NativeGetPosition() {}
void NativeGetDeltaTime() {}
} // namespace

TEST(InternalCallList, NamesCountAndOrder)
{
    EXPECT_STREQ(GetInternalCallName(0), "OndrelEngine.Animation::PlayDefaultAnimation");
    EXPECT_STREQ(GetInternalCallName(4), "OndrelEngine.Animation::GetStateAtIndex");
    EXPECT_STREQ(GetInternalCallName(5), "OndrelEngine.AnimationCurve::Evaluate");
    EXPECT_STREQ(GetInternalCallName(617), "OndrelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler");
    EXPECT_STREQ(GetInternalCallName(618), "OndrelEngine.OndrelLogWriter::WriteStringToOndrelLog");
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

TEST(InternalCallList, OnlyBoundNamesReachTheRegistrarInListOrder)
{
    FakeRegistrar registrar;
    Scripting::IInternalCallRegistrar* previous = Scripting::SetInternalCallRegistrar(&registrar);
    const size_t missingBefore = GetUnimplementedInternalCallCount();
    const void* savedPosition = AttachInternalCallImplementation("OndrelEngine.Transform::INTERNAL_get_position", reinterpret_cast<const void*>(&NativeGetPosition));
    const void* savedDelta = AttachInternalCallImplementation("OndrelEngine.Time::get_deltaTime", reinterpret_cast<const void*>(&NativeGetDeltaTime));
    {
        ConsoleCapture capture;
        EXPECT_EQ(AttachInternalCallImplementation("OndrelEngine.Transform::NoSuchMethod", reinterpret_cast<const void*>(&NativeGetPosition)), nullptr);
        EXPECT_NE(capture.console.find("An internal call was bound under a name the managed API does not list: OndrelEngine.Transform::NoSuchMethod"), std::string::npos);
    }

    const size_t registered = RegisterAllInternalCalls();
    EXPECT_EQ(registered, registrar.order.size());
    EXPECT_EQ(registered, kInternalCallCount - GetUnimplementedInternalCallCount());
    // Time comes before Transform in the list.
    std::vector<std::string> ours;
    for (const std::string& name : registrar.order)
        if (name == "OndrelEngine.Transform::INTERNAL_get_position" || name == "OndrelEngine.Time::get_deltaTime")
            ours.push_back(name);
    EXPECT_EQ(ours, (std::vector<std::string>{"OndrelEngine.Time::get_deltaTime", "OndrelEngine.Transform::INTERNAL_get_position"}));
    EXPECT_EQ(registrar.Resolve("OndrelEngine.Transform::INTERNAL_get_position"), reinterpret_cast<const void*>(&NativeGetPosition));
    EXPECT_EQ(registrar.Resolve("OndrelEngine.Transform::INTERNAL_get_nothing"), nullptr);

    AttachInternalCallImplementation("OndrelEngine.Transform::INTERNAL_get_position", savedPosition);
    AttachInternalCallImplementation("OndrelEngine.Time::get_deltaTime", savedDelta);
    EXPECT_EQ(GetUnimplementedInternalCallCount(), missingBefore);
    Scripting::SetInternalCallRegistrar(previous);
    // The names the engine still lacks native functions for.
    std::printf("internal calls without a native function: %zu of %zu\n", GetUnimplementedInternalCallCount(), kInternalCallCount);
}
