// Test helper: a shader of the baker's folder (Tools/OndrelAssetBaker/Shaders/) baked and read
// into a new Shader object, as the built-in resources would give it. The caller owns the object.
// Stages are not validated here: the baker's own tests validate every stage of every shader.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"

namespace TestShaders
{
struct ShaderTypeName
{
    static constexpr const char* kTypeName = "Shader";
};

// instanceID: the id the object is made under (0: a new one).
inline ::Shader* BakeFromBakerFolder(const std::string& file, int32_t instanceID = 0)
{
    BakedShader baked;
    std::vector<std::string> errors;
    ShaderBakeOptions options;
    options.validate = false;
    EXPECT_TRUE(BakeShaderFile(TestSupport::SourcePath("Tools/OndrelAssetBaker/Shaders/" + file), options, baked, errors))
        << file << ": " << (errors.empty() ? "" : errors[0]);
    ::Shader* shader = static_cast<::Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, instanceID, kMemShader, kCreateObjectDefault));
    ObjectTransferVia<ShaderTypeName> in{shader};
    ReadBytes<BinaryReadTransfer>(baked.bytes, in);
    shader->AfterLoad(0);
    return shader;
}
} // namespace TestShaders
