// The streamed read of a parsed shader with 600 sub-programs from memory, beside the same bytes
// read with memcpy into plain structs and std::strings (no name resolution, no registries).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// Both benchmark names end in 600, so a change here needs the names changed with it.
constexpr int kSubProgramCount = 600;
// Environment cuts the stream at this stride and the engine case passes the same number to its
// cacher. The two must agree, or the cacher would look for bytes in the wrong block.
constexpr size_t kBlockSize = 64 * 1024;

// Only the blob index, the vector parameter indices and one keyword depend on i. Names repeat
// across sub-programs.
SerializedSubProgram MakeSubProgram(int i)
{
    SerializedSubProgram program;
    program.m_BlobIndex = static_cast<uint32_t>(i);
    for (int c = 0; c < 3; ++c)
        program.m_Channels.m_Channels.push_back(ShaderBindChannel{c, c + 1});
    // Together with the fixed keyword 20 this gives two keywords, except where i % 33 is 20 (i =
    // 20, 53, ...), when both calls set the same one. The stored keyword lists therefore differ in
    // length, and so does the padding after them.
    program.m_KeywordSet.Enable(i % 33);
    program.m_KeywordSet.Enable(20);
    const char* vectors[] = {"_Color", "_MainTex_ST", "_SpecColor", "_WorldSpaceLightPos0"};
    for (const char* name : vectors)
    {
        VectorParameter p;
        p.m_Name = name;
        p.m_Index = i;
        p.m_Dim = 4;
        program.m_VectorParams.push_back(p);
    }
    for (const char* name : {"ondrel_ObjectToWorld", "ondrel_MatrixVP"})
    {
        MatrixParameter p;
        p.m_Name = name;
        p.m_RowCount = 4;
        program.m_MatrixParams.push_back(p);
    }
    for (const char* name : {"_MainTex", "_BumpMap"})
    {
        TextureParameter p;
        p.m_Name = name;
        p.m_Dim = 2;
        program.m_TextureParams.push_back(p);
    }
    ConstantBuffer cb;
    cb.m_Name = "PerMaterial";
    cb.m_Size = 48;
    for (const char* name : {"_Glossiness", "_Metallic", "_Cutoff"})
    {
        VectorParameter p;
        p.m_Name = name;
        cb.m_VectorParams.push_back(p);
    }
    program.m_ConstantBuffers.push_back(cb);
    BufferBinding binding;
    binding.m_Name = "PerMaterial";
    program.m_ConstantBufferBindings.push_back(binding);
    program.m_Samplers.push_back(SamplerParameter{0x101, 0});
    return program;
}

struct Environment
{
    // Memory is set up before the registered initialisers run and before the writer takes a
    // temporary allocation. The shader is then built, serialized once, and kept in two shapes:
    // contiguous for the plain reader and in blocks for the engine.
    Environment()
    {
        InitializeMemory();
        RegisterRuntimeInitializeAndCleanup::RunInitializations();
        SerializedShader shader;
        shader.m_Name = "Bench/Shader";
        SerializedPass pass;
        // The value 2 has bit 1 set, matching m_Programs[1], the one list filled below.
        pass.m_ProgramMask = 2;
        for (int i = 0; i < kSubProgramCount; ++i)
            pass.m_Programs[1].m_SubPrograms.push_back(MakeSubProgram(i));
        SerializedSubShader sub;
        sub.m_Passes.push_back(pass);
        shader.m_SubShaders.push_back(sub);

        BlockMemoryCacheWriter memory(kMemTempAlloc);
        BinaryWriteTransfer write;
        write.SetupWrite(memory, 0);
        shader.Transfer(write);
        write.CompleteWriting();
        const size_t size = memory.GetFileLength();
        // Rounds up to whole blocks: 150,000 bytes give (150,000 + 65,535) / 65,536 = 3 blocks,
        // the last holding 18,928 bytes and then zeros. The outer vector gets its final size here,
        // so the pointers collected below stay valid.
        blocks.resize((size + kBlockSize - 1) / kBlockSize, std::vector<uint8_t>(kBlockSize, 0));
        // This cacher walks the writer's own blocks, hence a block size of 256 instead of
        // kBlockSize.
        MemoryCacherReadBlocks reader(memory.GetCacheBlocks(), size, 256);
        bytes.resize(size);
        reader.DirectRead(bytes.data(), 0, size);
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            std::memcpy(blocks[b].data(), bytes.data() + b * kBlockSize, std::min(kBlockSize, size - b * kBlockSize));
            blockPointers.push_back(blocks[b].data());
        }
    }

    std::vector<uint8_t> bytes;
    // Owns the memory that blockPointers refers to, so it must not be resized once those are
    // collected.
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<uint8_t*> blockPointers;
};

