// [AnimationClip] A clip written into a serialized file by the test-data writer and loaded
// through the persistent manager: its legacy curves and its muscle clip (streamed, dense and
// constant curves, sampled forward at 60 Hz and back) against cubic Hermite values computed
// outside the engine (Tests/Data/clip-hermite-reference.py), and its compressed variant's
// rotations against the quantisation bound.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"
#include "Tests/Runtime/Animation/ClipFileWriter.h"
#include "Tests/Support/SourceDirectory.h"

namespace animation_clip_file_tests
{
using namespace animation_clip_test;
using ClipFileWriter::HermiteKey;

// The expected data by curve name, such as "position.x": Hermite keys, plus time and value pairs
// for the legacy curves (samples) and for the muscle clip (frames).
struct Reference
{
    std::map<std::string, std::vector<HermiteKey>> keys;
    std::map<std::string, std::vector<std::pair<float, double>>> samples;
    std::map<std::string, std::vector<std::pair<float, double>>> frames;
};

// Reads one record per line: a kind, a curve name, then time, value and slope for a key, or time
// and value otherwise. A file that cannot be opened gives an empty Reference, which SetUp catches
// by counting the curves.
Reference LoadReference()
{
    Reference r;
    std::ifstream file(TestSupport::SourcePath("Tests/Data/clip-hermite-reference.tsv"));
    std::string line;
    while (std::getline(file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string kind, curve;
        in >> kind >> curve;
        if (kind == "key")
        {
            HermiteKey k;
            in >> k.time >> k.value >> k.slope;
            r.keys[curve].push_back(k);
        }
        else
        {
            // Any kind other than "key" or "sample" ends up in frames.
            float t;
            double v;
            in >> t >> v;
            (kind == "sample" ? r.samples : r.frames)[curve].push_back({t, v});
        }
    }
    return r;
}

// Relative error against the reference, absolute below 1.
void ExpectNearReference(double value, double reference, const std::string& what)
{
    // The floor of 1 keeps the tolerance from vanishing where a curve crosses zero: a reference of
    // 250 allows 0.0025, while 0.2 and 0 both allow 0.00001.
    EXPECT_LE(std::fabs(value - reference), 1e-5 * std::max(1.0, std::fabs(reference))) << what;
}

// Gives each test its own temporary folder and persistent manager, and puts the previous manager
// back afterwards. Tests fill a clip with FillFromReference, pass it through WriteAndLoad and
// compare the loaded object.
class AnimationClipFileTest : public AnimationClipTest
{
protected:
    void SetUp() override
    {
        AnimationClipTest::SetUp();
        // The manager in place until now is kept so that TearDown can restore it.
        m_PreviousPersistent = SetObjectPersistentManager(nullptr);
        CreateFileSystem();
        // mkdtemp overwrites the six X characters in place to make a unique name, so the pattern
        // has to be a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "animationclipXXXXXX").string();
        m_Folder = mkdtemp(pattern.data());
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
        m_Reference = LoadReference();
        // Eight curves: one float, three position and four rotation components. A failure here
        // skips the test body, but GoogleTest still runs TearDown.
        ASSERT_EQ(m_Reference.keys.size(), 8u) << "clip-hermite-reference.tsv not found or changed";
    }
    void TearDown() override
    {
        // The manager goes first, before the folder holding its files is deleted.
        m_Manager.reset();
        // With an error code, remove_all reports a failed deletion instead of throwing, so the
        // remaining steps still run.
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
        SetObjectPersistentManager(m_PreviousPersistent);
        AnimationClipTest::TearDown();
    }

    /// The clip as the writer stores it, loaded back through the persistent manager.
    AnimationClip* WriteAndLoad(AnimationClip& clip, const std::string& name)
    {
        const std::string path = m_Folder + "/" + name;
        const std::vector<uint8_t> file = ClipFileWriter::Write(clip);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        // Closing flushes the buffered bytes; the manager reads the file by path while this stream
        // is still in scope.
        out.close();
        const int32_t id = m_Manager->PathAndPathIDToInstanceID(core::string(path.c_str()), 1);
        // The result is null if the object is missing or is not an AnimationClip, so callers
        // assert on it before use.
        return dynamic_cast<AnimationClip*>(Object::IDToPointer(id));
    }

    /// The legacy curves and a muscle clip: float and position.x and the rotation streamed,
    /// position.y and .z dense at 60 Hz (their reference frames), one constant.
    void FillFromReference(AnimationClip& clip)
    {
        clip.SetName("Reference");
        FloatCurve f;
        f.attribute = "m_Intensity";
        for (const HermiteKey& k : m_Reference.keys["float"])
        {
            Keyframe key(k.time, k.value);
            // Equal slopes on both sides of a key make the curve the same cubic Hermite spline
            // that the reference describes.
            key.inSlope = key.outSlope = k.slope;
            f.curve.GetKeys().push_back(key);
        }
        clip.GetFloatCurves().push_back(f);
        Vector3Curve p;
        p.path = "Body";
        const auto& px = m_Reference.keys["position.x"];
        const auto& py = m_Reference.keys["position.y"];
        const auto& pz = m_Reference.keys["position.z"];
        // The y and z keys, and the rotation keys below, are read by the index of position.x and
        // take its times. The reference must therefore give these curves the same number of keys
        // at the same times.
        for (size_t i = 0; i < px.size(); ++i)
        {
            KeyframeTpl<Vector3f> key(px[i].time, Vector3f(px[i].value, py[i].value, pz[i].value));
            key.inSlope = key.outSlope = Vector3f(px[i].slope, py[i].slope, pz[i].slope);
            p.curve.GetKeys().push_back(key);
        }
        clip.GetPositionCurves().push_back(p);
        QuaternionCurve q;
        q.path = "Body/Head";
        const char* const kRot[] = {"rotation.x", "rotation.y", "rotation.z", "rotation.w"};
        for (size_t i = 0; i < px.size(); ++i)
        {
            KeyframeTpl<Quaternionf> key;
            key.time = px[i].time;
            float v[4], s[4];
            for (int c = 0; c < 4; ++c)
            {
                v[c] = m_Reference.keys[kRot[c]][i].value;
                s[c] = m_Reference.keys[kRot[c]][i].slope;
            }
            key.value = Quaternionf(v[0], v[1], v[2], v[3]);
            key.inSlope = key.outSlope = Quaternionf(s[0], s[1], s[2], s[3]);
            q.curve.GetKeys().push_back(key);
        }
        clip.GetRotationCurves().push_back(q);

        std::vector<std::vector<HermiteKey>> streamed;
        // This order fixes the output slots: float is 0, position.x is 1 and the rotation is 2 to
        // 5. kOrder in the test below must list the curves the same way.
        for (const char* name : {"float", "position.x", "rotation.x", "rotation.y", "rotation.z", "rotation.w"})
            streamed.push_back(m_Reference.keys[name]);
        const std::vector<UInt32> words = ClipFileWriter::BuildStreamWords(streamed, 1000.0f);
        std::vector<float> dense;
        const auto& fy = m_Reference.frames["position.y"];
        const auto& fz = m_Reference.frames["position.z"];
        // Dense values are interleaved by frame: y0, z0, y1, z1 and so on, which puts y in slot 6
        // and z in slot 7.
        for (size_t k = 0; k < fy.size(); ++k)
        {
            dense.push_back(static_cast<float>(fy[k].second));
            dense.push_back(static_cast<float>(fz[k].second));
        }
        // Six streamed curves, two dense ones at 60 Hz and the single constant 0.5 make nine
        // outputs.
        ClipFileWriter::AddMuscleClip(clip, 0.0f, 2.0f, words, 6, dense, 2, 60.0f, 0.0f, {0.5f});
    }

    std::string m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    // Borrowed, not owned: it is only held here between SetUp and TearDown.
    IPersistentManager* m_PreviousPersistent = nullptr;
    Reference m_Reference;
};

TEST_F(AnimationClipFileTest, LoadedCurvesMatchTheHermiteReference)
{
    AnimationClip written(kMemAnimation);
    FillFromReference(written);
    AnimationClip* clip = WriteAndLoad(written, "clip.assets");
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "Reference");
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 2.0f)) << "AfterLoad ran";

    // Legacy curves at 200 times.
    AnimationCurve& f = clip->GetFloatCurves()[0].curve;
    AnimationCurveVec3& p = clip->GetPositionCurves()[0].curve;
    AnimationCurveQuat& q = clip->GetRotationCurves()[0].curve;
    // All curves are evaluated at the float curve's times, so the reference must list the same 200
    // times for each of them.
    for (size_t i = 0; i < 200; ++i)
    {
        const float t = m_Reference.samples["float"][i].first;
        ExpectNearReference(f.Evaluate(t), m_Reference.samples["float"][i].second, "float at " + std::to_string(t));
        const Vector3f v = p.Evaluate(t);
        ExpectNearReference(v.x, m_Reference.samples["position.x"][i].second, "position.x");
        ExpectNearReference(v.y, m_Reference.samples["position.y"][i].second, "position.y");
        ExpectNearReference(v.z, m_Reference.samples["position.z"][i].second, "position.z");
        const Quaternionf r = q.Evaluate(t);
        ExpectNearReference(r.x, m_Reference.samples["rotation.x"][i].second, "rotation.x");
        ExpectNearReference(r.w, m_Reference.samples["rotation.w"][i].second, "rotation.w");
    }

    // The muscle clip at 60 Hz forward, then backward (each step back rewinds the cursor).
    ASSERT_TRUE(clip->HasMuscleClip());
    const quorrel::Clip& store = *clip->GetMuscleClip()->m_Clip;
    quorrel::memory::ChainedAllocator scratch(kMemTempAlloc);
    // 9 is 6 streamed + 2 dense + 1 constant, and has to follow any change to the curves in
    // FillFromReference.
    quorrel::ClipMemory* memory = quorrel::CreateClipMemory(store, 9, scratch);
    quorrel::ClipOutput* output = quorrel::CreateClipOutput(store, scratch);
    ASSERT_EQ(output->count, 9u);
    const char* const kOrder[] = {"float", "position.x", "rotation.x", "rotation.y", "rotation.z", "rotation.w", "position.y", "position.z"};
    const size_t frames = m_Reference.frames["float"].size();
    // Both passes share one ClipMemory, so the backward pass starts from the state left by the
    // last frame, not from a fresh cursor.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (size_t n = 0; n < frames; ++n)
        {
            // With 5 frames, the second pass visits 4, 3, 2, 1, 0. It first repeats the time just
            // evaluated, then steps back.
            const size_t k = pass == 0 ? n : frames - 1 - n;
            const float t = m_Reference.frames["float"][k].first;
            quorrel::EvaluateClip(store, t, *memory, *output);
            for (int c = 0; c < 8; ++c)
                ExpectNearReference(output->values[c], m_Reference.frames[kOrder[c]][k].second,
                                    std::string(kOrder[c]) + " frame " + std::to_string(k) + (pass == 0 ? " forward" : " backward"));
            // The constant is not interpolated and 0.5 is exact in binary, so plain equality
            // holds.
            EXPECT_EQ(output->values[8], 0.5f);
        }
    }
}

