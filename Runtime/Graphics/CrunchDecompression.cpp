/*
 * Answers null for any input and leaves size and format untouched.
 */
#include "Runtime/Graphics/CrunchDecompression.h"

uint8_t* DecompressCrunchedTexture(const void*, uint32_t&, int32_t&, int, int, int, int, MemLabelId)
{
    return nullptr;
}
