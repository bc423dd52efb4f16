/*
 * Tests the mixer in two ways: directly, by calling Mix and reading samples, and through
 * AudioSystem with a silent backend, where Update moves time on without a device. Clip lengths and
 * update steps are picked so that each voice's end can be worked out by hand. The last test runs
 * Mix on a second thread while sources come and go.
 */
#include "engine/audio/audio_mixer.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/audio/silent_audio_backend.h"

namespace engine {
namespace {

// A constant-level clip makes mixed output easy to predict.
std::shared_ptr<const AudioClip> Level(float value, double seconds, int rate = 22050, int channels = 1) {
    // The cast drops the fraction: 0.01 s at 22050 Hz is 220.5, which gives 220 frames.
    auto frames = static_cast<size_t>(seconds * rate);
    return AudioClip::FromSamples("level", rate, channels, std::vector<float>(frames * static_cast<size_t>(channels), value));
}

AudioSystem SilentSystem() {
    return AudioSystem(std::make_unique<SilentAudioBackend>(44100), std::string(TETHER_SOURCE_DIR) + "/content/sounds");
}

TEST(AudioMixer, SilentBackendEndsVoicesWhenTheClipWouldEnd) {
    AudioSystem audio(std::make_unique<SilentAudioBackend>(44100), "unused");
    EXPECT_TRUE(audio.Silent());
    EXPECT_EQ(audio.BackendName(), "silent");
    SoundSource source = audio.CreateSource();
    source.SetClip(Level(0.5f, 0.5));
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    // The clip lasts 0.5 s. Steps of 0.25 and 0.24 stop just short at 0.49, and the further 0.02
    // crosses the end.
    audio.Update(0.25f);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 0.25, 1e-4);
    audio.Update(0.24f);
    EXPECT_TRUE(source.IsPlaying());
    audio.Update(0.02f);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(audio.Mixer().ActiveVoices(), 0);

    // Pitch 2 plays twice as fast; a loop never ends until stopped.
    source.SetPitch(2.0f);
    source.Play();
    // At pitch 2 the 0.5 s clip needs only 0.25 s, so this step is just enough.
    audio.Update(0.26f);
    EXPECT_FALSE(source.IsPlaying());
    source.SetPitch(1.0f);
    source.SetLoop(true);
    source.Play();
    // Ten seconds make about twenty rounds of the clip, yet Time stays below 0.5 because the
    // cursor wraps.
    for (int i = 0; i < 100; ++i) audio.Update(0.1f);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_LT(source.Time(), 0.5);
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
}

TEST(AudioMixer, OneShotsOverlapAndPlayRestarts) {
    AudioSystem audio = SilentSystem();
    SoundSource source = audio.CreateSource();
    auto hit = Level(0.5f, 0.3);
    source.PlayOneShot(hit);
    audio.Update(0.1f);
    // Starts 0.1 s after the first, so the two 0.3 s one-shots end at different updates below.
    source.PlayOneShot(hit, 0.5f);
    EXPECT_EQ(source.VoiceCount(), 2);
    EXPECT_FALSE(source.IsPlaying());  // one-shots are not the source's own clip

    source.SetClip(Level(0.5f, 1.0));
    source.Play();
    EXPECT_EQ(source.VoiceCount(), 3);
    audio.Update(0.25f);  // the first one-shot is over (0.35 s), the second at 0.25 s
    EXPECT_EQ(source.VoiceCount(), 2);
    EXPECT_NEAR(source.Time(), 0.25, 1e-4);
    source.Play();  // restarts the clip; the one-shot goes on
    EXPECT_NEAR(source.Time(), 0.0, 1e-9);
    EXPECT_EQ(source.VoiceCount(), 2);
    // Takes the second one-shot to 0.35 s, past its 0.3 s length, which leaves only the restarted
    // clip.
    audio.Update(0.1f);
    EXPECT_EQ(source.VoiceCount(), 1);
    EXPECT_TRUE(source.IsPlaying());

    source.PlayOneShot(hit);
    source.Stop();  // stops the clip and its one-shots
    EXPECT_EQ(source.VoiceCount(), 0);
    // A null clip must add no voice.
    source.PlayOneShot(nullptr);
    EXPECT_EQ(source.VoiceCount(), 0);
}

// A volume of zero must not end a voice early: it still uses up its clip and stops on time.
TEST(AudioMixer, SilentSourceStillPlaysItsCourse) {
    AudioMixer mixer(22050);
    AudioSourceId id = mixer.CreateSource();
    mixer.SetClip(id, Level(0.8f, 0.1));
    AudioSourceSettings muted;
    muted.Volume = 0.0f;
    mixer.SetSettings(id, muted);
    mixer.Play(id);
    EXPECT_TRUE(mixer.IsPlaying(id));
    // Filled with ones, so the zeros checked below prove that Mix overwrites the buffer instead of
    // adding to it.
    std::vector<float> out(2 * 1205, 1.0f);
    mixer.Mix(out.data(), 1000);
    for (int i = 0; i < 2 * 1000; ++i) ASSERT_FLOAT_EQ(out[static_cast<size_t>(i)], 0.0f);
    EXPECT_TRUE(mixer.IsPlaying(id));
    // The two calls end exactly on the clip's last frame, so this also checks that the voice is
    // dropped in the same Mix and not in the next one.
    mixer.Mix(out.data(), 1205);  // 2205 frames in all: the clip is over
    EXPECT_FALSE(mixer.IsPlaying(id));
}

TEST(AudioMixer, MixScalesResamplesAndClamps) {
    AudioMixer mixer(44100);
    AudioSourceId id = mixer.CreateSource();
    mixer.SetClip(id, Level(0.5f, 0.01, 22050));  // 220 frames at half the output rate
    AudioSourceSettings half;
    half.Volume = 0.5f;
    mixer.SetSettings(id, half);
    mixer.Play(id);
    // Longer than the 440 output frames the clip fills, so the end of the sound and the silence
    // after it both fall inside one buffer.
    std::vector<float> out(2 * 600);
    mixer.Mix(out.data(), 600);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 439], 0.25f);  // each clip frame lasts two output frames
    EXPECT_FLOAT_EQ(out[2 * 440], 0.0f);
    EXPECT_FALSE(mixer.IsPlaying(id));

    // Stereo clips keep their sides; loud sums clamp to full scale.
    AudioSourceId a = mixer.CreateSource();
    AudioSourceId b = mixer.CreateSource();
    std::vector<float> lr;
    // Each inserted pair is one stereo frame, left then right.
    for (int i = 0; i < 100; ++i) lr.insert(lr.end(), {0.9f, -0.2f});
    mixer.SetClip(a, AudioClip::FromSamples("lr", 44100, 2, lr));
    mixer.SetClip(b, AudioClip::FromSamples("lr", 44100, 2, lr));
    mixer.Play(a);
    mixer.Play(b);
    mixer.SetMasterVolume(1.0f);
    mixer.Mix(out.data(), 10);
    // Two copies add up to 1.8 on the left, which clamps to 1, while -0.4 on the right passes
    // unchanged. The first source's voice has already ended and adds nothing.
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -0.4f);
}

