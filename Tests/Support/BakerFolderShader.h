// A shader of the baker's folder (Tools/OndrelAssetBaker/Shaders/) baked and read into a new
// Shader object, as the built-in resources would give it; for tests and benchmarks alike (no test
// framework here). Stages are not validated: the baker's own tests validate every stage of every
// shader. The caller owns the object.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Support/SourceDirectory.h"
#include "Tools/OndrelAssetBaker/ShaderBaker.h"
#include "Tools/OndrelAssetBaker/ShaderDescription.h"

namespace TestShaders
{
struct ShaderTypeName
{
    static constexpr const char* kTypeName = "Shader";
};

// Bakes `file`; false with the baker's first error when it does not bake.
inline bool BakeBakerFolderFile(const std::string& file, BakedShader& baked, std::string& error)
{
    std::vector<std::string> errors;
    ShaderBakeOptions options;
    options.validate = false;
    if (BakeShaderFile(TestSupport::SourcePath("Tools/OndrelAssetBaker/Shaders/" + file), options, baked, errors))
        return true;
    error = errors.empty() ? std::string() : errors[0];
    return false;
}

// A described program of `platform` with the text of the checkout's file `path` (relative to the
// source directory; empty text when it cannot be read). Metal programs name their stage functions
// "vert" and "frag", as the baker folder's Metal files do.
inline DescribedProgram DescribedProgramFromFile(DescribedPlatform platform, const std::string& path)
{
    DescribedProgram program;
    program.platform = platform;
    program.file = path.substr(path.rfind('/') + 1);
    if (platform == kDescribedMetal)
    {
        program.vertexFunction = "vert";
        program.fragmentFunction = "frag";
    }
    std::ifstream stream(TestSupport::SourcePath(path));
    program.text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    return program;
}

// A new Shader read from baked bytes, made under `instanceID` (0: a new id).
inline ::Shader* ShaderFromBaked(const BakedShader& baked, int32_t instanceID = 0)
{
    ::Shader* shader = static_cast<::Shader*>(Object::Produce(&ClassType::Shader, &ClassType::Shader, instanceID, kMemShader, kCreateObjectDefault));
    ObjectTransferVia<ShaderTypeName> in{shader};
    ReadBytes<BinaryReadTransfer>(baked.bytes, in);
    shader->AfterLoad(0);
    return shader;
}
} // namespace TestShaders
