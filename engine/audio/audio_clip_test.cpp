/*
 * Tests WAVE decoding and encoding, and the clip library on top of them. Generated samples are
 * encoded and decoded again within a tolerance, hand-built bytes cover formats the encoder does
 * not write, and broken input must give errors that name the source. The last test reads the real
 * content folder, so it fails when a listed sound is missing or a file there is too large.
 */
#include "engine/audio/audio_clip.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/audio/audio_clip_library.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/log/log.h"

namespace engine {
namespace {

std::string SoundsDir() { return std::string(TETHER_SOURCE_DIR) + "/content/sounds"; }

// A sine that peaks at 0.8, so clamping does not alter a value and the round trip shows conversion
// error alone.
std::vector<float> Ramp(size_t count) {
    std::vector<float> s(count);
    for (size_t i = 0; i < count; ++i) s[i] = std::sin(static_cast<float>(i) * 0.05f) * 0.8f;
    return s;
}

TEST(AudioClip, WavRoundTripKeepsRateChannelsAndSamples) {
    struct Case {
        int Rate;
        int Channels;
        size_t Samples;
    };
    // Samples counts frames here: 8820 stereo frames give 17640 values and 44 + 35280 = 35324
    // bytes.
    for (Case c : {Case{22050, 1, 2205}, Case{44100, 2, 8820}, Case{48000, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.Rate) + " Hz, " + std::to_string(c.Channels) + " ch");
        std::vector<float> samples = Ramp(c.Samples * static_cast<size_t>(c.Channels));
        std::vector<uint8_t> bytes = EncodeWav16(c.Rate, c.Channels, samples);
        EXPECT_EQ(bytes.size(), 44 + samples.size() * 2);
        auto clip = AudioClip::FromWavBytes(bytes, "sounds/tone.wav");
        EXPECT_EQ(clip->Name(), "tone");
        EXPECT_EQ(clip->SampleRate(), c.Rate);
        EXPECT_EQ(clip->Channels(), c.Channels);
        EXPECT_EQ(clip->Frames(), static_cast<int64_t>(c.Samples));
        EXPECT_NEAR(clip->Length(), static_cast<double>(c.Samples) / c.Rate, 1e-9);
        ASSERT_EQ(clip->Samples().size(), samples.size());
        // Rounding costs up to half a 16-bit step, and scaling by 32767 but dividing by 32768 up
        // to 0.8 of one more; 1.3 / 32768 is about 0.00004, under the limit of 0.0000625.
        for (size_t i = 0; i < samples.size(); ++i) ASSERT_NEAR(clip->Samples()[i], samples[i], 1.0f / 16000.0f) << i;
    }
}

TEST(AudioClip, WritesAndLoadsAFile) {
    test::TempDir dir;
    const auto path = dir / "clip.wav";
    std::vector<float> samples = {0.0f, 0.5f, -0.5f, 2.0f, -2.0f};  // out of range values clamp
    WriteWav16(path.string(), 8000, 1, samples);
    auto clip = AudioClip::LoadWav(path.string());
    EXPECT_EQ(clip->Frames(), 5);
    EXPECT_NEAR(clip->Samples()[1], 0.5f, 1e-4f);
    // 2 is clamped to 1, stored as 32767 and read back as about 0.99997, hence the tolerance.
    EXPECT_NEAR(clip->Samples()[3], 1.0f, 1e-4f);
    EXPECT_NEAR(clip->Samples()[4], -1.0f, 1e-4f);
    // Opening a file for writing does not create its folder, so the open fails.
    EXPECT_THROW(WriteWav16("/nonexistent-dir/x.wav", 8000, 1, samples), AudioError);
}

// A hand-made header so formats our writer never produces are covered too.
std::vector<uint8_t> Wave(uint16_t format, uint16_t channels, uint16_t bits, const std::vector<uint8_t>& data,
                          bool withData = true) {
    std::vector<uint8_t> b;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size can stay 0 because the decoder does not read it.
    put(0, 4);
    tag("WAVE");
    tag("LIST");  // an extra chunk to skip, of odd size (padded)
    put(3, 4);
    b.insert(b.end(), {'a', 'b', 'c', 0});
    tag("fmt ");
    put(16, 4);
    put(format, 2);
    put(channels, 2);
    put(11025, 4);
    put(11025u * channels * bits / 8, 4);
    put(static_cast<uint32_t>(channels * bits / 8), 2);
    put(bits, 2);
    if (withData) {
        tag("data");
        put(static_cast<uint32_t>(data.size()), 4);
        b.insert(b.end(), data.begin(), data.end());
    }
    return b;
}

TEST(AudioClip, Decodes8BitAndFloatSamples) {
    // The middle value, 255, decodes to 127 / 128, about 0.992, which is why it alone gets a
    // tolerance.
    auto eight = AudioClip::FromWavBytes(Wave(1, 1, 8, {128, 255, 0}), "eight.wav");
    ASSERT_EQ(eight->Frames(), 3);
    EXPECT_FLOAT_EQ(eight->Samples()[0], 0.0f);
    EXPECT_NEAR(eight->Samples()[1], 1.0f, 0.01f);
    EXPECT_FLOAT_EQ(eight->Samples()[2], -1.0f);

    // Both values are exact in binary and within -1..1, so they must come back unchanged.
    float values[2] = {0.25f, -0.75f};
    std::vector<uint8_t> raw(sizeof values);
    std::memcpy(raw.data(), values, sizeof values);
    auto flt = AudioClip::FromWavBytes(Wave(3, 2, 32, raw), "float.wav");
    EXPECT_EQ(flt->Channels(), 2);
    EXPECT_EQ(flt->Frames(), 1);
    EXPECT_FLOAT_EQ(flt->Samples()[0], 0.25f);
    EXPECT_FLOAT_EQ(flt->Samples()[1], -0.75f);
}

TEST(AudioClip, BadFilesNameTheFileAndTheFault) {
    std::vector<uint8_t> pcm = {0, 0, 0, 0};
    // The first entry is shorter than the 12-byte header the decoder asks for, and three channels
    // are refused before the sample format is looked at.
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {{'R', 'I', 'F', 'F'}, "not a RIFF/WAVE file"},
        {Wave(1, 1, 16, pcm, false), "no \"data\" chunk"},
        {Wave(1, 3, 16, pcm), "only mono and stereo"},
        {Wave(1, 1, 24, {0, 0, 0}), "unsupported sample format"},
        {Wave(2, 1, 16, pcm), "unsupported sample format"},
    };
    for (const auto& [bytes, fragment] : cases) {
        SCOPED_TRACE(fragment);
        try {
            AudioClip::FromWavBytes(bytes, "content/sounds/bad.wav");
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "decoded";
        } catch (const AudioError& e) {
            EXPECT_NE(std::string(e.what()).find("content/sounds/bad.wav"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    }
    try {
        AudioClip::LoadWav("no/such/sound.wav");
        FAIL();
    } catch (const AudioError& e) {
        EXPECT_NE(std::string(e.what()).find("no/such/sound.wav"), std::string::npos);
    }
}

TEST(AudioClip, ShippedClipsAreSmallMonoAndLoadByName) {
    AudioClipLibrary library(SoundsDir());
    const char* needed[] = {"punch", "kick", "whoosh", "web_shot", "web_hit", "gunshot_1", "gunshot_2",
                            "gunshot_3", "reload_eject", "reload_rechamber", "empty_click", "explosion",
                            "footstep_1", "footstep_2", "footstep_3", "grunt_1", "grunt_2", "scream_1",
                            "scream_2", "siren", "button_click", "coin", "success", "fail"};
    for (const char* name : needed) {
        SCOPED_TRACE(name);
        auto clip = library.Get(name);
        EXPECT_EQ(clip->Name(), name);
        EXPECT_EQ(clip->Channels(), 1);
        EXPECT_EQ(clip->SampleRate(), 22050);
        EXPECT_GT(clip->Length(), 0.03);
        EXPECT_LT(clip->Length(), 1.4);
    }
    for (const std::string& name : library.Available()) {
        SCOPED_TRACE(name);
        // 61440 bytes hold about 1.39 s of 16-bit mono at 22050 Hz, close to the length limit
        // above.
        EXPECT_LT(std::filesystem::file_size(SoundsDir() + "/" + name + ".wav"), 60u * 1024u);
        EXPECT_NO_THROW(library.Get(name));
    }
    EXPECT_GE(library.Available().size(), std::size(needed));
    // Equal pointers show that both spellings share one cached clip.
    EXPECT_EQ(library.Get("punch").get(), library.Get("punch.wav").get());

    LogCapture log;
    // Get throws without logging, so the single line counted below comes from the first Find; the
    // second finds the name already noted as missing.
    EXPECT_THROW(library.Get("no_such_sound"), AudioError);
    EXPECT_EQ(library.Find("no_such_sound"), nullptr);
    EXPECT_EQ(library.Find("no_such_sound"), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
}

}  // namespace
}  // namespace engine
