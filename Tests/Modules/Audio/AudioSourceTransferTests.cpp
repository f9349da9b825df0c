// The audio source's stored form: the field order (binary round trip and the type tree against a
// checked-in dump), older stored versions brought up to date, missing and differently typed
// fields, the clip reference in and out of serialized files, and bad stored values repaired.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializeMathTypes.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Modules/Audio/SoundTestFixture.h"
#include "Tests/Runtime/BaseClasses/ObjectTransferVia.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectBytesWriter.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Serialize/SerializedFileBuilder.h"
#include "Tests/Support/SourceDirectory.h"

namespace AudioSourceTransferTestsDetail
{
// Supplies the type name to ObjectTransferVia as a template argument, so that an AudioSource can
// be handed to CheckedRead through a SourceVia.
struct AudioSourceTypeName
{
    static constexpr const char* kTypeName = "AudioSource";
};
using SourceVia = ObjectTransferVia<AudioSourceTypeName>;

// A reference target of another class, for a stored reference typed otherwise.
struct OtherTarget
{
    // The name given here differs from the clip's, so a PPtr to this class is stored under a
    // reference type that doesn't match the one the audio source asks for.
    static const char* GetClassStringStatic() { return "Object"; }
};

// One stored reference as raw numbers, with or without its path id.
struct RawReference
{
    // The initial 0, 0 is the stored form of no reference.
    int32_t fileID = 0;
    int64_t pathID = 0;
    // When false, the path id is left out of the type tree as well as the bytes, so a reader finds
    // no such field rather than a zero.
    bool withPathID = true;
    // Carries the type name of a real clip reference, so only the numbers or the absent field can
    // make a reader treat it differently.
    static const char* GetTypeString() { return "PPtr<AudioClip>"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(fileID, "m_FileID");
        if (withPathID)
            t.Transfer(pathID, "m_PathID");
    }
};

// A current source holding only its clip reference, as raw numbers.
struct StoredWithReference
{
    RawReference reference;
    static const char* GetTypeString() { return "AudioSource"; }
    template<class T>
    void Transfer(T& t)
    {
        // The current version keeps the upgrade steps out of the way, and every field but the clip
        // is simply missing from the tree.
        t.SetVersion(AudioSource::kStoredVersion);
        t.Transfer(reference, "m_audioClip");
    }
};

// An audio source as older versions stored it (the fields the tests need, in the stored order).
struct OlderSource
{
    // The defaults describe a version 3 source with a custom rolloff and empty curves. Each test
    // changes only what it is about.
    int version = 3;
    bool withReverbCurve = true;
    bool clipTypedAsObject = false;
    PPtr<AudioClip> clip;
    PPtr<OtherTarget> otherClip;
    float volume = 0.5f;
    // Serves as the divisor when version 2 curves are converted: a key at distance 250 ends up at
    // time 250 / 500 = 0.5.
    float maxDistance = 500.0f;
    int rolloffMode = AudioDistance::kCustom;
    AnimationCurve rolloff, panLevel, spread, reverb;
    // Version 1.
    float minVolume = 0.1f, maxVolume = 0.9f, rolloffFactor = 1.0f;

    static const char* GetTypeString() { return "AudioSource"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(version);
        // Version 1 has a layout of its own: no maximum distance, no rolloff mode and no curves,
        // only the volume bounds and a factor from which a curve can be rebuilt. The early return
        // keeps the later fields out of its tree.
        if (version == 1)
        {
            t.Transfer(clip, "m_audioClip");
            t.Transfer(volume, "m_Volume");
            t.Transfer(minVolume, "m_MinVolume");
            t.Transfer(maxVolume, "m_MaxVolume");
            t.Transfer(rolloffFactor, "m_RolloffFactor");
            return;
        }
        // Both branches use the same field name and position, so the reader finds the field by
        // name and then meets either the expected or a different reference type.
        if (clipTypedAsObject)
            t.Transfer(otherClip, "m_audioClip");
        else
            t.Transfer(clip, "m_audioClip");
        t.Transfer(volume, "m_Volume");
        t.Transfer(maxDistance, "MaxDistance");
        t.Transfer(rolloffMode, "rolloffMode");
        t.Transfer(rolloff, "rolloffCustomCurve");
        t.Transfer(panLevel, "panLevelCustomCurve");
        t.Transfer(spread, "spreadCustomCurve");
        // Skipping the last field removes it from tree and bytes together, which keeps the two
        // consistent with each other.
        if (withReverbCurve)
            t.Transfer(reverb, "reverbZoneMixCustomCurve");
    }
};

// Builds a curve from (time, value) pairs. Slopes are not part of the pairs, so a test that needs
// one sets it on the key afterwards.
AnimationCurve Keys(std::initializer_list<std::pair<float, float>> keys)
{
    AnimationCurve curve;
    for (const auto& key : keys)
        curve.AddKey(Keyframe(key.first, key.second));
    return curve;
}

// One line per node: depth, type, name, byte size, meta flags, version.
std::string DumpTree(const TypeTree& tree)
{
    std::ostringstream out;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = tree.NodeAt(i);
        // Two spaces of indent per level make the nesting visible in the text. Stream bases stick,
        // so the flags switch to hex and back to dec at once; otherwise a later size of 16 would
        // print as 10.
        out << std::string(static_cast<size_t>(node.m_Level) * 2, ' ') << tree.GetString(node.m_TypeStrOffset) << ' '
            << tree.GetString(node.m_NameStrOffset) << " size " << node.m_ByteSize << " flags 0x" << std::hex << node.m_MetaFlag << std::dec
            << " version " << node.m_Version << '\n';
    }
    return out.str();
}

