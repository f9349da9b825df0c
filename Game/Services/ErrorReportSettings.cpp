/*
 * Turns one log message into up to three entries for the Message reporter. Record replaces null
 * texts, may keep the raw message in a list, and then applies its gates before it counts, builds
 * and sends. Clean and LogTypeToLevel are stateless helpers for the text and the level. The
 * reporter and the user id come from AppServiceRoot's settings, the prefix from its configuration.
 */
#include "Game/Services/ErrorReportSettings.h"

#include "Game/Analytics/MessageReporter.h"
#include "Game/Services/AnalyticsConfig.h"
#include "Game/Services/AppServiceRoot.h"
#include "Game/Util/LiveObjects.h"

namespace Brelloq
{
int32_t ErrorReportSettings::LogTypeToLevel(int32_t logType)
{
    static constexpr int32_t kLevels[] = {1, 3, 2, 4, 0};
    return logType >= 0 && logType < 5 ? kLevels[logType] : 3;
}

mr::String ErrorReportSettings::Clean(mr::String text)
{
    if (!text)
        return mr::String::Empty();
    std::u16string cleaned(text.View());
    // Each replacement is one unit for one, so the length stays the same and a CR LF pair becomes
    // two spaces.
    for (char16_t& c : cleaned)
    {
        if (c == u'"')
            c = u'\'';
        else if (c == u'\n' || c == u'\r')
            c = u' ';
    }
    return mr::String::FromUtf16(cleaned.data(), cleaned.size());
}

void ErrorReportSettings::Record(mr::String message, mr::String stackTrace, int32_t logType)
{
    // A log handler that failed on a missing text would log again from inside the log.
    if (!message)
        message = mr::String::Empty();
    if (!stackTrace)
        stackTrace = mr::String::Empty();
    // This comes before the gates, so captureAll also keeps plain messages and those past the
    // allowance, uncleaned.
    if (S().captureAll)
    {
        if (!captured)
            captured = mr::New<TextList>();
        captured->Add(message);
    }
    // With maxReports 2 the third qualifying message stops here; with 0 none is sent.
    if (!enabled || logType == kPlainLogType || reportCount >= maxReports)
        return;
    ++reportCount;
    mr::Ref<AnalyticsConfig> config = AppServiceRoot::S().instance;
    mr::String prefix = config && config->buildName ? config->buildName : mr::String::Empty();
    mr::String text = mr::String::Concat(prefix, TextOf(kSeparator), Clean(message));
    mr::Ref<AnalyticsServices> settings = AppServiceRoot::S().settings;
    // Only report carries the stack trace; the forwarding below sends text, whatever includeStack
    // says.
    mr::String report = includeStack ? mr::String::Concat(text, TextOf(kStackSeparator), Clean(stackTrace)) : text;
    settings->messages->Report(report, LogTypeToLevel(logType));
    if (forward)
    {
        mr::String device = settings->identity->GetUserId();
        settings->messages->Report(mr::String::Concat(TextOf(kForwardPrefix), prefix, TextOf(kSeparator), device), kForwardLevel);
        settings->messages->Report(text, kForwardLevel);
    }
}
} // namespace Brelloq

MR_DESCRIBE(Brelloq::ErrorReportSettings, c)
{
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "ErrorReportSettings");
    MR_FIELD(c, enabled, mr::Public);
    MR_FIELD(c, maxReports, mr::Public);
    MR_FIELD(c, includeStack, mr::Public);
    MR_FIELD(c, forward, mr::Public);
    MR_FIELD(c, reportCount, mr::Public);
    MR_FIELD(c, captured, mr::Public);
    MR_STATIC_FIELD(c, captureAll, mr::Public);
    MR_CTOR(c, ctor);
    MR_METHOD(c, Record, mr::Public);
    MR_STATIC_METHOD(c, LogTypeToLevel, mr::Public);
    MR_STATIC_METHOD(c, Clean, mr::Public);
}