// Built on the first call and shared by both benchmarks. Each calls it ahead of its timing loop,
// which keeps the setup out of the measured time.
Environment& Env()
{
    static Environment s_Environment;
    return s_Environment;
}

// The plain reader: the same layout into plain structs.
struct Cursor
{
    // Borrowed, not owned: the buffer must outlive the cursor.
    const uint8_t* base;
    size_t at = 0;
    int32_t I32()
    {
        int32_t v;
        // Copying instead of casting the pointer keeps the read valid at an offset of any
        // alignment. The bytes are taken in the host's order.
        std::memcpy(&v, base + at, 4);
        at += 4;
        return v;
    }
    uint8_t U8() { return base[at++]; }
    uint16_t U16()
    {
        uint16_t v;
        std::memcpy(&v, base + at, 2);
        at += 2;
        return v;
    }
    float F32()
    {
        float v;
        std::memcpy(&v, base + at, 4);
        at += 4;
        return v;
    }
    // Rounds the offset up to a multiple of 4, so 10 becomes 12 and 12 stays 12. It counts from
    // the start of the stream, not from the memory address.
    void Align() { at = (at + 3) & ~size_t(3); }
    // A string is a 4-byte length, its characters without a terminator, then padding. "_Color"
    // takes 4 + 6 = 10 bytes, padded to 12; an empty string takes just the length.
    std::string Str()
    {
        const int32_t n = I32();
        std::string s(reinterpret_cast<const char*>(base + at), static_cast<size_t>(n));
        at += static_cast<size_t>(n);
        Align();
        return s;
    }
};

// One shape serves vector, matrix and texture parameters, because the reader takes three ints and
// two bytes for each. The names are indices here; the strings are in the pass's name list.
struct PlainParam
{
    int32_t nameIndex, index, arraySize;
    int8_t type, dim;
};
struct PlainStruct
{
    int32_t nameIndex, index, arraySize, structSize;
    std::vector<PlainParam> vectors, matrices;
};
struct PlainCB
{
    int32_t nameIndex;
    std::vector<PlainParam> matrices, vectors;
    std::vector<PlainStruct> structs;
    int32_t size;
};
// ReadPairs sets c to 0 for records of two words.
struct PlainPair
{
    int32_t a, b, c;
};
struct PlainSubProgram
{
    uint32_t blob;
    std::vector<std::pair<int8_t, int8_t>> channels;
    int32_t sourceMap;
    std::vector<uint16_t> keywords;
    int8_t tier, type;
    std::vector<PlainParam> vectors, matrices, textures;
    std::vector<PlainPair> buffers, bindings, uavs, samplers;
    std::vector<PlainCB> cbs;
    int32_t requirements;
};
struct PlainValue
{
    float val;
    std::string name;
};
struct PlainPass
{
    std::vector<std::pair<std::string, int32_t>> names;
    int32_t type;
    std::string stateName;
    std::vector<PlainValue> values;
    std::vector<std::pair<std::string, std::string>> stateTags, tags;
    int32_t fogMode, gpuProgramID, lod, mask;
    std::vector<PlainSubProgram> programs[5];
    std::string useName, name, textureName;
};
// Passes of all subshaders go into one flat list; the subshaders' own tags are read but not kept.
struct PlainShader
{
    std::vector<PlainPass> passes;
    std::string name, editor, fallback;
};

