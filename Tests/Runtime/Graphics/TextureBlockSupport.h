// Test support for the block decoders: the shipped ETC/EAC reference blocks and a temporary folder.
#pragma once

#include <gtest/gtest.h>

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
