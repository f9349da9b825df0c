// Decoders against the reference tools (sox, libvorbisfile), the sound-bank container, and bad
// data: every fault gives an error result (and one log line for a damaged header), never a crash.
#include <vorbis/vorbisfile.h>

#include <cstring>

#include "Tests/Platform/AudioKit/AudioKitTestKit.h"

using namespace audiokittest;

namespace
{
// Copies the bytes instead of casting the pointer, so the string's alignment does not matter. The
// samples come out in the machine's own byte order, and an odd last byte would be dropped by the
// division.
std::vector<int16_t> AsPCM16(const std::string& bytes)
{
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// Reads the whole sound in one call. The caller must pass the size of one decoded frame over all
// channels: 4 for stereo 16-bit, 8 for stereo float. The checks are EXPECT because ASSERT cannot
// be used in a function that returns a value.
std::vector<uint8_t> ReadAll(AudioKitSound* sound, unsigned int frameBytes)
{
    unsigned int length = 0;
    EXPECT_EQ(sound->getLength(&length, AUDIOKIT_TIMEUNIT_PCM), AUDIOKIT_OK);
    std::vector<uint8_t> data(size_t(length) * frameBytes);
    unsigned int read = 0;
    EXPECT_EQ(sound->readData(data.data(), static_cast<unsigned int>(data.size()), &read), AUDIOKIT_OK);
    EXPECT_EQ(read, data.size());
    return data;
}

// One row per container. The extension in the file name tells sox which format to write.
struct PCMCase
{
    const char* name;
    const char* file;
    const char* soxArguments; ///< made from the stereo reference
    AudioKitSoundType type;
};

// 16-bit WAV and FLAC decode to exactly the samples sox decodes.
TEST(AudioKitDecoders, PCMMatchesSox)
{
    AUDIOKIT_REQUIRE_SOX();
    TemporaryFolder folder;
    const std::string source = folder / "source.wav";
    // 0.7 s at 44100 Hz is 30870 frames, which is where the 700 ms expected below comes from. -D
    // turns dither off.
    ASSERT_TRUE(audiokittest::Run("sox -D -n -r 44100 -b 16 -c 2 '" + source + "' synth 0.7 sine 300 sine 1250 vol -3dB"));
    const PCMCase cases[] = {
        {"WAV", "a.wav", "-b 16", AUDIOKIT_SOUND_TYPE_WAV},
        {"FLAC", "a.flac", "-b 16", AUDIOKIT_SOUND_TYPE_FLAC},
    };
    for (const PCMCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = folder / c.file;
        ASSERT_TRUE(audiokittest::Run("sox '" + source + "' " + c.soxArguments + " '" + file + "'"));
        // The reference is decoded from the very file under test, so only the decoders are
        // compared. Raw output has no header, so its bytes line up with ours from the first
        // sample.
        ASSERT_TRUE(audiokittest::Run("sox '" + file + "' -t raw '" + (folder / "ref.raw") + "'"));
        OfflineKit kit;
        AudioKitSound* sound = kit.Open(file);
        AudioKitSoundType type{};
        AudioKitSoundFormat format{};
        int channels = 0, bits = 0;
        ASSERT_EQ(sound->getFormat(&type, &format, &channels, &bits), AUDIOKIT_OK);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(format, AUDIOKIT_SOUND_FORMAT_PCM16);
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(bits, 16);
        float frequency = 0;
        sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
        EXPECT_EQ(frequency, 44100.0f);
        unsigned int ms = 0;
        sound->getLength(&ms, AUDIOKIT_TIMEUNIT_MS);
        EXPECT_EQ(ms, 700u);
        const std::vector<uint8_t> ours = ReadAll(sound, 4);
        const std::vector<int16_t> reference = AsPCM16(ReadFile(folder / "ref.raw"));
        // One side counts bytes and the other 16-bit samples. This must be an ASSERT, since memcmp
        // would otherwise read past the shorter buffer.
        ASSERT_EQ(ours.size(), reference.size() * 2);
        EXPECT_EQ(std::memcmp(ours.data(), reference.data(), ours.size()), 0);
    }
}

// Both the sample and the stream mode must give the same floats as libvorbisfile, which is decoded
// first into one interleaved reference.
TEST(AudioKitDecoders, OggVorbisMatchesVorbisfileBitForBit)
{
    AUDIOKIT_REQUIRE_SOX();
    if (!HaveTool("oggenc"))
        GTEST_SKIP() << "oggenc is not installed";
    TemporaryFolder folder;
    const std::string wav = folder / "tone.wav", ogg = folder / "tone.ogg";
    ASSERT_TRUE(audiokittest::Run("sox -D -n -r 48000 -b 16 -c 2 '" + wav + "' synth 1.3 sine 523 sine 659 vol -8dB"));
    ASSERT_TRUE(audiokittest::Run("oggenc -Q -q 4 -o '" + ogg + "' '" + wav + "'"));
    // libvorbisfile's own decode of the same file.
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(ogg.c_str(), &vf), 0);
    std::vector<float> reference;
    for (;;)
    {
        float** pcm = nullptr;
        int section = 0;
        // 4096 is the most frames wanted per call; fewer may come back, 0 means the end and a
        // negative value an error. The channel arrays belong to the decoder and hold only until
        // the next call, so they are copied out at once.
        const long got = ov_read_float(&vf, &pcm, 4096, &section);
        ASSERT_GE(got, 0);
        if (got == 0)
            break;
        // Vorbis gives one array per channel, while readData gives interleaved frames, so left and
        // right are woven together here.
        for (long i = 0; i < got; ++i)
            for (int c = 0; c < 2; ++c)
                reference.push_back(pcm[c][i]);
    }
    // Also closes the file that ov_fopen opened.
    ov_clear(&vf);
    for (AudioKitMode mode : {AudioKitMode(AUDIOKIT_CREATESAMPLE), AudioKitMode(AUDIOKIT_CREATESTREAM)})
    {
        SCOPED_TRACE(mode);
        OfflineKit kit;
        AudioKitSound* sound = kit.Open(ogg, mode);
        AudioKitSoundType type{};
        AudioKitSoundFormat format{};
        ASSERT_EQ(sound->getFormat(&type, &format, nullptr, nullptr), AUDIOKIT_OK);
        EXPECT_EQ(type, AUDIOKIT_SOUND_TYPE_OGGVORBIS);
        EXPECT_EQ(format, AUDIOKIT_SOUND_FORMAT_PCMFLOAT);
        const std::vector<uint8_t> ours = ReadAll(sound, 8);
        ASSERT_EQ(ours.size(), reference.size() * 4);
        // Comparing bytes is stricter than comparing floats: even 0.0 against -0.0 would fail.
        EXPECT_EQ(std::memcmp(ours.data(), reference.data(), ours.size()), 0);
    }
}

// MP3 decoders may start at different samples and round differently, so the two outputs are
// compared by their best correlation over a range of shifts, not sample by sample.
TEST(AudioKitDecoders, Mp3MatchesSoxAfterTheDecoderDelay)
{
    AUDIOKIT_REQUIRE_SOX();
    TemporaryFolder folder;
    const std::string wav = folder / "tone.wav", mp3 = folder / "tone.mp3";
    ASSERT_TRUE(audiokittest::Run("sox -D -n -r 44100 -b 16 -c 1 '" + wav + "' synth 1 sine 440 sine 1000 vol -6dB"));
    // This run is also the probe for MP3 support, so a failure skips the test.
    if (!audiokittest::Run("sox '" + wav + "' -C 192 '" + mp3 + "'"))
        GTEST_SKIP() << "this sox cannot write MP3";
    ASSERT_TRUE(audiokittest::Run("sox '" + mp3 + "' -b 16 '" + (folder / "ref.wav") + "'"));
    OfflineKit kit;
    AudioKitSound* ours = kit.Open(mp3);
    AudioKitSound* theirs = kit.Open(folder / "ref.wav");
    AudioKitSoundType type{};
    ours->getFormat(&type, nullptr, nullptr, nullptr);
    EXPECT_EQ(type, AUDIOKIT_SOUND_TYPE_MPEG);
    // Brings either sound to floats so that the two can be correlated. It holds for mono only,
    // where the length in frames is also the number of samples. Anything not float is read as
    // 16-bit, so 16384 becomes 0.5.
    auto floats = [](AudioKitSound* sound) {
        unsigned int length = 0;
        sound->getLength(&length, AUDIOKIT_TIMEUNIT_PCM);
        AudioKitSoundFormat format{};
        sound->getFormat(nullptr, &format, nullptr, nullptr);
        std::vector<float> out(length);
        if (format == AUDIOKIT_SOUND_FORMAT_PCMFLOAT)
            sound->readData(out.data(), length * 4, nullptr);
        else
        {
            std::vector<int16_t> pcm(length);
            sound->readData(pcm.data(), length * 2, nullptr);
            for (unsigned int i = 0; i < length; ++i)
                out[i] = pcm[i] / 32768.0f;
        }
        return out;
    };
    const std::vector<float> a = floats(theirs), b = floats(ours);
    // The tone has 44100 frames. Without this floor, a decode that stopped early could still
    // correlate well over a short stretch.
    ASSERT_GT(b.size(), 40000u);
    int lag = 0;
    // The pair is tried in both orders and the better peak counts, so either decoder may be the
    // one that starts later.
    const double forward = PeakCrossCorrelation(a, b, 3000, &lag);
    int backLag = 0;
    const double backward = PeakCrossCorrelation(b, a, 3000, &backLag);
    EXPECT_GE(std::max(forward, backward), 0.999) << "lags " << lag << " / " << backLag;
}

TEST(AudioKitDecoders, SoundBankSubSoundsPlayTheirOwnBytes)
{
    TemporaryFolder folder;
    // Three mono sub-sounds: constant levels 0.25, 0.5 (the second, as floats) and −0.75.
    auto pcm16 = [](int16_t value, int frames) {
        // Low byte first: 8192 is 0x2000, written as 00 20, and plays as 8192 / 32768 = 0.25.
        std::string bytes;
        for (int i = 0; i < frames; ++i)
        {
            bytes.push_back(static_cast<char>(value & 0xFF));
            bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
        }
        return bytes;
    };
    std::string second;
    for (int i = 0; i < 3000; ++i)
    {
        const float v = 0.5f;
        second.append(reinterpret_cast<const char*>(&v), 4);
    }
    // The neighbours differ from the second entry in level, rate and length, so a mix-up of
    // headers or byte ranges shows in one of the checks below.
    folder.Write("bank.bin", SoundBank({{1, 1, 48000, pcm16(8192, 2000)}, {2, 1, 24000, second}, {1, 1, 48000, pcm16(-24576, 1000)}}));
    OfflineKit kit;
    AudioKitSound* bank = nullptr;
    AudioKitCreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    info.suggestedsoundtype = AUDIOKIT_SOUND_TYPE_SOUNDBANK;
    ASSERT_EQ(kit.system->createSound((folder / "bank.bin").c_str(), AUDIOKIT_CREATESAMPLE, &info, &bank), AUDIOKIT_OK);
    int count = 0;
    ASSERT_EQ(bank->getNumSubSounds(&count), AUDIOKIT_OK);
    ASSERT_EQ(count, 3);
    AudioKitSound* sub = nullptr;
    // Indices start at 0, so this is the float entry at 24 kHz.
    ASSERT_EQ(bank->getSubSound(1, &sub), AUDIOKIT_OK);
    EXPECT_EQ(sub->release(), AUDIOKIT_ERR_BAD_STATE) << "a sub-sound goes with its container";
    unsigned int length = 0;
    sub->getLength(&length, AUDIOKIT_TIMEUNIT_PCM);
    EXPECT_EQ(length, 3000u);
    float frequency = 0;
    sub->getDefaults(&frequency, nullptr, nullptr, nullptr);
    EXPECT_EQ(frequency, 24000.0f);
    // The container itself has nothing to play; only its sub-sounds can be given to a channel.
    EXPECT_EQ(kit.system->playSound(AUDIOKIT_CHANNEL_FREE, bank, false, nullptr), AUDIOKIT_ERR_BAD_STATE);
    kit.Play(sub);
    const std::vector<float> out = kit.Render(8);
    // 3000 frames at 24 kHz last 6000 output frames at 48 kHz.
    EXPECT_EQ(out[2 * 100], 0.5f);
    // Output is interleaved stereo, so 2 * n is the left sample of frame n. Output frame 5990 is
    // source frame 2995, close to the last one.
    EXPECT_EQ(out[2 * 5990], 0.5f);
    // Just past the end there must be silence, not the level of another sub-sound.
    EXPECT_EQ(out[2 * 6001], 0.0f);
    EXPECT_EQ(bank->release(), AUDIOKIT_OK);
}

// The type hint is binding: a file of another format is refused, not detected and opened anyway.
TEST(AudioKitDecoders, ContainerHintOnAnotherFormatAnswersFormat)
{
    AUDIOKIT_REQUIRE_SOX();
    OfflineKit kit;
    AudioKitCreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    info.suggestedsoundtype = AUDIOKIT_SOUND_TYPE_SOUNDBANK;
    AudioKitSound* sound = nullptr;
    EXPECT_EQ(kit.system->createSound(Signals::Get().sine440.c_str(), AUDIOKIT_CREATESAMPLE, &info, &sound), AUDIOKIT_ERR_FORMAT);
    EXPECT_EQ(sound, nullptr);
    // The engine's retry without the hint opens it.
    info.suggestedsoundtype = AUDIOKIT_SOUND_TYPE_UNKNOWN;
    EXPECT_EQ(kit.system->createSound(Signals::Get().sine440.c_str(), AUDIOKIT_CREATESAMPLE, &info, &sound), AUDIOKIT_OK);
}

// Low byte first, so 100 gives 64 00 00 00 in hex. The braces build the string from a list of
// characters, which keeps zero bytes.
std::string Le32(uint32_t v)
{
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// Builds a complete 16-bit PCM file, header and silent data. Channels and rate are written
// unchecked, so a row can put one bad value into an otherwise consistent file.
std::string WavHeader(uint16_t channels, uint32_t rate, uint32_t dataBytes)
{
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data chunk's head make 36.
    std::string h = "RIFF" + Le32(36 + dataBytes) + "WAVEfmt " + Le32(16);
    h += std::string{1, 0, char(channels), char(channels >> 8)};
    h += Le32(rate) + Le32(rate * channels * 2);
    h += std::string{char(channels * 2), char((channels * 2) >> 8), 16, 0};
    return h + "data" + Le32(dataBytes) + std::string(dataBytes, '\0');
}

// Eight 32-bit fields, 32 bytes in all, with the 64-bit offset and size split low half first.
// After 16 bytes of bank header, a single entry ends at byte 48, which is why the rows use 48 as
// the data offset.
std::string BankEntry(uint32_t format, uint32_t channels, uint32_t rate, uint64_t offset, uint64_t size)
{
    return Le32(format) + Le32(channels) + Le32(rate) + Le32(0) + Le32(uint32_t(offset)) + Le32(uint32_t(offset >> 32)) + Le32(uint32_t(size)) +
           Le32(uint32_t(size >> 32));
}

// The log count is for one open; the test opens each file twice.
struct BadCase
{
    const char* name;
    std::string bytes;
    AudioKitResult result;
    size_t logLines;
};

TEST(AudioKitDecoders, BadDataGivesAnErrorAndOneLogLine)
{
    const std::string bankHead = "OSKB" + Le32(1);
    // A recognised container with damaged fields gives a data error and a log line; bytes no
    // decoder accepts give a format error and no line. Sizes are chosen to leave one fault: 40
    // channels of 16 bits make 80-byte frames, hence 80 * 4. In the overflow row, the offset 2^64
    // - 3 plus 4 wraps to 1, so a plain check of offset + size against the file length would let
    // it pass.
    const BadCase cases[] = {
        {"WAV with 0 channels", WavHeader(0, 48000, 64), AUDIOKIT_ERR_DATA, 1},
        {"WAV at 0 Hz", WavHeader(2, 0, 64), AUDIOKIT_ERR_DATA, 1},
        {"WAV with 40 channels", WavHeader(40, 48000, 80 * 4), AUDIOKIT_ERR_DATA, 1},
        {"WAV at 500 kHz", WavHeader(1, 500000, 64), AUDIOKIT_ERR_DATA, 1},
        {"bank with 0 channels", bankHead + Le32(1) + Le32(0) + BankEntry(1, 0, 48000, 48, 4) + "abcd", AUDIOKIT_ERR_DATA, 1},
        {"bank with 33 channels", bankHead + Le32(1) + Le32(0) + BankEntry(1, 33, 48000, 48, 66) + std::string(66, 'x'), AUDIOKIT_ERR_DATA, 1},
        {"bank at 0 Hz", bankHead + Le32(1) + Le32(0) + BankEntry(1, 1, 0, 48, 4) + "abcd", AUDIOKIT_ERR_DATA, 1},
        {"bank at 384001 Hz", bankHead + Le32(1) + Le32(0) + BankEntry(1, 1, 384001, 48, 4) + "abcd", AUDIOKIT_ERR_DATA, 1},
        {"bank range past the end", bankHead + Le32(1) + Le32(0) + BankEntry(1, 1, 48000, 48, 400) + "abcd", AUDIOKIT_ERR_DATA, 1},
        {"bank count past the bytes", bankHead + Le32(1000) + Le32(0) + BankEntry(1, 1, 48000, 48, 4) + "abcd", AUDIOKIT_ERR_DATA, 1},
        {"bank offset overflow", bankHead + Le32(1) + Le32(0) + BankEntry(1, 1, 48000, ~0ull - 2, 4) + "abcd", AUDIOKIT_ERR_DATA, 1},
        {"bank header cut short", "OSKB" + Le32(1), AUDIOKIT_ERR_DATA, 1},
        {"tracker module", "Extended Module: song" + std::string(400, '\0'), AUDIOKIT_ERR_FORMAT, 0},
        {"AAC in ADTS", std::string("\xFF\xF1\x50\x80", 4) + std::string(200, '\0'), AUDIOKIT_ERR_FORMAT, 0},
        {"noise", std::string(300, '\x5A'), AUDIOKIT_ERR_FORMAT, 0},
        {"Ogg page of noise", "OggS" + std::string(300, '\x01'), AUDIOKIT_ERR_FORMAT, 0},
        {"empty file", std::string(), AUDIOKIT_ERR_FORMAT, 0},
    };
    TemporaryFolder folder;
    OfflineKit kit;
    for (const BadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        folder.Write("bad.bin", c.bytes);
        KitLog log;
        AudioKitSound* sound = nullptr;
        for (AudioKitMode mode : {AudioKitMode(AUDIOKIT_CREATESAMPLE), AudioKitMode(AUDIOKIT_CREATESTREAM)})
            EXPECT_EQ(kit.system->createSound((folder / "bad.bin").c_str(), mode, nullptr, &sound), c.result);
        EXPECT_EQ(sound, nullptr);
        // One open per mode, hence twice the count.
        EXPECT_EQ(log.Lines().size(), c.logLines * 2);
    }
}

// A resource range past the file's end, and a file cut inside its data, under a non-blocking open:
// the open state becomes ERROR.
TEST(AudioKitDecoders, TruncatedResourceOpensAsError)
{
    AUDIOKIT_REQUIRE_SOX();
    TemporaryFolder folder;
    const std::string whole = ReadFile(Signals::Get().sine440);
    // 30 bytes end before the 44 that a plain WAV header takes.
    folder.Write("cut.wav", whole.substr(0, 30));
    struct Case
    {
        const char* name;
        std::string path;
        // The first row asks for the full file length from byte 1000, so its range ends 1000 bytes
        // too far.
        unsigned int offset, length;
    } cases[] = {{"range past the end", Signals::Get().sine440, 1000, static_cast<unsigned int>(whole.size())}, {"cut header", folder / "cut.wav", 0, 0}};
    OfflineKit kit;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KitLog log;
        AudioKitCreateSoundExInfo info{};
        info.cbsize = sizeof(info);
        info.fileoffset = c.offset;
        info.length = c.length;
        AudioKitSound* sound = nullptr;
        // A non-blocking open succeeds here even for a bad file; the fault appears only later, in
        // the open state.
        ASSERT_EQ(kit.system->createSound(c.path.c_str(), AUDIOKIT_CREATESAMPLE | AUDIOKIT_NONBLOCKING, &info, &sound), AUDIOKIT_OK);
        AudioKitOpenState state = AUDIOKIT_OPENSTATE_OPENING;
        // The number of polls is bounded, so an open that never finishes fails the test instead of
        // hanging it.
        for (int i = 0; i < 100000 && state == AUDIOKIT_OPENSTATE_OPENING; ++i)
        {
            sound->getOpenState(&state, nullptr, nullptr, nullptr);
            std::this_thread::yield();
        }
        EXPECT_EQ(state, AUDIOKIT_OPENSTATE_ERROR);
        EXPECT_EQ(kit.system->playSound(AUDIOKIT_CHANNEL_FREE, sound, false, nullptr), AUDIOKIT_ERR_BAD_STATE);
        EXPECT_LE(log.Lines().size(), 1u);
        // Unlike a failed blocking open, this one leaves a sound object behind, which still has to
        // be released.
        sound->release();
    }
}
} // namespace