TEST(AudioMixer, SpatialGainsAttenuateByDistanceAndPanBySide) {
    struct Case {
        const char* Label;
        Vector3 Source;
        Quaternion Listener;
        float Left, Right;
    };
    Quaternion ahead = Quaternion::Identity();
    Quaternion turnedRight = Quaternion::AngleAxis(90.0f, Vector3::Up());
    // For "half right" the distance is about 2.828, so the gain is 0.3536 and the pan 0.7071: the
    // right ear keeps the whole gain and the left gets 0.2929 of it. Turning the listener right
    // swings his right axis to -z, which puts a sound at +z fully on his left.
    const Case cases[] = {
        {"ahead, 5 m", {0, 0, 5}, ahead, 0.2f, 0.2f},
        {"inside the minimum distance", {0, 0, 0.5f}, ahead, 1.0f, 1.0f},
        {"on the listener", {0, 0, 0}, ahead, 1.0f, 1.0f},
        {"to the right", {4, 0, 0}, ahead, 0.0f, 0.25f},
        {"to the left", {-2, 0, 0}, ahead, 0.5f, 0.0f},
        {"half right", {2, 0, 2}, ahead, 0.3536f * (1 - 0.7071f), 0.3536f},
        {"ahead of a listener turned right is on his left", {0, 0, 4}, turnedRight, 0.25f, 0.0f},
        {"beyond the maximum", {0, 0, 60}, ahead, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        auto [l, r] = SpatialGains(Vector3::Zero(), c.Listener, c.Source, 1.0f, 50.0f);
        // The expected values are rounded to four digits, hence the wide tolerance.
        EXPECT_NEAR(l, c.Left, 1e-3f);
        EXPECT_NEAR(r, c.Right, 1e-3f);
    }
}

TEST(AudioMixer, PointSoundsAndSpatialSourcesFollowTheListener) {
    AudioSystem audio = SilentSystem();
    AudioMixer& mixer = audio.Mixer();
    audio.SetListener({10, 0, 0}, Quaternion::Identity());
    // Distance counts from the listener at x = 10, not from the origin: gain 1/2 times level 0.5
    // gives 0.25, in the right ear only.
    audio.PlayClipAtPoint(Level(0.5f, 0.1, 44100), {12, 0, 0});  // 2 m to the right
    std::vector<float> out(2 * 10);
    mixer.Mix(out.data(), 10);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[1], 0.25f, 1e-6f);
    audio.PlayClipAtPoint(nullptr, {0, 0, 0});
    EXPECT_EQ(mixer.ActiveVoices(), 1);
    mixer.Stop(0);  // point sounds have no source to stop them; nothing breaks
    EXPECT_EQ(mixer.ActiveVoices(), 1);

    SoundSource source = audio.CreateSource();
    source.SetClip(Level(1.0f, 0.1, 44100));
    source.SetSpatial(true);
    source.SetDistances(1.0f, 20.0f);
    source.SetPosition({10, 0, -25});  // beyond the maximum behind the listener
    audio.Update(1.0f);                // the point sound is over
    source.Play();
    mixer.Mix(out.data(), 10);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    // Two metres ahead gives gain 0.5 in both ears. Play is not called again, so this shows that a
    // new position reaches a voice already playing.
    source.SetPosition({10, 0, 2});
    mixer.Mix(out.data(), 10);
    EXPECT_NEAR(out[0], 0.5f, 1e-6f);
    EXPECT_NEAR(out[1], 0.5f, 1e-6f);
}

