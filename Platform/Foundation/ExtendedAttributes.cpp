/*
 * Maps attribute names into the "user." namespace and passes them to the Linux xattr calls; a null
 * path or unusable name fails with EINVAL before any system call.
 */
#include "Platform/Foundation/ExtendedAttributes.h"

#include <cerrno>
#include <cstdio>
#include <sys/xattr.h>

namespace
{
// "user." + name, or false when it does not fit.
bool UserNamespaceName(const char* name, char (&buffer)[256])
{
    if (!name)
        return false;
    // snprintf returns the full length even when it truncates, so a cut name is refused: "user."
    // leaves room for 250 characters.
    const int n = std::snprintf(buffer, sizeof(buffer), "user.%s", name);
    return n > 0 && static_cast<size_t>(n) < sizeof(buffer);
}
}

int PlatformSetExtendedAttribute(const char* path, const char* name, const void* value, size_t size)
{
    char full[256];
    if (!path || !UserNamespaceName(name, full))
    {
        errno = EINVAL;
        return -1;
    }
    // Flags of 0 create the attribute or replace an existing one.
    return setxattr(path, full, value, size, 0);
}

int PlatformRemoveExtendedAttribute(const char* path, const char* name)
{
    char full[256];
    if (!path || !UserNamespaceName(name, full))
    {
        errno = EINVAL;
        return -1;
    }
    return removexattr(path, full);
}

long PlatformGetExtendedAttribute(const char* path, const char* name, void* value, size_t capacity)
{
    char full[256];
    if (!path || !UserNamespaceName(name, full))
    {
        errno = EINVAL;
        return -1;
    }
    // A capacity of 0 asks for the size alone.
    return static_cast<long>(getxattr(path, full, value, capacity));
}
