// ShaderVariantCollection: a list of shaders with the keyword sets and pass types each is drawn
// with, which the graphics settings can name for warm-up: drivers make GPU programs lazily, so the
// player draws every listed variant once, with an invisible triangle, before gameplay. Only the
// fields the warm-up reads exist; no stored collection can be loaded by this player, so the
// graphics settings' list resolves to nothing unless a resolver is installed. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class ShaderVariantCollection
{
public:
    /// One variant: its keywords and the LIGHTMODE pass type (0 to 14) of the passes to draw.
    struct Variant
    {
        ShaderKeywordSet keywords;
        int32_t passType = 0;
    };
    struct ShaderEntry
    {
        std::vector<Variant> variants;
    };

    /// Draws every variant's matching passes once (see the .cpp); later calls do nothing.
    void WarmUp();
    bool IsWarmedUp() const { return m_WarmedUp; }

    std::map<PPtr<Shader>, ShaderEntry, ShaderPPtrLess> m_Shaders;

private:
    bool m_WarmedUp = false;
};

/// The collection of an instance id, or null; the default answers null (collections cannot be
/// loaded here). Tests install their own.
using ShaderVariantCollectionResolver = ShaderVariantCollection* (*)(int32_t instanceID);
/// Null restores the default.
void SetShaderVariantCollectionResolver(ShaderVariantCollectionResolver resolver);

/// Warms up each collection the graphics settings' "m_PreloadedShaders" names, in order (each
/// once). Run from the engine callback list that follows the first scene load.
void WarmUpPreloadedShaders();
