// Pure functions on path text ('/' separators). Any thread.
#pragma once

#include <cstddef>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

// a and b joined by exactly one '/': empty a gives b, empty b gives a; when a ends with '/' and b
// begins with '/', one of them is dropped; when neither has one, '/' is inserted. The result has
// a's label.
core::string AppendPathName(const core::string& a, const core::string& b);
core::string AppendPathName(const char* a, const char* b);

// path when ext is empty, else path + "." + ext.
core::string AppendPathNameExtension(const core::string& path, const core::string& ext);
// The text after the last '.' of the last component; empty when that component has none.
core::string GetPathNameExtension(const core::string& path);
// The path without its last extension; unchanged when the last component has no '.'.
core::string DeletePathNameExtension(const core::string& path);
// The path up to the last separator run before its last component ("a/b/c/" gives "a/b", "/abc"
// gives "/", "abc" and "/" give ""). Any character of separators counts as a separator.
core::string DeleteLastPathNameComponent(const core::string& path, const char* separators = "/");
// The text after the last '/'; the whole path when there is none; "" for a trailing '/'.
core::string GetLastPathNameComponent(const core::string& path);
// The text after the first '/'; "" when there is none.
core::string DeleteFirstPathNameComponent(const core::string& path);
// Drops the first character of a path longer than one that begins with exactly one '/'.
core::string StripLeadingSlash(const core::string& path);
// Every '\' of a NUL-terminated text becomes '/', in place; null is ignored.
void ConvertSeparatorsToForwardSlash(char* path);
core::string ConvertSeparatorsToForwardSlash(const core::string& path);
// newPrefix joined with what follows oldPrefix in path (all three with '\' turned into '/'). A path
// that does not begin with oldPrefix comes back unchanged apart from its separators.
core::string ReplacePathPrefix(const core::string& path, const core::string& oldPrefix, const core::string& newPrefix);
// The non-empty pieces of text[0, length) between separators, in order.
dynamic_array<core::string> SplitStringByChar(const char* text, size_t length, char separator);
