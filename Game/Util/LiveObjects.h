// Two small helpers the application flow's classes share: a managed text of a fixed literal, and
// the engine's liveness test for any reference (an engine object counts while its native object
// exists; a destroyed one compares equal to null, so it must not be used). Main thread.
#pragma once

#include <string_view>
#include <type_traits>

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

// The same test for a reference whose static type is an engine object: no type test is needed,
// which the piece graph's link walks rely on.
template <class T>
    requires std::is_base_of_v<OndrelEngine::Object, T>
bool IsLive(mr::Ref<T> reference)
{
    return reference.ObjectStart() != nullptr && reference.get()->IsAlive();
}
} // namespace Brelloq
