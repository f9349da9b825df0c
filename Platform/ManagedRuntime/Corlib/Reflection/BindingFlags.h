// System.Reflection.BindingFlags: which members a reflective search or call considers.
// Plain values; any thread.
#pragma once

#include <cstdint>

namespace System::Reflection {

enum class BindingFlags : int32_t {
    Default = 0,
    IgnoreCase = 1,
    DeclaredOnly = 2,
    Instance = 4,
    Static = 8,
    Public = 16,
    NonPublic = 32,
    FlattenHierarchy = 64,
    InvokeMethod = 256,
    CreateInstance = 512,
    GetField = 1024,
    SetField = 2048,
    GetProperty = 4096,
    SetProperty = 8192,
};

constexpr BindingFlags operator|(BindingFlags a, BindingFlags b)
{
    return static_cast<BindingFlags>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr BindingFlags operator&(BindingFlags a, BindingFlags b)
{
    return static_cast<BindingFlags>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
constexpr bool HasFlag(BindingFlags flags, BindingFlags flag)
{
    return (static_cast<int32_t>(flags) & static_cast<int32_t>(flag)) != 0;
}

// What a search without flags looks at: public instance and static members.
inline constexpr BindingFlags kDefaultLookup = BindingFlags::Public | BindingFlags::Instance | BindingFlags::Static;

}  // namespace System::Reflection
