// Shared by the class library tests: managed texts from and to UTF-8.
#pragma once

#include "Platform/ManagedRuntime/ManagedString.h"

#include <string>

namespace CorlibTests {

inline mr::String Text(const char* s)
{
    return mr::String::FromUtf8(s);
}

inline std::string Utf8(mr::String s)
{
    return s.ToUtf8();
}

}  // namespace CorlibTests
