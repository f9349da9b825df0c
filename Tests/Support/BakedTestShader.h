// Test helper: a shader of the baker's folder (Tools/OndrelAssetBaker/Shaders/) baked and read
// into a new Shader object, as the built-in resources would give it. The caller owns the object.
// Stages are not validated here: the baker's own tests validate every stage of every shader.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/Support/BakerFolderShader.h"

namespace TestShaders
{
// instanceID: the id the object is made under (0: a new one). A shader that does not bake fails
// the test and reads as an empty shader.
inline ::Shader* BakeFromBakerFolder(const std::string& file, int32_t instanceID = 0)
{
    BakedShader baked;
    std::string error;
    EXPECT_TRUE(BakeBakerFolderFile(file, baked, error)) << file << ": " << error;
    return ShaderFromBaked(baked, instanceID);
}
} // namespace TestShaders