// Keeps a list of the objects the tests produce and deletes them at the end. Its helpers offer two
// ways to fill a source: ReadBinary takes plain bytes in the current layout, while ReadChecked
// goes through a type tree and so can take older or altered layouts.
class AudioSourceTransferTest : public AudioTest::SoundTestFixture
{
public:
    void TearDown() override
    {
        // The objects go before the base fixture is torn down, so they are still deleted within
        // the environment it set up.
        for (Object* object : m_Objects)
            DeleteObjectInternal(object);
        SoundTestFixture::TearDown();
    }
    // The returned source belongs to m_Objects, so callers must not delete it without first taking
    // it off the list. The helper is public because the spoil lambdas of the last test call it
    // through a reference to this class.
    AudioSource* NewSource()
    {
        AudioSource* source = static_cast<AudioSource*>(Object::Produce(&ClassType::AudioSource, &ClassType::AudioSource, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(source);
        return source;
    }
    AudioClip* NewClip()
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(&ClassType::AudioClip, &ClassType::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(clip);
        return clip;
    }
    // Reads without a type tree, so the bytes must have exactly the fields and order that
    // TransferRead expects under the same flags as they were written with. The vector is taken by
    // value because it is enlarged here.
    static void ReadBinary(AudioSource& source, std::vector<uint8_t> bytes, TransferInstructionFlags flags)
    {
        // Taken before the resize, so the reader is told the true end of the data and not the end
        // of the padding.
        const size_t length = bytes.size();
        // The block is padded to 65536 bytes. The input must not be longer than that, since resize
        // would then cut it while length kept the old size.
        bytes.resize(1 << 16);
        uint8_t* block = bytes.data();
        // The cacher takes an array of block pointers; with a single block, the address of the
        // local pointer serves as that array. Both must stay alive until TransferRead is done.
        MemoryCacherReadBlocks cacher(&block, length, bytes.size());
        BinaryReadTransfer read;
        read.SetupRead(flags).InitRead(cacher, 0, length);
        source.TransferRead(read);
    }
    template<class T>
    static void ReadChecked(T& stored, AudioSource& into, TransferInstructionFlags flags = 0)
    {
        // Store yields a tree and bytes that describe the same struct, so the read is driven by
        // the layout of the stored struct and not by that of AudioSource. Values set on the target
        // beforehand matter where the stored struct has no such field.
        StoredObject image = Store(stored);
        SourceVia via{&into};
        CheckedRead(image.tree, image.bytes, via, flags);
    }
    // Each object may be listed only once, as TearDown deletes every entry.
    std::vector<Object*> m_Objects;
};

TEST_F(AudioSourceTransferTest, TheFieldsRoundTripInTheStoredOrderAndTheTreeMatchesTheDump)
{
    AudioSource* stored = NewSource();
    // The two ids differ, so a mix-up of mixer group and clip would show. The checks compare the
    // ids only and need no object behind them.
    stored->m_OutputAudioMixerGroup.SetInstanceID(77);
    stored->m_AudioClip.SetInstanceID(1234);
    stored->m_PlayOnAwake = false;
    stored->m_Volume = 0.25f;
    stored->m_Pitch = -1.5f;
    stored->m_Loop = stored->m_Mute = stored->m_Spatialize = stored->m_SpatializePostEffects = true;
    stored->m_Priority = 17;
    stored->m_DopplerLevel = 2.5f;
    stored->m_MinDistance = 3.0f;
    stored->m_MaxDistance = 40.0f;
    stored->m_Pan2D = -0.5f;
    stored->m_RolloffMode = AudioDistance::kLinear;
    // These flags all hold the same value, so a swap among them can't be seen from the values. The
    // tree dump, which lists the fields by name, pins their order.
    stored->m_BypassEffects = stored->m_BypassListenerEffects = stored->m_BypassReverbZones = true;
    stored->m_RolloffCustomCurve = Keys({{0, 1}, {0.5f, 0.25f}, {1, 0}});
    stored->m_PanLevelCustomCurve = Keys({{0, 0.5f}});
    stored->m_SpreadCustomCurve = Keys({{0, 0.1f}, {1, 0.2f}});
    stored->m_ReverbZoneMixCustomCurve = Keys({{0, 0.75f}});

    // Shared by both ways of reading. The ASSERT inside leaves only the lambda, which protects the
    // key access after it, but the test itself carries on.
    const auto expectSame = [&](const AudioSource& read) {
        EXPECT_EQ(read.m_OutputAudioMixerGroup.GetInstanceID(), 77);
        EXPECT_EQ(read.m_AudioClip.GetInstanceID(), 1234);
        EXPECT_FALSE(read.m_PlayOnAwake);
        EXPECT_EQ(read.m_Volume, 0.25f);
        EXPECT_EQ(read.m_Pitch, -1.5f);
        EXPECT_TRUE(read.m_Loop && read.m_Mute && read.m_Spatialize && read.m_SpatializePostEffects);
        EXPECT_EQ(read.m_Priority, 17);
        EXPECT_EQ(read.m_DopplerLevel, 2.5f);
        EXPECT_EQ(read.m_MinDistance, 3.0f);
        EXPECT_EQ(read.m_MaxDistance, 40.0f);
        EXPECT_EQ(read.m_Pan2D, -0.5f);
        EXPECT_EQ(read.m_RolloffMode, AudioDistance::kLinear);
        EXPECT_TRUE(read.m_BypassEffects && read.m_BypassListenerEffects && read.m_BypassReverbZones);
        ASSERT_EQ(read.m_RolloffCustomCurve.GetKeyCount(), 3u);
        EXPECT_EQ(read.m_RolloffCustomCurve.GetKey(1).value, 0.25f);
        EXPECT_EQ(read.m_PanLevelCustomCurve.GetKey(0).value, 0.5f);
        EXPECT_EQ(read.m_SpreadCustomCurve.GetKey(1).value, 0.2f);
        EXPECT_EQ(read.m_ReverbZoneMixCustomCurve.GetKey(0).value, 0.75f);
        // Data written in the current version must not be marked for the legacy upgrade.
        EXPECT_FALSE(read.m_LegacyUpgrade);
    };

    // Binary, in memory (references as instance ids).
    const std::vector<uint8_t> bytes = WriteObjectBytes(*stored, kNoTransferInstructionFlags);
    // A fresh source, so the values checked can't be left over from the one that was written.
    AudioSource* binary = NewSource();
    ReadBinary(*binary, bytes, kNoTransferInstructionFlags);
    expectSame(*binary);

    // The tree describes the same bytes: the checked read under it gives the same settings.
    TypeTree tree(kMemTempAlloc);
    // The tree is generated from the same object as the bytes. If the two disagreed on order or
    // size, the checked read would put values in the wrong fields.
    GenerateTypeTree(*stored, tree, 0);
    AudioSource* checked = NewSource();
    {
        SourceVia via{checked};
        CheckedRead(tree, bytes, via);
    }
    expectSame(*checked);

    const std::string dump = DumpTree(tree);
    // A round trip alone would still pass if writing and reading changed order together, so the
    // layout is also compared with a text file. An intended change to the stored fields has to be
    // made in that file too. If it can't be opened, the expected text is empty and the comparison
    // fails.
    std::ifstream file(TestSupport::SourcePath("Tests/Modules/Audio/AudioSourceTypeTree.txt"));
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(dump, expected.str());
}

TEST_F(AudioSourceTransferTest, OlderVersionsAreBroughtUpToDate)
{
    // Version 2: distance curves over distance become fractions of the maximum distance.
    {
        OlderSource old;
        old.version = 2;
        old.rolloff = Keys({{0, 1}, {250, 0.5f}});
        // Rescaling time must rescale slopes the other way: time is divided by 500, so the slope
        // is multiplied by it, and -0.002 * 500 = -1.
        old.rolloff.GetKeys()[1].inSlope = -0.002f;
        // The same keys as the rolloff curve, so the checks show that one curve is rescaled and
        // the other is left at 250.
        old.reverb = Keys({{0, 1}, {250, 0.5f}});
        AudioSource* source = NewSource();
        ReadChecked(old, *source);
        ASSERT_EQ(source->m_RolloffCustomCurve.GetKeyCount(), 2u);
        EXPECT_FLOAT_EQ(source->m_RolloffCustomCurve.GetKey(1).time, 0.5f);
        EXPECT_FLOAT_EQ(source->m_RolloffCustomCurve.GetKey(1).inSlope, -1.0f);
        EXPECT_EQ(source->m_ReverbZoneMixCustomCurve.GetKey(1).time, 250.0f) << "the reverb curve is a mix already";
        EXPECT_TRUE(source->m_LegacyUpgrade);
    }
    // Version 3: read field by field and marked; a clip stored without legacy 3D makes it 2D.
    {
        AudioClip* clip = NewClip();
        clip->m_Legacy3D = false;
        OlderSource old;
        old.clip = PPtr<AudioClip>(clip);
        // Both curves start at 1, so the zeros expected below can only come from the change to 2D.
        old.panLevel = Keys({{0, 1}});
        old.reverb = Keys({{0, 1}});
        AudioSource* source = NewSource();
        ReadChecked(old, *source);
        EXPECT_EQ(source->m_Volume, 0.5f);
        EXPECT_TRUE(source->m_LegacyUpgrade);
        // The pan and reverb curves are looked at only after this call; the read before it is
        // checked just for the plain value and the mark.
        source->CheckConsistency();
        EXPECT_EQ(source->m_PanLevelCustomCurve.GetKey(0).value, 0.0f);
        EXPECT_EQ(source->m_ReverbZoneMixCustomCurve.GetKey(0).value, 0.0f);

        // The stored data stays the same and only the clip's flag changes, so the different
        // outcome depends on the clip and not on the source's fields.
        clip->m_Legacy3D = true;
        AudioSource* kept = NewSource();
        ReadChecked(old, *kept);
        kept->CheckConsistency();
        EXPECT_EQ(kept->m_PanLevelCustomCurve.GetKey(0).value, 1.0f) << "legacy 3D clips stay 3D";
    }
    // Version 1: the rolloff curve is rebuilt from the factor and the bounds, over the range.
    {
        OlderSource old;
        old.version = 1;
        old.volume = 1.0f;
        AudioSource* source = NewSource();
        // Version 1 stores no maximum distance, so the source's own value gives the range of the
        // rebuilt curve. It must be set before the read.
        source->m_MaxDistance = 10.0f;
        ReadChecked(old, *source);
        EXPECT_EQ(source->m_RolloffMode, AudioDistance::kCustom);
        const AnimationCurve& curve = source->m_RolloffCustomCurve;
        // With a first and a last key, three means at least one key in between, so the curve is
        // more than a straight line from end to end.
        ASSERT_GE(curve.GetKeyCount(), 3u);
        EXPECT_EQ(curve.GetKey(0).time, 0.0f);
        EXPECT_FLOAT_EQ(curve.GetKey(0).value, 0.9f) << "clamped to the maximum volume";
        // Key times are fractions of the range here too: ten units out of ten is 1.
        EXPECT_FLOAT_EQ(curve.GetKey(curve.GetKeyCount() - 1).time, 1.0f);
        EXPECT_FLOAT_EQ(curve.GetKey(curve.GetKeyCount() - 1).value, 0.1f) << "1/10 at ten units, the minimum volume";
    }
}

TEST_F(AudioSourceTransferTest, MissingAndDifferentlyTypedFields)
{
    AudioClip* clip = NewClip();
    // A tree without the reverb curve keeps the source's own.
    OlderSource withoutReverb;
    // Version 4 is read without the legacy mark, so the missing field is all that sets this source
    // apart.
    withoutReverb.version = 4;
    withoutReverb.withReverbCurve = false;
    AudioSource* source = NewSource();
    // Two keys with chosen values, so a curve that was reset or replaced would be noticed.
    source->m_ReverbZoneMixCustomCurve = Keys({{0, 0.3f}, {1, 0.6f}});
    ReadChecked(withoutReverb, *source);
    ASSERT_EQ(source->m_ReverbZoneMixCustomCurve.GetKeyCount(), 2u);
    EXPECT_EQ(source->m_ReverbZoneMixCustomCurve.GetKey(1).value, 0.6f);
    EXPECT_FALSE(source->m_LegacyUpgrade);

    // A clip stored as a reference of another type name is still read as a reference.
    OlderSource otherType;
    otherType.clipTypedAsObject = true;
    // Uses the id of a real clip, so the reference is valid in everything but its stored type
    // name.
    otherType.otherClip.SetInstanceID(clip->GetInstanceID());
    AudioSource* typed = NewSource();
    ReadChecked(otherType, *typed);
    EXPECT_EQ(typed->m_AudioClip.GetInstanceID(), clip->GetInstanceID());
}

TEST_F(AudioSourceTransferTest, ClipReferencesInAndOutOfSerializedFiles)
{
    AudioClip* runtimeClip = NewClip();
    // A clip made at run time, written to a file: (0, 0), read back as none.
    {
        PathNamePersistentManager persistent(kMemManager); // no file holds the clip
        AudioSource* source = NewSource();
        source->m_AudioClip = PPtr<AudioClip>(runtimeClip);
        const std::vector<uint8_t> withClip = WriteObjectBytes(*source, kTransferPersistentReferences);
        source->m_AudioClip = PPtr<AudioClip>();
        // Comparing with the bytes of a source that has no clip shows that nothing of the runtime
        // clip's identity reached the output.
        EXPECT_EQ(withClip, WriteObjectBytes(*source, kTransferPersistentReferences)) << "the clip is stored as file 0, path 0";
        AudioSource* read = NewSource();
        // A nonzero id set beforehand proves that the read writes the 0, rather than leaving a
        // default in place.
        read->m_AudioClip.SetInstanceID(99);
        ReadBinary(*read, withClip, kTransferPersistentReferences);
        EXPECT_EQ(read->m_AudioClip.GetInstanceID(), 0);
    }
    // In memory: the instance id is the file id, the path id 0, and it comes back.
    {
        AudioSource* source = NewSource();
        source->m_AudioClip = PPtr<AudioClip>(runtimeClip);
        // Without the persistent flag the reference is written as an instance id, which has
        // meaning only while the clip is alive in this process.
        const std::vector<uint8_t> bytes = WriteObjectBytes(*source, kNoTransferInstructionFlags);
        AudioSource* read = NewSource();
        ReadBinary(*read, bytes, kNoTransferInstructionFlags);
        EXPECT_EQ(read->m_AudioClip.GetInstanceID(), runtimeClip->GetInstanceID());
    }
    // Read from a file: a path id of 0, a file id the file does not list, or no path id at all
    // give no clip; the clip in the same file resolves.
    struct Case
    {
        const char* name;
        RawReference reference;
        bool resolves;
    };
    // Each reference lists file id, path id and whether the path id is written. The clip sits at
    // path id 2, so the third case has the right path in a wrong file, and in the last case the 2
    // never reaches the file.
    const Case cases[] = {
        {"the clip in the same file", {0, 2, true}, true},
        {"path id 0", {0, 0, true}, false},
        {"a file id the file does not list", {5, 2, true}, false},
        {"no path id", {0, 2, false}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredWithReference stored{c.reference};
        StoredObject sourceImage = Store(stored);
        AudioClip* clip = NewClip();
        // The name tells the clip loaded from the file apart from other clips when the reference
        // resolves.
        clip->SetName("in the file");
        TypeTree clipTree(kMemTempAlloc);
        GenerateTypeTree(*clip, clipTree, 0);

        SerializedFileBuilder builder;
        BuilderType sourceType;
        sourceType.classID = ClassType::AudioSource.persistentTypeID;
        // The builder's types hold pointers to the trees, so sourceImage and clipTree have to
        // outlive the call to Build.
        sourceType.tree = &sourceImage.tree;
        BuilderType clipType;
        clipType.classID = ClassType::AudioClip.persistentTypeID;
        clipType.tree = &clipTree;
        builder.types = {sourceType, clipType};
        BuilderObject sourceObject;
        sourceObject.pathID = 1;
        // An index into builder.types: 0 is the source's type and 1 the clip's, so the order of
        // that list matters.
        sourceObject.type = 0;
        sourceObject.classID = static_cast<uint16_t>(sourceType.classID);
        sourceObject.bytes = sourceImage.bytes;
        BuilderObject clipObject;
        clipObject.pathID = 2;
        clipObject.type = 1;
        clipObject.classID = static_cast<uint16_t>(clipType.classID);
        clipObject.bytes = WriteObjectBytes(*clip, 0);
        builder.objects = {sourceObject, clipObject};
        const std::vector<uint8_t> file = builder.Build();
        const std::string path = m_Dir + "/sources.assets";
        {
            // The inner scope closes the stream, so the whole file is on disk before the manager
            // opens it. Each case overwrites the file of the one before.
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        }
        // A new manager for each case, so nothing it knows about the previous file under this path
        // carries over.
        PathNamePersistentManager persistent(kMemManager);
        // Path id 1 is the source. The dynamic_cast turns an object of another class into null,
        // which the assertion then catches.
        AudioSource* loaded = dynamic_cast<AudioSource*>(Object::IDToPointer(persistent.PathAndPathIDToInstanceID(core::string(path.c_str()), 1)));
        ASSERT_NE(loaded, nullptr);
        // Listed straight away, so TearDown still deletes it if an assertion below ends the test
        // early.
        m_Objects.push_back(loaded);
        // Converting the reference to a pointer is what looks up the clip; until here only the ids
        // have been read.
        AudioClip* target = loaded->m_AudioClip;
        if (c.resolves)
        {
            ASSERT_NE(target, nullptr);
            EXPECT_STREQ(target->GetName(), "in the file");
            m_Objects.push_back(target);
        }
        else
        {
            EXPECT_EQ(target, nullptr);
        }
        // Before the persistent manager goes.
        for (Object* object : {static_cast<Object*>(loaded), static_cast<Object*>(target)})
        {
            if (object == nullptr)
                continue;
            // The object must leave the list before it is deleted, or TearDown would delete it a
            // second time.
            m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), object), m_Objects.end());
            DeleteObjectInternal(object);
        }
    }
}

