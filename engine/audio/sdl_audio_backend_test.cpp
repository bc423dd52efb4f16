/*
 * Checks the SDL backend on its own and the way AudioSystem falls back when no device is there.
 * The first test plays a short clip through SDL's dummy driver in real time, so its wait runs on
 * the wall clock and not on Update. The others look at error texts, backend names and log lines.
 * Tests whose outcome depends on the machine skip themselves when their condition does not hold.
 */
#include "engine/audio/sdl_audio_backend.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/log/log.h"

namespace engine {
namespace {

std::string Sounds() { return std::string(TETHER_SOURCE_DIR) + "/content/sounds"; }

TEST(SdlAudioBackend, DummyDriverOpensAndPlaysInRealTime) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<SdlAudioBackend> backend;
    try {
        backend = SdlAudioBackend::Open("", 44100, 512);
    } catch (const AudioError& e) {
        // A build of SDL without the dummy driver is no failure of this code, so the test is
        // skipped.
        GTEST_SKIP() << "SDL audio unavailable here: " << e.what();
    }
    // Kept as a raw pointer because the unique_ptr is moved into the AudioSystem below; it stays
    // valid as long as audio lives.
    SdlAudioBackend* device = backend.get();
    EXPECT_EQ(device->Name(), "sdl:dummy");
    EXPECT_GT(device->OutputRate(), 0);
    EXPECT_FALSE(device->Silent());

    AudioSystem audio(std::move(backend), Sounds());
    EXPECT_EQ(audio.Mixer().OutputRate(), device->OutputRate());
    SoundSource source = audio.CreateSource();
    source.SetClip(audio.Clip("button_click"));  // 0.06 s
    source.Play();
    auto start = std::chrono::steady_clock::now();
    // The audio thread ends the clip, so this thread just polls every 5 ms and gives up after 3 s
    // if the device stalls.
    while (source.IsPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_GT(device->CallbackCount(), 0u);
    audio.Update(1.0f);  // a device keeps its own clock: pumping changes nothing
    ::unsetenv("SDL_AUDIODRIVER");
}

TEST(SdlAudioBackend, NamedDriverThatDoesNotExistFailsWithItsName) {
    try {
        // The name is not empty, so Open tries to start that very driver and must throw before it
        // reaches a device.
        SdlAudioBackend::Open("no_such_driver");
        FAIL() << "opened";
    } catch (const AudioError& e) {
        EXPECT_NE(std::string(e.what()).find("no_such_driver"), std::string::npos) << e.what();
    }
}

TEST(AudioSystem, AlwaysEndsUpWithABackend) {
    AudioSystemOptions options;
    options.ClipDirectory = Sounds();
    AudioSystem audio(options);  // a device, the dummy driver or silence: never an error
    EXPECT_FALSE(audio.BackendName().empty());
    options.Silent = true;
    AudioSystem silent(options);
    EXPECT_TRUE(silent.Silent());
    EXPECT_EQ(silent.BackendName(), "silent");
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(AudioSystem, WithoutASoundDeviceOneLineSaysSoundIsOff) {
    if (HasSoundDevice()) GTEST_SKIP() << "this machine has a sound device";
    // Capturing starts before the AudioSystem is made, since the line is logged inside its
    // constructor.
    LogCapture log;
    AudioSystemOptions options;
    options.ClipDirectory = Sounds();
    AudioSystem audio(options);
    EXPECT_TRUE(audio.Silent());
    EXPECT_EQ(log.Count("Sound is off: no sound device"), 1);
    EXPECT_FALSE(log.ContainsFragment("driver")) << "no driver was tried, so none complains";
}

}  // namespace
}  // namespace engine
