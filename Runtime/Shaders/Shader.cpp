#include "Runtime/Shaders/Shader.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"

namespace
{
const bool kShaderAttached =
    AttachClassImplementation(ClassType::Shader, ClassImplementation{&Shader::Produce, static_cast<int32_t>(sizeof(Shader)), nullptr, nullptr, nullptr});
} // namespace

Shader::Shader(MemLabelId label) : NamedObject(label)
{
}

Shader::~Shader() = default;

const TypeRecord* Shader::GetType() const
{
    return &ClassType::Shader;
}

Object* Shader::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Shader, label)(label);
}

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Shader)
