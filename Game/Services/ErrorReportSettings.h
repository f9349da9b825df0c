// ErrorReportSettings: the error-report part of the analytics services. Record counts the game's
// captured errors against a per-run allowance, cleans them (quotes and line breaks) and hands them,
// with the configuration's log prefix, to the Message reporter, and to the log forwarding when
// asked. Any thread that logs may call Record (it touches only this object and the reporters).
#pragma once

#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/Collections/List.h"

namespace Brelloq
{
class ErrorReportSettings : public mr::Object
{
    MR_CLASS(ErrorReportSettings, mr::Object)
public:
    using TextList = System::Collections::Generic::List<mr::String>;
    // Between the prefix and the message, and between a message and its stack trace.
    static constexpr std::u16string_view kSeparator = u" | ";
    static constexpr std::u16string_view kStackSeparator = u" || ";
    // The forwarded entries' prefix, and the level they are sent at.
    static constexpr std::u16string_view kForwardPrefix = u"log: ";
    static constexpr int32_t kForwardLevel = 3;
    static constexpr int32_t kPlainLogType = 3;

    bool enabled;
    int32_t maxReports;
    bool includeStack;
    bool forward;
    int32_t reportCount;
    mr::Ref<TextList> captured;

    struct Statics
    {
        bool captureAll; // every recorded message also goes to captured
    };
    MR_STATICS(Statics)
public:
    void ctor() { Base::ctor(); }

    // Reports a log message (a null message or stack trace counts as empty).
    void Record(mr::String message, mr::String stackTrace, int32_t logType);
    // Log types 0 to 4 as report levels 1, 3, 2, 4, 0; any other as 3.
    static int32_t LogTypeToLevel(int32_t logType);
    // Double quotes become single quotes, line feeds and carriage returns spaces.
    static mr::String Clean(mr::String text);
};
} // namespace Brelloq
