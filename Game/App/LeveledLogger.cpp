/*
 * Joins two objects into one "first: second" line and passes it to the engine's log when the level
 * given with the call allows it. The logger keeps no level of its own, so the caller supplies it
 * every time. For errors the levels are not a rising scale: 1 logs, 2 throws and 3 logs again.
 */
#include "Game/App/LeveledLogger.h"

#include "Game/Util/LiveObjects.h"
#include "Managed/OndrelEngine/CoreModule/Debug.h"

namespace Brelloq
{
void LeveledLogger::Error(int32_t level, mr::Ref<mr::Object> a, mr::Ref<mr::Object> b)
{
    // Leaves before formatting, so a silent call builds no text.
    if (level == 0)
        return;
    mr::String message = mr::String::Format(TextOf(kErrorFormat), a, b);
    // At level 2 the exception goes to the caller, and the code after its Error call does not run.
    // A level such as 6 or -1 matches neither branch and ends without output.
    if (level == 1 || level == 3 || level == 4 || level == 5)
        OndrelEngine::Debug::LogError(message);
    else if (level == 2)
        mr::Throw<System::Exception>(message);
}

void LeveledLogger::Warning(int32_t level, mr::Ref<mr::Object> a, mr::Ref<mr::Object> b)
{
    if (level == 4 || level == 5)
        OndrelEngine::Debug::LogWarning(mr::String::Format(TextOf(kWarningFormat), a, b));
}

void LeveledLogger::Info(int32_t level, mr::Ref<mr::Object> a, mr::Ref<mr::Object> b)
{
    if (level == 5)
        OndrelEngine::Debug::Log(mr::String::Format(TextOf(kInfoFormat), a, b));
}

int32_t LeveledLogger::Severity(int32_t level)
{
    static constexpr int32_t kSeverities[] = {0, 1, 2, 2, 3, 3};
    // Unsigned, so that a negative level is out of the table too.
    const uint32_t index = static_cast<uint32_t>(level);
    // Level 3 reads entry 3 and gives 2. Level -1 becomes 4294967295, fails the bound and gives 3.
    return index < 6 ? kSeverities[index] : 3;
}
} // namespace Brelloq

MR_DESCRIBE_INTERFACE(Brelloq::ILeveledLog, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ILeveledLog");
    MR_METHOD(c, Error, mr::Public).Virtual();
    MR_METHOD(c, Warning, mr::Public).Virtual();
    MR_METHOD(c, Info, mr::Public).Virtual();
}

MR_DESCRIBE(Brelloq::LeveledLogger, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "LeveledLogger");
    c.Implements<Brelloq::ILeveledLog>();
    MR_CTOR(c, ctor);
    MR_METHOD(c, Error, mr::Public).Virtual();
    MR_METHOD(c, Warning, mr::Public).Virtual();
    MR_METHOD(c, Info, mr::Public).Virtual();
    MR_STATIC_METHOD(c, Severity, mr::Public);
}

MR_DESCRIBE(Brelloq::EmptyMarkerA, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EmptyMarkerA");
    MR_CTOR(c, ctor);
}

MR_DESCRIBE(Brelloq::EmptyMarkerB, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EmptyMarkerB");
    MR_CTOR(c, ctor);
}
