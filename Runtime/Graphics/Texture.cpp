#include "Runtime/Graphics/Texture.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

Texture::~Texture()
{
}

const TypeRecord* Texture::GetType() const
{
    return &ClassType::Texture;
}
