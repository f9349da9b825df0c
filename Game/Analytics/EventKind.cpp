/*
 * Translates event kinds and message levels to their names, and kind names back to values. The
 * name tables are indexed by the enumeration's number, so their order must follow the declarations
 * in the header.
 */
#include "Game/Analytics/EventKind.h"

namespace Brelloq
{
namespace
{
constexpr std::u16string_view kEventKindNames[] = {u"User", u"Design", u"Business", u"Message"};
constexpr std::u16string_view kMessageLevelNames[] = {u"Critical", u"Error", u"Warning", u"Info", u"Debug"};
} // namespace

std::u16string_view EventKindName(EventKind kind)
{
    const int32_t index = static_cast<int32_t>(kind);
    return index >= 0 && index < kEventKindCount ? kEventKindNames[index] : std::u16string_view();
}

bool TryParseEventKind(std::u16string_view text, EventKind& kind)
{
    // The comparison is exact, so "user" does not match "User"; on failure kind keeps the value
    // the caller gave it.
    for (int32_t i = 0; i < kEventKindCount; ++i)
        if (kEventKindNames[i] == text)
        {
            kind = static_cast<EventKind>(i);
            return true;
        }
    return false;
}

std::u16string_view MessageLevelName(MessageLevel level)
{
    const int32_t index = static_cast<int32_t>(level);
    // The bound is the length of the level table and has to grow with it; -1 and 5 both give an
    // empty name.
    return index >= 0 && index < 5 ? kMessageLevelNames[index] : std::u16string_view();
}
} // namespace Brelloq

// These names repeat the table above, so a renamed kind must be changed in both places.
MR_DESCRIBE_ENUM(Brelloq::EventKind, c)
{
    using K = Brelloq::EventKind;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "EventKind")
        .Value("User", K::User)
        .Value("Design", K::Design)
        .Value("Business", K::Business)
        .Value("Message", K::Message);
}

MR_DESCRIBE_ENUM(Brelloq::MessageLevel, c)
{
    using L = Brelloq::MessageLevel;
    c.Name(Brelloq::kGameAssembly, Brelloq::kGameNamespace, "MessageLevel")
        .Value("Critical", L::Critical)
        .Value("Error", L::Error)
        .Value("Warning", L::Warning)
        .Value("Info", L::Info)
        .Value("Debug", L::Debug);
}
