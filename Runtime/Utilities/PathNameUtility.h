// Pure functions on path text ('/' separators). Any thread.
#pragma once

#include "Runtime/Core/String.h"

// a and b joined by exactly one '/': empty a gives b, empty b gives a; when a ends with '/' and b
// begins with '/', one of them is dropped; when neither has one, '/' is inserted. The result has
// a's label.
core::string AppendPathName(const core::string& a, const core::string& b);
core::string AppendPathName(const char* a, const char* b);
