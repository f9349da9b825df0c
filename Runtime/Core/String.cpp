/*
 * Lowers ASCII letters in a writable copy made under the same label, leaving the input untouched.
 */
#include "Runtime/Core/String.h"

core::string ToLower(const core::string& text)
{
    core::string result(text.c_str(), text.size(), text.get_memory_label());
    char* p = result.data();
    for (size_t i = 0; i < result.size(); ++i)
        if (p[i] >= 'A' && p[i] <= 'Z')
            p[i] = static_cast<char>(p[i] + ('a' - 'A'));
    return result;
}
