// Test support for the block decoders: the shipped ETC/EAC reference blocks, ASTC blocks from the
// codec's own encoder, and a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <astcenc.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Tests/Support/SourceDirectory.h"

namespace TextureBlockSupport
{
struct ReferenceBlock
{
    std::string name; // "block <format> <hex>" as written in the file
    int format = 0;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> pixels; // 16 RGBA pixels, rows y = 0 to 3
};

// Reads Tests/Data/etc-eac-blocks.txt.
inline std::vector<ReferenceBlock> LoadReferenceBlocks()
{
    std::vector<ReferenceBlock> blocks;
    std::ifstream file(TestSupport::SourcePath("Tests/Data/etc-eac-blocks.txt"));
    EXPECT_TRUE(file.good()) << "Tests/Data/etc-eac-blocks.txt is missing";
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "block")
        {
            ReferenceBlock block;
            block.name = line;
            std::string hex;
            words >> block.format >> hex;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                block.bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
            blocks.push_back(block);
        }
        else if (kind == "row" && !blocks.empty())
        {
            std::string pixel;
            while (words >> pixel)
            {
                std::istringstream channels(pixel);
                std::string channel;
                while (std::getline(channels, channel, ','))
                    blocks.back().pixels.push_back(static_cast<uint8_t>(std::stoi(channel)));
            }
        }
    }
    for (const ReferenceBlock& block : blocks)
        EXPECT_EQ(block.pixels.size(), 64u) << block.name;
    return blocks;
}

// Compresses an RGBA image into ASTC blocks of edge x edge with the codec's encoder; with
// `decoded`, also the codec's own decoding of those blocks.
inline std::vector<uint8_t> EncodeAstc(const std::vector<uint8_t>& rgba, int width, int height, int edge,
    std::vector<uint8_t>* decoded = nullptr)
{
    astcenc_config config;
    EXPECT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, edge, edge, 1, ASTCENC_PRE_FAST, 0, &config), ASTCENC_SUCCESS);
    astcenc_context* context = nullptr;
    EXPECT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
    void* slices[1] = {const_cast<uint8_t*>(rgba.data())};
    astcenc_image image{static_cast<unsigned>(width), static_cast<unsigned>(height), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    std::vector<uint8_t> out(static_cast<size_t>((width + edge - 1) / edge) * ((height + edge - 1) / edge) * 16);
    EXPECT_EQ(astcenc_compress_image(context, &image, &identity, out.data(), out.size(), 0), ASTCENC_SUCCESS);
    if (decoded != nullptr)
    {
        decoded->assign(rgba.size(), 0);
        void* outSlices[1] = {decoded->data()};
        astcenc_image outImage{static_cast<unsigned>(width), static_cast<unsigned>(height), 1, ASTCENC_TYPE_U8, outSlices};
        EXPECT_EQ(astcenc_decompress_image(context, out.data(), out.size(), &outImage, &identity, 0), ASTCENC_SUCCESS);
    }
    astcenc_context_free(context);
    return out;
}

// An empty folder under /tmp, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/ondrel-blocks-XXXXXX";
        if (mkdtemp(pattern))
            m_Path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};
}
