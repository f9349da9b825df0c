// The stored texts of saved values: numbers in the culture-independent form ("." as decimal point,
// "-" as sign, no group separators), truth values as "1"/"0" or the words True and False. A text
// that does not read raises FormatException (OverflowException beyond the type's range).
#pragma once

#include <cstdint>

#include "Platform/ManagedRuntime/Corlib/CoreTypes.h"
#include "Platform/ManagedRuntime/Corlib/DateTime.h"
#include "Platform/ManagedRuntime/Corlib/Decimal.h"

namespace Brelloq::SaveValueText
{
mr::String FromBool(bool value);     // "1" or "0"
mr::String FromBoolWord(bool value); // "True" or "False"
mr::String FromInt(int64_t value);
mr::String FromUInt(uint32_t value);
mr::String FromFloat(float value);   // shortest text that reads back as the same float
mr::String FromDouble(double value); // shortest text that reads back as the same double
mr::String FromDecimal(System::Decimal value);
mr::String FromDateTime(System::DateTime value); // the decimal text of the 64-bit binary form

// A decimal integer: true exactly when it is 1; otherwise True or False in any letter case,
// blanks around allowed.
bool ToBool(mr::String text);
int32_t ToInt(mr::String text);
uint32_t ToUInt(mr::String text);
int64_t ToLong(mr::String text);
float ToFloat(mr::String text);
double ToDouble(mr::String text);
System::Decimal ToDecimal(mr::String text);
System::DateTime ToDateTime(mr::String text);
} // namespace Brelloq::SaveValueText