// A record is 14 bytes padded to 16, so four parameters take 4 + 4 * 16 = 68 bytes and an empty
// list just its count.
std::vector<PlainParam> ReadParams(Cursor& c)
{
    std::vector<PlainParam> out(static_cast<size_t>(c.I32()));
    for (PlainParam& p : out)
    {
        p.nameIndex = c.I32();
        p.index = c.I32();
        p.arraySize = c.I32();
        p.type = static_cast<int8_t>(c.U8());
        p.dim = static_cast<int8_t>(c.U8());
        c.Align();
    }
    c.Align();
    return out;
}

std::vector<PlainPair> ReadPairs(Cursor& c, int words)
{
    std::vector<PlainPair> out(static_cast<size_t>(c.I32()));
    for (PlainPair& p : out)
    {
        p.a = c.I32();
        p.b = c.I32();
        p.c = words == 3 ? c.I32() : 0;
    }
    c.Align();
    return out;
}

// The stream has no field markers and its lists vary in length, so reads must follow the written
// order exactly. One missing field or Align shifts everything after it.
void ReadSubProgram(Cursor& c, PlainSubProgram& p)
{
    p.blob = static_cast<uint32_t>(c.I32());
    p.channels.resize(static_cast<size_t>(c.I32()));
    for (auto& ch : p.channels)
    {
        ch.first = static_cast<int8_t>(c.U8());
        ch.second = static_cast<int8_t>(c.U8());
    }
    // Three channel pairs are 6 bytes after the count, so 2 bytes of padding are skipped here.
    c.Align();
    p.sourceMap = c.I32();
    p.keywords.resize(static_cast<size_t>(c.I32()));
    for (uint16_t& k : p.keywords)
        k = c.U16();
    // Two keywords fill 4 bytes and need no padding; a single one leaves 2 bytes to skip.
    c.Align();
    p.tier = static_cast<int8_t>(c.U8());
    p.type = static_cast<int8_t>(c.U8());
    c.Align();
    p.vectors = ReadParams(c);
    p.matrices = ReadParams(c);
    p.textures = ReadParams(c);
    p.buffers = ReadPairs(c, 2);
    p.cbs.resize(static_cast<size_t>(c.I32()));
    for (PlainCB& cb : p.cbs)
    {
        cb.nameIndex = c.I32();
        // Matrices precede vectors in a constant buffer, while the structs nested in it store
        // vectors first.
        cb.matrices = ReadParams(c);
        cb.vectors = ReadParams(c);
        cb.structs.resize(static_cast<size_t>(c.I32()));
        for (PlainStruct& s : cb.structs)
        {
            s.nameIndex = c.I32();
            s.index = c.I32();
            s.arraySize = c.I32();
            s.structSize = c.I32();
            s.vectors = ReadParams(c);
            s.matrices = ReadParams(c);
        }
        c.Align();
        cb.size = c.I32();
    }
    c.Align();
    p.bindings = ReadPairs(c, 2);
    p.uavs = ReadPairs(c, 3);
    p.samplers = ReadPairs(c, 2);
    p.requirements = c.I32();
}

// No Align is needed at the end, since Str leaves the cursor aligned.
std::vector<std::pair<std::string, std::string>> ReadTags(Cursor& c)
{
    std::vector<std::pair<std::string, std::string>> tags(static_cast<size_t>(c.I32()));
    for (auto& t : tags)
    {
        t.first = c.Str();
        t.second = c.Str();
    }
    return tags;
}

// Appends without clearing, so ReadPass can gather separate groups in one vector.
void ReadValues(Cursor& c, std::vector<PlainValue>& values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        PlainValue v;
        v.val = c.F32();
        v.name = c.Str();
        values.push_back(std::move(v));
    }
}

