// StringUtil: the game's text helpers: the emptiness tests and the base64 forms of texts (UTF-8,
// standard alphabet with padding, no line breaks), which the save store, the base64 JSON encoder
// and the cloud path share. Any attached thread.
#pragma once

#include "Game/GameAssembly.h"
#include "Platform/ManagedRuntime/ClassBuilder.h"
#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"

namespace Brelloq
{
class StringUtil : public mr::Object
{
    MR_CLASS(StringUtil, mr::Object)
public:
    static bool IsNullOrEmpty(mr::String text) { return mr::String::IsNullOrEmpty(text); }
    static bool IsNotEmpty(mr::String text) { return !mr::String::IsNullOrEmpty(text); }
    // A null text counts as empty.
    static mr::String ToBase64(mr::String text);
    // A null text counts as empty; text that is not base64 raises FormatException.
    static mr::String FromBase64(mr::String text);
};
} // namespace Brelloq
