// The shader globals a drawing test needs beside its device: the property-name registry, the
// shared pass context, the pass-tag registry and the keyword table. Each is made only when no
// earlier test left one, and only what was made here is cleaned up, so fixtures nest and leave
// the process as they found it. The names outlive the device (its programs hold them); the rest
// goes before the device's tear-down. Main thread.
#pragma once

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

struct ShaderGlobalsForTests
{
    enum Part : unsigned
    {
        kPassContext = 1,
        kTags = 2,      // the pass tags tell the depth and shadow passes which pass casts shadows
        kKeywords = 4,
    };

    void MakeNames()
    {
        if (GetPropertyNameRegistry() == nullptr)
        {
            InitializePropertyNames(nullptr);
            madeNames = true;
        }
    }
    void Make(unsigned parts)
    {
        if ((parts & kPassContext) != 0 && GetSharedPassContext() == nullptr)
        {
            InitSharedPassContext();
            madeContext = true;
        }
        if ((parts & kTags) != 0 && GetShaderTagRegistry() == nullptr)
        {
            InitShaderTags();
            madeTags = true;
        }
        if ((parts & kKeywords) != 0 && GetShaderKeywordTable() == nullptr)
        {
            InitShaderKeywords();
            madeKeywords = true;
        }
    }
    // Before the device's tear-down.
    void CleanupPassState()
    {
        if (madeContext)
            CleanupSharedPassContext();
        if (madeTags)
            CleanupShaderTags();
        if (madeKeywords)
            CleanupShaderKeywords();
        madeContext = madeTags = madeKeywords = false;
    }
    // After the device's tear-down.
    void CleanupNames()
    {
        if (madeNames)
            CleanupPropertyNames(nullptr);
        madeNames = false;
    }

    bool madeNames = false, madeContext = false, madeTags = false, madeKeywords = false;
};
