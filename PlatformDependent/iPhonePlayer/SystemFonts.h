// The device's installed fonts for the dynamic-font code: the font file and names for a family
// with a bold/italic request, and the fallback font names that suit the preferred language.
// Any thread (no shared state); the fallback list is made on the main thread first.
#pragma once

#include "Runtime/Core/String.h"

struct SystemFontInfo
{
    core::string name; // the full name
    core::string familyName;
    core::string styleName;
    core::string path;
    bool bold = false;
    bool italic = false;
};

/// The installed face that matches the family best; all empty and false when none has it.
SystemFontInfo FindSystemFont(const core::string& familyName, bool bold, bool italic);
/// The shell's fallback names in the preferred language's order, then NULL.
const char* const* GetSystemFallbackFontNames();