TEST_F(AnimationClipFileTest, CompressedRotationsStayWithinTheQuantisationBound)
{
    AnimationClip written(kMemAnimation);
    FillFromReference(written);
    // Must be set before writing, as the flag is there to make the writer store the compressed
    // form. The curves in written remain the uncompressed values to compare with.
    written.SetCompressed(true);
    AnimationClip* clip = WriteAndLoad(written, "compressed.assets");
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
    const AnimationCurveQuat& original = written.GetRotationCurves()[0].curve;
    const AnimationCurveQuat& decoded = clip->GetRotationCurves()[0].curve;
    // Stops on a differing key count, because the loop reads both curves with the same index.
    ASSERT_EQ(decoded.GetKeyCount(), original.GetKeyCount());
    for (size_t i = 0; i < original.GetKeyCount(); ++i)
    {
        EXPECT_NEAR(decoded.GetKey(i).time, original.GetKey(i).time, 0.01f);
        const Quaternionf& a = original.GetKey(i).value;
        const Quaternionf& b = decoded.GetKey(i).value;
        const float av[4] = {a.x, a.y, a.z, a.w}, bv[4] = {b.x, b.y, b.z, b.w};
        // Finds the component with the largest magnitude, ignoring sign; on a tie the lower index
        // stays. It needs its own bound because it is derived from the other three.
        int largest = 0;
        for (int c = 1; c < 4; ++c)
            largest = std::fabs(av[c]) > std::fabs(av[largest]) ? c : largest;
        for (int c = 0; c < 4; ++c)
        {
            // Stored components: truncated to 9 or 10 bits over [-1, 1]; the largest is rebuilt
            // from them, its error bounded by theirs over its own size.
            const float bound = c == largest ? 3.0f * (2.0f / 511.0f) / std::fabs(av[largest]) : 2.0f / 511.0f;
            // A stored component may be off by 2/511, about 0.0039. For a largest component of 0.8
            // the bound is 3 * 0.0039 / 0.8, about 0.015; in a unit quaternion that component is
            // at least 0.5, so the bound stays below 0.024. Signs are compared too: a decoded -q
            // would fail although it is the same rotation.
            EXPECT_NEAR(bv[c], av[c], bound) << "key " << i << " component " << c;
        }
        const float slopeBound = 1.0f; // 6 bits over the slopes' whole range, checked loosely here
        EXPECT_NEAR(decoded.GetKey(i).inSlope.x, original.GetKey(i).inSlope.x, slopeBound);
    }
}
}
