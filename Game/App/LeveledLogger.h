// LeveledLogger: the game's logger with numbered levels, reached through ILeveledLog. Level 0 is
// silent; errors log at levels 1, 3, 4 and 5 and throw at level 2; warnings log at levels 4 and
// 5 and notes at level 5. Severity maps a level to its report severity. Main thread.
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class ILeveledLog : public virtual mr::Interface
{
public:
    virtual void Error(int32_t level, mr::Ref<mr::Object> a, mr::Ref<mr::Object> b) = 0;
    virtual void Warning(int32_t level, mr::Ref<mr::Object> a, mr::Ref<mr::Object> b) = 0;
    virtual void Info(int32_t level, mr::Ref<mr::Object> a, mr::Ref<mr::Object> b) = 0;
};

class LeveledLogger : public mr::Object, public ILeveledLog
{
    MR_CLASS(LeveledLogger, mr::Object)
public:
    static constexpr std::u16string_view kErrorFormat = u"{0}: {1}";
    static constexpr std::u16string_view kWarningFormat = u"{0}: {1}";
    static constexpr std::u16string_view kInfoFormat = u"{0}: {1}";

    void ctor() { Base::ctor(); }
    void Error(int32_t level, mr::Ref<mr::Object> a, mr::Ref<mr::Object> b) override;
    void Warning(int32_t level, mr::Ref<mr::Object> a, mr::Ref<mr::Object> b) override;
    void Info(int32_t level, mr::Ref<mr::Object> a, mr::Ref<mr::Object> b) override;
    // [0, 1, 2, 2, 3, 3] for levels 0 to 5; 3 for any other level, negative ones included.
    static int32_t Severity(int32_t level);
};

// Two empty marker classes of the game's generic code.
class EmptyMarkerA : public mr::Object
{
    MR_CLASS(EmptyMarkerA, mr::Object)
public:
    void ctor() { Base::ctor(); }
};

class EmptyMarkerB : public mr::Object
{
    MR_CLASS(EmptyMarkerB, mr::Object)
public:
    void ctor() { Base::ctor(); }
};
} // namespace Brelloq