TEST(AudioMixer, VoiceLimitDropsTheOldestOneShot) {
    AudioMixer mixer;
    AudioSourceId id = mixer.CreateSource();
    mixer.SetClip(id, Level(0.1f, 5.0));
    mixer.Play(id);
    auto shot = Level(0.1f, 5.0);
    // With the source's own clip, 75 voices are asked for. The limit of 64 leaves room for 63
    // one-shots, so the first 11 are pushed out. Nothing advances time here, so no voice ends by
    // itself.
    for (int i = 0; i < AudioMixer::kMaxVoices + 10; ++i) mixer.PlayOneShot(id, shot);
    EXPECT_EQ(mixer.ActiveVoices(), AudioMixer::kMaxVoices);
    EXPECT_TRUE(mixer.IsPlaying(id));  // the source's own clip is never the one dropped
}

TEST(AudioMixer, SourcesReleaseTheirSoundsAndDetachedSourcesDoNothing) {
    AudioSystem audio = SilentSystem();
    {
        SoundSource source = audio.CreateSource();
        source.SetClip(audio.Clip("siren"));
        source.SetLoop(true);
        source.Play();
        // The move hands the mixer source over: the old object is left detached, and the voice
        // plays on.
        SoundSource moved = std::move(source);
        EXPECT_FALSE(source.Attached());
        EXPECT_TRUE(moved.IsPlaying());
        EXPECT_EQ(audio.Mixer().ActiveVoices(), 1);
    }
    // The clip loops and would not end by itself, so the count falls to 0 only because the scope
    // destroyed its owner.
    EXPECT_EQ(audio.Mixer().ActiveVoices(), 0);

    // A default-constructed source belongs to no mixer; its calls must do nothing and its queries
    // return empty values.
    SoundSource detached;
    detached.SetClip(audio.Clip("punch"));
    detached.Play();
    detached.PlayOneShot(audio.Clip("punch"));
    EXPECT_FALSE(detached.IsPlaying());
    EXPECT_EQ(detached.VoiceCount(), 0);
    EXPECT_EQ(detached.Clip(), nullptr);
    EXPECT_THROW(audio.Clip("no_such_sound"), AudioError);
}

TEST(AudioMixer, DeviceThreadMixesWhileTheGameChangesSources) {
    auto mixer = std::make_shared<AudioMixer>(44100);
    std::atomic<bool> stop{false};
    std::atomic<int> buffers{0};
    std::thread device([&] {
        std::vector<float> out(2 * 256);
        while (!stop.load()) {
            mixer->Mix(out.data(), 256);
            buffers.fetch_add(1);
        }
    });
    // At 441 frames the clip ends within two buffers of 256, so Mix removes voices while the loop
    // below adds them.
    auto clip = Level(0.2f, 0.01, 44100);
    for (int i = 0; i < 500; ++i) {
        // Destroyed at the end of each round, so sources also disappear while the device thread is
        // mixing.
        SoundSource source(mixer);
        source.SetClip(clip);
        source.Play();
        source.PlayOneShot(clip);
        mixer->PlayAtPoint(clip, {static_cast<float>(i % 7), 0, 1});
        source.SetVolume(0.5f);
        (void)source.IsPlaying();
        if (i % 3 == 0) source.Stop();
    }
    while (buffers.load() < 10) std::this_thread::yield();
    stop = true;
    // Joining comes before the locals that the thread uses by reference go away; destroying a
    // thread still joinable would end the program.
    device.join();
    // How many point sounds remain depends on thread timing, so only the upper limit can be
    // checked.
    EXPECT_LE(mixer->ActiveVoices(), AudioMixer::kMaxVoices);
}

}  // namespace
}  // namespace engine
