// EventKind and MessageLevel: the four kinds of analytics event and the five severities of a
// Message event. A kind's name is its text wherever a kind is written (the offline store's lines);
// a level's name is what a Message event sends under its severity key. Any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"

namespace Brelloq
{
enum class EventKind : int32_t
{
    User = 0,     // player and device attributes, one per start-up
    Design = 1,   // an event id with an optional value
    Business = 2, // a purchase
    Message = 3,  // a text at a severity
};

inline constexpr int32_t kEventKindCount = 4;

enum class MessageLevel : int32_t
{
    Critical = 0,
    Error = 1,
    Warning = 2,
    Info = 3,
    Debug = 4,
};

// "User", "Design", "Business", "Message"; empty for a value outside the enumeration.
std::u16string_view EventKindName(EventKind kind);
// The kind whose name is text exactly; false when none is.
bool TryParseEventKind(std::u16string_view text, EventKind& kind);
// "Critical" … "Debug"; empty for a value outside the enumeration.
std::u16string_view MessageLevelName(MessageLevel level);
} // namespace Brelloq