void ReadPass(Cursor& c, PlainPass& pass)
{
    pass.names.resize(static_cast<size_t>(c.I32()));
    for (auto& n : pass.names)
    {
        n.first = c.Str();
        n.second = c.I32();
    }
    pass.type = c.I32();
    pass.stateName = c.Str();
    ReadValues(c, pass.values, 8 * 7);
    // A lone byte sits between the two groups of values; it is dropped along with its padding.
    c.U8();
    c.Align();
    ReadValues(c, pass.values, 7 + 12 + 3 + 3 + 4);
    // This entry has a name but no stored float, so 0 stands in. The pass ends up with 56 + 29 + 1
    // = 86 values.
    pass.values.push_back(PlainValue{0.0f, c.Str()});
    pass.fogMode = c.I32();
    pass.gpuProgramID = c.I32();
    pass.stateTags = ReadTags(c);
    pass.lod = c.I32();
    c.U8();
    c.Align();
    pass.mask = c.I32();
    // The lists are stored one after another, each with its own count. Environment fills only the
    // second, so the other four are read as zero counts.
    for (auto& program : pass.programs)
    {
        program.resize(static_cast<size_t>(c.I32()));
        for (PlainSubProgram& p : program)
            ReadSubProgram(c, p);
        c.Align();
    }
    c.U8();
    c.Align();
    pass.useName = c.Str();
    pass.name = c.Str();
    pass.textureName = c.Str();
    pass.tags = ReadTags(c);
}

void ReadPlainShader(Cursor& c, PlainShader& shader)
{
    // Dropping the count works only while Environment adds no properties; with any, their records
    // would have to be read here too.
    c.I32(); // no properties
    c.Align();
    const int32_t subShaders = c.I32();
    for (int32_t s = 0; s < subShaders; ++s)
    {
        const int32_t passes = c.I32();
        for (int32_t p = 0; p < passes; ++p)
        {
            shader.passes.emplace_back();
            ReadPass(c, shader.passes.back());
        }
        c.Align();
        // Read for its effect on the cursor; the returned tags are discarded.
        ReadTags(c);
        c.I32();
    }
    c.Align();
    shader.name = c.Str();
    shader.editor = c.Str();
    shader.fallback = c.Str();
    // The rest of the stream is consumed without being kept, so that the cursor ends exactly at
    // the size the baseline checks.
    c.I32();
    c.Align();
    c.U8();
    c.Align();
}
} // namespace

static void BM_SerializedShaderRead600_Engine(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        // The length passed is that of the stream, not of the padded blocks, so the zeros after
        // the last byte are not part of it. Cacher, transfer and shader are made anew for each
        // iteration, and their construction and destruction are timed as well.
        MemoryCacherReadBlocks cacher(env.blockPointers.data(), env.bytes.size(), kBlockSize);
        BinaryReadTransfer read;
        read.SetupRead(0).InitRead(cacher, 0, env.bytes.size());
        SerializedShader shader;
        shader.Transfer(read);
        benchmark::DoNotOptimize(read.GetCache().End());
        benchmark::DoNotOptimize(shader.m_SubShaders.data());
    }
}
BENCHMARK(BM_SerializedShaderRead600_Engine)->Unit(benchmark::kMicrosecond);

// The shader is declared inside the loop so that allocating and freeing the plain structs is
// timed, as it is for the engine's shader.
static void BM_SerializedShaderRead600_Baseline(benchmark::State& state)
{
    Environment& env = Env();
    for (auto _ : state)
    {
        Cursor cursor{env.bytes.data()};
        PlainShader shader;
        ReadPlainShader(cursor, shader);
        // The position equals the byte count only if the plain reader consumed as much as was
        // written. A field added to the serialized form without a matching read above shows up
        // here.
        if (cursor.at != env.bytes.size())
            state.SkipWithError("the plain reader lost its place");
        benchmark::DoNotOptimize(shader.passes.data());
    }
}
BENCHMARK(BM_SerializedShaderRead600_Baseline)->Unit(benchmark::kMicrosecond);
