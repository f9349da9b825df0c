// Extended file attributes named as on the device ("com.apple.MobileBackup"). Linux keeps user
// attributes in the "user." namespace, so every name is stored there. Any thread.
#pragma once

#include <cstddef>

// The attribute that excludes a file from device backup, set to the one byte 1.
inline constexpr const char* kBackupExclusionAttributeName = "com.apple.MobileBackup";

// 0 on success, else -1 with errno set (ENOTSUP / EOPNOTSUPP when the file system keeps no user
// attributes, ENODATA when the attribute is absent).
int PlatformSetExtendedAttribute(const char* path, const char* name, const void* value, size_t size);
int PlatformRemoveExtendedAttribute(const char* path, const char* name);
// The value's size (at most capacity bytes are copied into value), or -1 with errno set.
long PlatformGetExtendedAttribute(const char* path, const char* name, void* value, size_t capacity);
