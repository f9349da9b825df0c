#include "Runtime/Graphics/Texture.h"

#include "Runtime/BaseClasses/ClassRegistration.h"

Texture::~Texture()
{
}

const TypeRecord* Texture::GetType() const
{
    return &ClassType::Texture;
}

namespace TextureDefaultBindings
{
// Index 0 for dimensions outside 1 to 6, else the dimension; "any" is bound as 2D.
struct DefaultBindingTable
{
    BuiltinTextureBinding bindings[kTexDimCubeArray + 1];

    DefaultBindingTable()
    {
        for (int d = 0; d <= kTexDimCubeArray; ++d)
            bindings[d].textureDimension = d == kTexDimAny ? kTexDim2D : d;
    }
};

const DefaultBindingTable& GetDefaultBindingTable()
{
    static const DefaultBindingTable table;
    return table;
}
} // namespace TextureDefaultBindings

const BuiltinTextureBinding& GetBuiltinDefaultTextureBinding(int dimension, bool /*flag*/)
{
    const auto& table = TextureDefaultBindings::GetDefaultBindingTable();
    if (dimension < kTexDimAny || dimension > kTexDimCubeArray)
        return table.bindings[0];
    return table.bindings[dimension];
}

TextureID GetBuiltinDefaultTextureID(int dimension)
{
    return GetBuiltinDefaultTextureBinding(dimension, false).textureID;
}

Texture::PendingUpload Texture::GetPendingUpload(const Object* object)
{
    if (object == nullptr || !object->IsDerivedFrom(&ClassType::Texture))
        return PendingUpload{};
    // Checked with the real class too: tests bind other classes to the texture records.
    const Texture* texture = dynamic_cast<const Texture*>(object);
    if (texture == nullptr)
        return PendingUpload{};
    const PendingUpload& upload = texture->m_PendingUpload;
    return upload.fence != 0 ? upload : PendingUpload{};
}
