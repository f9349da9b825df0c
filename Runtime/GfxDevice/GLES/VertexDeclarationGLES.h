// Vertex declarations of the OpenGL ES device: a declaration is only a copy of the channel layout
// it was made from (attributes are bound from it at draw time), so making and destroying one has
// no GL side. The base cache hands out one declaration per layout.
#pragma once

#include "Runtime/GfxDevice/VertexDeclarationCache.h"

struct VertexDeclarationGLES
{
    VertexChannelsLayout layout;
};

class VertexDeclarationCacheGLES final : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { DestroyAllDeclarations(); }

protected:
    void* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(void* declaration) override;
};
