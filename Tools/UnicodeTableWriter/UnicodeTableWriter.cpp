// Writes the character tables of the managed class library (Platform/ManagedRuntime/Corlib/
// UnicodeTables.inc) from a UnicodeData.txt: general categories and simple case mappings of every
// code point, as two-stage tables of 256-point blocks with shared blocks stored once.
// Usage: UnicodeTableWriter /usr/share/unicode/UnicodeData.txt Platform/ManagedRuntime/Corlib/UnicodeTables.inc
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCodePoints = 0x110000;
constexpr uint32_t kBlock = 256;
constexpr uint8_t kUnassigned = 29;

int CategoryNumber(const std::string& name)
{
    static const char* const kNames[] = {"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Zs", "Zl", "Zp", "Cc",
                                         "Cf", "Cs", "Co", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Cn"};
    for (int i = 0; i < 30; ++i)
        if (name == kNames[i])
            return i;
    return -1;
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ';'))
        fields.push_back(field);
    if (!line.empty() && line.back() == ';')
        fields.emplace_back();
    return fields;
}

// Stage 1: block index per 256 points; stage 2: the distinct blocks.
template <class T> void Deduplicate(const std::vector<T>& values, std::vector<uint16_t>& stage1, std::vector<T>& stage2)
{
    std::map<std::vector<T>, uint16_t> seen;
    for (uint32_t b = 0; b < kCodePoints / kBlock; ++b) {
        std::vector<T> block(values.begin() + b * kBlock, values.begin() + (b + 1) * kBlock);
        auto it = seen.find(block);
        if (it == seen.end()) {
            it = seen.emplace(block, static_cast<uint16_t>(seen.size())).first;
            stage2.insert(stage2.end(), block.begin(), block.end());
        }
        stage1.push_back(it->second);
    }
}

template <class T> void WriteArray(std::ofstream& out, const char* type, const char* name, const std::vector<T>& values)
{
    out << "static const " << type << " " << name << "[" << values.size() << "] = {";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i % 32 == 0)
            out << "\n   ";
        out << " " << static_cast<long long>(values[i]) << ",";
    }
    out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s UnicodeData.txt UnicodeTables.inc\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> categories(kCodePoints, kUnassigned);
    std::vector<int32_t> upper(kCodePoints, 0), lower(kCodePoints, 0);
    std::string line;
    uint32_t rangeStart = 0;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty())
            continue;
        std::vector<std::string> f = SplitFields(line);
        if (f.size() < 15) {
            std::fprintf(stderr, "line %d: %zu fields\n", lineNumber, f.size());
            return 1;
        }
        uint32_t cp = static_cast<uint32_t>(std::stoul(f[0], nullptr, 16));
        int category = CategoryNumber(f[2]);
        if (cp >= kCodePoints || category < 0) {
            std::fprintf(stderr, "line %d: bad code point or category\n", lineNumber);
            return 1;
        }
        const std::string& name = f[1];
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ", First>") == 0) {
            rangeStart = cp;
            continue;
        }
        uint32_t first = (name.size() > 7 && name.compare(name.size() - 7, 7, ", Last>") == 0) ? rangeStart : cp;
        for (uint32_t p = first; p <= cp; ++p)
            categories[p] = static_cast<uint8_t>(category);
        if (!f[12].empty())
            upper[cp] = static_cast<int32_t>(std::stoul(f[12], nullptr, 16)) - static_cast<int32_t>(cp);
        if (!f[13].empty())
            lower[cp] = static_cast<int32_t>(std::stoul(f[13], nullptr, 16)) - static_cast<int32_t>(cp);
    }
    // Case mappings: one index per point into the distinct (upper, lower) delta pairs.
    std::map<std::pair<int32_t, int32_t>, uint16_t> pairIndex{{{0, 0}, 0}};
    std::vector<int32_t> deltas{0, 0};
    std::vector<uint16_t> caseIndex(kCodePoints, 0);
    for (uint32_t p = 0; p < kCodePoints; ++p) {
        std::pair<int32_t, int32_t> key{upper[p], lower[p]};
        auto it = pairIndex.find(key);
        if (it == pairIndex.end()) {
            it = pairIndex.emplace(key, static_cast<uint16_t>(pairIndex.size())).first;
            deltas.push_back(key.first);
            deltas.push_back(key.second);
        }
        caseIndex[p] = it->second;
    }
    std::vector<uint16_t> categoryStage1, caseStage1;
    std::vector<uint8_t> categoryStage2;
    std::vector<uint16_t> caseStage2;
    Deduplicate(categories, categoryStage1, categoryStage2);
    Deduplicate(caseIndex, caseStage1, caseStage2);

    std::ofstream out(argv[2]);
    out << "// Generated by Tools/UnicodeTableWriter from UnicodeData.txt (Unicode 15.0); do not edit.\n";
    out << "// Categories and case-delta indexes of each code point: stage 1 by block of 256, stage 2 the blocks.\n";
    WriteArray(out, "uint16_t", "kUnicodeCategoryStage1", categoryStage1);
    WriteArray(out, "uint8_t", "kUnicodeCategoryStage2", categoryStage2);
    WriteArray(out, "uint16_t", "kUnicodeCaseStage1", caseStage1);
    WriteArray(out, "uint16_t", "kUnicodeCaseStage2", caseStage2);
    WriteArray(out, "int32_t", "kUnicodeCaseDeltas", deltas);  // (to upper, to lower) per index
    return out ? 0 : 1;
}
