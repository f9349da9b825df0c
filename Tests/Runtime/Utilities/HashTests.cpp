/*
 * Checks CityHash64 and SpookyHash128 against a table of reference results, then checks how seeds
 * are passed on. LoadVectors reads the table, rebuilds each input from its name and length through
 * InputFor, and parses the expected hashes as hexadecimal. The table test hashes each input at
 * eight offsets, with zero seeds and with the two fixed seeds. The chaining test needs no table.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Tests/Support/SourceDirectory.h"

namespace
{
// One row of the table: spooky0 is the result for seeds of zero, spooky1 the result for kSeed1 and
// kSeed2.
struct HashVector
{
    std::string name;
    std::vector<uint8_t> input;
    uint64_t city;
    uint64_t spooky0[2];
    uint64_t spooky1[2];
};

// The last two columns of the table depend on these seeds, so changing either means making those
// columns again.
constexpr uint64_t kSeed1 = 0x0123456789abcdefull;
constexpr uint64_t kSeed2 = 0xfedcba9876543210ull;

// The table holds no input bytes, so this function must keep producing the same ones. The two text
// names ignore the length; other names get a pattern that starts 3, 10, 17 and repeats after 251
// bytes, a period that does not line up with power-of-two block sizes.
std::vector<uint8_t> InputFor(const std::string& name, size_t length)
{
    std::vector<uint8_t> bytes;
    if (name == "text_hello_world")
        bytes.assign({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    else if (name == "text_quick_brown_fox")
    {
        const std::string s = "The quick brown fox jumps over the lazy dog";
        bytes.assign(s.begin(), s.end());
    }
    else
        for (size_t i = 0; i < length; ++i)
            bytes.push_back(uint8_t((i * 7 + 3) % 251));
    return bytes;
}

// The repository copy first, then the shared folder beside the repository.
std::vector<HashVector> LoadVectors()
{
    std::ifstream file(TestSupport::SourcePath("Tests/Data/hash-vectors.tsv"));
    // A successful open clears the failure state left by the first attempt, so the loop below can
    // read.
    if (!file)
        file.open(TestSupport::SourcePath("../shared/testdata/hash-vectors.tsv"));
    std::vector<HashVector> vectors;
    std::string line;
    while (std::getline(file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, length, city, s0h1, s0h2, s1h1, s1h2;
        // A row with fewer than seven fields is skipped without a message; the minimum count in
        // the test guards against losing too many.
        if (!(fields >> name >> length >> city >> s0h1 >> s0h2 >> s1h1 >> s1h2))
            continue;
        HashVector v;
        v.name = name;
        v.input = InputFor(name, std::stoul(length));
        // This catches a text row whose stated length differs from the fixed text InputFor
        // returns.
        EXPECT_EQ(v.input.size(), std::stoul(length)) << name;
        v.city = std::stoull(city, nullptr, 16);
        v.spooky0[0] = std::stoull(s0h1, nullptr, 16);
        v.spooky0[1] = std::stoull(s0h2, nullptr, 16);
        v.spooky1[0] = std::stoull(s1h1, nullptr, 16);
        v.spooky1[1] = std::stoull(s1h2, nullptr, 16);
        vectors.push_back(v);
    }
    return vectors;
}
} // namespace

TEST(Hashes, MatchReferenceVectorsAtEveryAlignment)
{
    const std::vector<HashVector> vectors = LoadVectors();
    // Without this stop an empty table would pass, since the loop below would have nothing to
    // check.
    ASSERT_GE(vectors.size(), 30u) << "hash-vectors.tsv not found or unreadable";
    for (const HashVector& v : vectors)
    {
        // Copy the input to each offset of a byte buffer, so every word read is misaligned once.
        for (size_t offset = 0; offset < 8; ++offset)
        {
            // The buffer ends exactly where the input ends, so a memory checker can notice a read
            // beyond it.
            std::vector<uint8_t> buffer(offset + v.input.size());
            std::copy(v.input.begin(), v.input.end(), buffer.begin() + offset);
            const uint8_t* data = buffer.data() + offset;
            EXPECT_EQ(CityHash64(data, v.input.size()), v.city) << v.name << " offset " << offset;

            // Both variables carry the seeds in and the hash out, so they must be set again before
            // the second call.
            uint64_t h1 = 0, h2 = 0;
            SpookyHash128(data, v.input.size(), &h1, &h2);
            EXPECT_EQ(h1, v.spooky0[0]) << v.name << " offset " << offset;
            EXPECT_EQ(h2, v.spooky0[1]) << v.name << " offset " << offset;
            h1 = kSeed1;
            h2 = kSeed2;
            SpookyHash128(data, v.input.size(), &h1, &h2);
            EXPECT_EQ(h1, v.spooky1[0]) << v.name << " offset " << offset;
            EXPECT_EQ(h2, v.spooky1[1]) << v.name << " offset " << offset;
        }
    }
}

TEST(Hashes, EmptyInputAndChaining)
{
    // A null pointer is accepted when the length is 0, and the result is a fixed value.
    EXPECT_EQ(CityHash64(nullptr, 0), 0x9ae16a3b2f90404full);

    // Chaining feeds the first result as the seeds of the second call.
    const char first[] = "first value";
    const char second[] = "a second, longer value for the chain";
    uint64_t a1 = 0, a2 = 0;
    SpookyHash128(first, sizeof(first), &a1, &a2);
    // The seeds are saved here because the next call overwrites a1 and a2 with its result.
    uint64_t seed1 = a1, seed2 = a2;
    SpookyHash128(second, sizeof(second), &a1, &a2);
    uint64_t b1 = seed1, b2 = seed2;
    SpookyHash128(second, sizeof(second), &b1, &b2);
    EXPECT_EQ(a1, b1);
    EXPECT_EQ(a2, b2);
    uint64_t c1 = 0, c2 = 0;
    SpookyHash128(second, sizeof(second), &c1, &c2);
    EXPECT_NE(a1, c1); // the seeds matter
}
