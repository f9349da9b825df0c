// Composite formatting ("{index[,alignment][:format]}", "{{", "}}") for String.Format and
// StringBuilder.AppendFormat, and the text of one argument: strings as they are, values and
// IFormattable objects with the item's format, other objects through ToString(), null as empty.
// Any attached thread.
#pragma once

#include "Platform/ManagedRuntime/Corlib/CoreInterfaces.h"

#include <string>

namespace mr {

// Appends the formatted text; a malformed item or an index outside the arguments throws
// FormatException (nothing is appended then).
void AppendComposite(std::u16string& out, Ref<System::IFormatProvider> provider, std::u16string_view format,
                     const FormatArgument* args, int32_t count);
void AppendArgumentText(std::u16string& out, const FormatArgument& argument, std::u16string_view format,
                        Ref<System::IFormatProvider> provider);
// The arguments of a managed object array (null: none).
std::vector<FormatArgument> ArgumentsOf(Array<Ref<Object>> args);

}  // namespace mr
