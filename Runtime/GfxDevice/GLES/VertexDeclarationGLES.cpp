/*
 * Allocates and frees the layout records behind the base cache; both sides use kMemGfxDevice, and
 * the copied layout lets a record outlive the caller's argument.
 */
#include "Runtime/GfxDevice/GLES/VertexDeclarationGLES.h"

#include "Runtime/Memory/MemoryManager.h"

void* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    VertexDeclarationGLES* declaration = ONDREL_NEW_ALIGNED(VertexDeclarationGLES, kMemGfxDevice, 16)();
    declaration->layout = layout;
    return declaration;
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(void* declaration)
{
    if (declaration != nullptr)
        ONDREL_DELETE(static_cast<VertexDeclarationGLES*>(declaration), kMemGfxDevice);
}
