// The exceptions of reflective lookups and calls: TypeLoadException, FieldAccessException, TargetException,
// TargetInvocationException, TargetParameterCountException and AmbiguousMatchException.
// Any attached thread may create and throw them.
#pragma once

#include "Platform/ManagedRuntime/ManagedException.h"

namespace System {
MR_DECLARE_EXCEPTION(TypeLoadException, SystemException)
MR_DECLARE_EXCEPTION(FieldAccessException, MemberAccessException)
}  // namespace System

namespace System::Reflection {
MR_DECLARE_EXCEPTION(TargetException, SystemException)
// Wraps what the invoked method threw (its InnerException).
MR_DECLARE_EXCEPTION(TargetInvocationException, SystemException)
MR_DECLARE_EXCEPTION(TargetParameterCountException, SystemException)
MR_DECLARE_EXCEPTION(AmbiguousMatchException, SystemException)
}  // namespace System::Reflection

namespace mr {
// Throws E with the UTF-8 message text.
template <class E> [[noreturn]] void ThrowWithText(const std::string& text)
{
    Throw<E>(String::FromUtf8(text.data(), text.size()));
}
}  // namespace mr
