// Two small helpers the application flow's classes share: a managed text of a fixed literal, and
// the engine's liveness test for any reference (an engine object counts while its native object
// exists; a destroyed one compares equal to null, so it must not be used). Main thread.
#pragma once

#include <string_view>

#include "Managed/OndrelEngine/CoreModule/Object.h"

namespace Brelloq
{
inline mr::String TextOf(std::u16string_view text)
{
    return mr::String::FromUtf16(text.data(), text.size());
}

// False for null, for a destroyed engine object and for anything that is not an engine object.
template <class T>
bool IsLive(mr::Ref<T> reference)
{
    mr::Ref<OndrelEngine::Object> object = mr::As<OndrelEngine::Object>(mr::Ref<mr::Object>::FromObject(reference.ObjectStart()));
    return object.ObjectStart() != nullptr && OndrelEngine::Object::op_Implicit(object);
}
} // namespace Brelloq
