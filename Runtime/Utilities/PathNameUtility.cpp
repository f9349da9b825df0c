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

core::string AppendPathNameExtension(const core::string& path, const core::string& ext)
{
    if (ext.empty())
        return path;
    core::string result(path);
    result.reserve(path.size() + ext.size() + 1);
    result += '.';
    result += ext;
    return result;
}

namespace
{
// Index of the last '.' of the last component, or npos.
size_t LastExtensionDot(const core::string& path)
{
    const char* text = path.c_str();
    for (size_t i = path.size(); i > 0; --i)
    {
        const char c = text[i - 1];
        if (c == '/')
            return core::string::npos;
        if (c == '.')
            return i - 1;
    }
    return core::string::npos;
}

bool IsSeparator(char c, const char* separators)
{
    return c != 0 && std::strchr(separators, c) != nullptr;
}
}

core::string GetPathNameExtension(const core::string& path)
{
    const size_t dot = LastExtensionDot(path);
    if (dot == core::string::npos)
        return core::string(path.get_memory_label());
    return path.substr(dot + 1);
}

core::string DeletePathNameExtension(const core::string& path)
{
    const size_t dot = LastExtensionDot(path);
    if (dot == core::string::npos)
        return path;
    return path.substr(0, dot);
}

core::string DeleteLastPathNameComponent(const core::string& path, const char* separators)
{
    separators = separators ? separators : "/";
    const char* text = path.c_str();
    const MemLabelId label = path.get_memory_label();
    // a: last non-separator; b: last separator at or before it; c: last non-separator before b.
    ptrdiff_t a = static_cast<ptrdiff_t>(path.size()) - 1;
    while (a >= 0 && IsSeparator(text[a], separators))
        --a;
    if (a < 0)
        return core::string(label);
    ptrdiff_t b = a;
    while (b >= 0 && !IsSeparator(text[b], separators))
        --b;
    if (b < 0)
        return core::string(label);
    ptrdiff_t c = b;
    while (c >= 0 && IsSeparator(text[c], separators))
        --c;
    if (c < 0)
        return core::string("/", 1, label);
    return core::string(text, static_cast<size_t>(c + 1), label);
}

core::string GetLastPathNameComponent(const core::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == core::string::npos)
        return path;
    return path.substr(slash + 1);
}

core::string DeleteFirstPathNameComponent(const core::string& path)
{
    const size_t slash = path.find('/');
    if (slash == core::string::npos)
        return core::string(path.get_memory_label());
    return path.substr(slash + 1);
}

core::string StripLeadingSlash(const core::string& path)
{
    if (path.size() > 1 && path.c_str()[0] == '/' && path.c_str()[1] != '/')
        return path.substr(1);
    return path;
}

void ConvertSeparatorsToForwardSlash(char* path)
{
    if (!path)
        return;
    for (; *path; ++path)
        if (*path == '\\')
            *path = '/';
}

core::string ConvertSeparatorsToForwardSlash(const core::string& path)
{
    core::string result(path);
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

core::string ReplacePathPrefix(const core::string& path, const core::string& oldPrefix, const core::string& newPrefix)
{
    const core::string p = ConvertSeparatorsToForwardSlash(path);
    const core::string o = ConvertSeparatorsToForwardSlash(oldPrefix);
    // Only a real prefix is replaced: cutting o.size() characters off any path would index past
    // a shorter one and silently drop the start of a longer one.
    if (p.size() < o.size() || std::memcmp(p.c_str(), o.c_str(), o.size()) != 0)
        return p;
    return AppendPathName(ConvertSeparatorsToForwardSlash(newPrefix), p.substr(o.size()));
}

dynamic_array<core::string> SplitStringByChar(const char* text, size_t length, char separator)
{
    dynamic_array<core::string> pieces(kMemString);
    if (!text)
        return pieces;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.push_back(core::string(text + start, i - start, kMemString));
            start = i + 1;
        }
    }
    return pieces;
}
