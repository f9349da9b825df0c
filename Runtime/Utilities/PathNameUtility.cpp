#include "Runtime/Utilities/PathNameUtility.h"

#include <cstring>

namespace
{
core::string Join(const char* a, size_t na, const char* b, size_t nb, MemLabelId label)
{
    if (na == 0)
        return core::string(b, nb, label);
    if (nb == 0)
        return core::string(a, na, label);
    const bool aSlash = a[na - 1] == '/';
    const bool bSlash = b[0] == '/';
    core::string result(label);
    result.reserve(na + nb + 1);
    result.append(a, na);
    if (aSlash && bSlash)
        result.append(b + 1, nb - 1);
    else
    {
        if (!aSlash && !bSlash)
            result.append("/", 1);
        result.append(b, nb);
    }
    return result;
}
}

core::string AppendPathName(const core::string& a, const core::string& b)
{
    return Join(a.c_str(), a.size(), b.c_str(), b.size(), a.get_memory_label());
}

core::string AppendPathName(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    return Join(a, std::strlen(a), b, std::strlen(b), kMemString);
}