TEST_F(AudioSourceTransferTest, BadStoredValuesAreRepairedWithOneWarning)
{
    struct Case
    {
        const char* name;
        // Plain function pointers, which the lambdas convert to because they capture nothing. That
        // is why the fixture is passed as an argument.
        void (*spoil)(OlderSource&, AudioSourceTransferTest&);
        void (*check)(const AudioSource&);
    };
    // Each case spoils one thing in an otherwise sound version 4 source. The NaN key is pushed as
    // a third one behind the two good keys, so a count of 2 means that only the bad key was
    // dropped.
    const Case cases[] = {
        {"a newer version", [](OlderSource& s, AudioSourceTransferTest&) { s.version = 9; },
            [](const AudioSource& a) { EXPECT_TRUE(a.m_LegacyUpgrade); }},
        {"an unknown rolloff mode", [](OlderSource& s, AudioSourceTransferTest&) { s.rolloffMode = 7; },
            [](const AudioSource& a) { EXPECT_EQ(a.m_RolloffMode, AudioDistance::kLogarithmic); }},
        {"curve keys that are NaN", [](OlderSource& s, AudioSourceTransferTest&) { s.rolloff.GetKeys().push_back(Keyframe(0.5f, NAN)); },
            [](const AudioSource& a) { EXPECT_EQ(a.m_RolloffCustomCurve.GetKeyCount(), 2u); }},
        {"a clip reference to another class",
            [](OlderSource& s, AudioSourceTransferTest& test) {
                // The id belongs to a live object of the wrong class, so the reference can be
                // rejected for its class and not merely because nothing is found.
                AudioSource* notAClip = test.NewSource();
                s.clip.SetInstanceID(notAClip->GetInstanceID());
            },
            [](const AudioSource& a) { EXPECT_EQ(a.m_AudioClip.GetInstanceID(), 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OlderSource old;
        old.version = 4;
        old.rolloff = Keys({{0, 1}, {1, 0}});
        c.spoil(old, *this);
        AudioSource* source = NewSource();
        // Starts after the sources are made, so it captures the read and both consistency checks
        // but not the setup.
        LogCapture log;
        ReadChecked(old, *source);
        source->CheckConsistency();
        // The second call shows that the warning isn't repeated for a source that has already been
        // repaired.
        source->CheckConsistency();
        c.check(*source);
        // A newer version is only marked for the upgrade and none of its values is replaced, so
        // that case expects no warning at all.
        const bool repairs = std::string(c.name) != "a newer version";
        EXPECT_EQ(log.CountContaining("AudioSource: stored settings repaired"), repairs ? 1u : 0u);
    }
}
} // namespace AudioSourceTransferTestsDetail
