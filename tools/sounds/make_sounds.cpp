// tether_make_sounds OUT_DIR
// Writes the game's sound effects as mono 16-bit WAVE files at 22050 Hz into OUT_DIR. Every
// clip is synthesised from the recipes below with fixed seeds, so runs repeat byte for byte.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "synth.h"

using namespace tools;

namespace {

constexpr float kPi = 3.14159265f;

// Equal times give equal pitch ratios, which the ear hears as an even glide: from 180 to 55 Hz in
// 0.08 s, it is at about 99.5 Hz after 0.04 s. Both pitches must be above zero.
float Sweep(float from, float to, float seconds, float t) {
    // Exponential glide, then hold.
    float k = std::min(t / seconds, 1.0f);
    return from * std::pow(to / from, k);
}

// Layers a falling sine for the body, dull noise for the thump and a very short bright slap. Only
// the body's decay is a parameter; with 0.05 s over a clip of 0.22 s it has sunk to about 1.3 % at
// the end.
Buffer Hit(float lowFrom, float lowTo, float bodyDecay, float length, float noiseCut, uint32_t seed) {
    Buffer body = Tone(Wave::Sine, length, [=](float t) { return Sweep(lowFrom, lowTo, 0.08f, t); });
    Envelope(body, 0.002f, bodyDecay);
    Buffer thump = WhiteNoise(length, seed);
    LowPass(thump, [=](float) { return noiseCut; });
    Envelope(thump, 0.001f, 0.02f);
    // The next seed gives the slap noise of its own; with the same one, both layers would be
    // filtered copies of one signal.
    Buffer slap = WhiteNoise(length, seed + 1);
    HighPass(slap, 2000.0f);
    Envelope(slap, 0.0005f, 0.007f);
    Buffer out;
    Mix(out, body);
    Mix(out, thump, 1.6f);
    Mix(out, slap, 0.35f);
    // The summed layers can go well past 1; the soft limit rounds those peaks off, which also
    // thickens the sound.
    Drive(out, 2.0f);
    return out;
}

Buffer Punch() { return Hit(180.0f, 55.0f, 0.05f, 0.22f, 1800.0f, 11); }
Buffer Kick() { return Hit(120.0f, 40.0f, 0.09f, 0.3f, 900.0f, 12); }

Buffer Whoosh(float length, uint32_t seed) {
    Buffer b = WhiteNoise(length, seed);
    // The cutoff climbs from 300 Hz to 2500 Hz at half the length and falls back, like something
    // passing by. The second filter follows the same arc and makes the cut steeper.
    LowPass(b, [=](float t) { return 300.0f + 2200.0f * std::sin(kPi * t / length); });
    LowPass(b, [=](float t) { return 400.0f + 2600.0f * std::sin(kPi * t / length); });
    // The squared sine is zero at both ends, so the clip swells and dies away without an envelope.
    Shape(b, [=](float t) { return std::pow(std::sin(kPi * t / length), 2.0f); });
    return b;
}

Buffer WebShot() {
    Buffer hiss = WhiteNoise(0.22f, 21);
    HighPass(hiss, 1500.0f);
    // The hiss decays faster than the zip, 0.04 s against 0.06 s, so the falling tone is what
    // remains at the end.
    Envelope(hiss, 0.002f, 0.04f);
    Buffer zip = Tone(Wave::Sine, 0.22f, [](float t) { return Sweep(2200.0f, 600.0f, 0.12f, t); });
    Envelope(zip, 0.001f, 0.06f);
    Buffer out;
    Mix(out, hiss, 0.7f);
    Mix(out, zip);
    return out;
}

Buffer WebHit() {
    Buffer splat = WhiteNoise(0.2f, 22);
    LowPass(splat, [](float) { return 1200.0f; });
    Envelope(splat, 0.001f, 0.05f);
    Buffer body = Tone(Wave::Sine, 0.2f, [](float t) { return Sweep(300.0f, 120.0f, 0.1f, t); });
    Envelope(body, 0.001f, 0.04f);
    Buffer out;
    // The gain makes up for the filter: at 1200 Hz it leaves noise about 0.41 of its effective
    // level, so 2.0 brings it back to about 0.82.
    Mix(out, splat, 2.0f);
    Mix(out, body, 0.6f);
    return out;
}

Buffer Gunshot(float crack, float boomHz, uint32_t seed) {
    Buffer blast = WhiteNoise(0.45f, seed);
    // The blast starts bright and dulls quickly: a crack of 6000 gives 6500 Hz at first and about
    // 2700 Hz after 0.05 s. The added 500 Hz is the floor that keeps a low rumble in the tail.
    LowPass(blast, [=](float t) { return crack * std::exp(-t / 0.05f) + 500.0f; });
    Envelope(blast, 0.0005f, 0.06f);
    // The boom drops one octave in 0.15 s, for example from 90 to 45 Hz, and then holds.
    Buffer boom = Tone(Wave::Sine, 0.45f, [=](float t) { return Sweep(boomHz, boomHz * 0.5f, 0.15f, t); });
    Envelope(boom, 0.001f, 0.12f);
    Buffer out;
    Mix(out, blast, 1.5f);
    Mix(out, boom, 0.8f);
    Drive(out, 3.0f);
    return out;
}

Buffer Click(float length, float tone, uint32_t seed) {
    Buffer tick = WhiteNoise(length, seed);
    HighPass(tick, 3000.0f);
    Envelope(tick, 0.0003f, 0.004f);
    Buffer ring = Tone(Wave::Square, length, [=](float) { return tone; });
    Envelope(ring, 0.0003f, 0.01f);
    // Takes the edge off the square wave's upper harmonics, leaving the brightness to the tick.
    LowPass(ring, [](float) { return 6000.0f; });
    Buffer out;
    Mix(out, tick);
    Mix(out, ring, 0.3f);
    return out;
}

Buffer ReloadEject() {
    Buffer out;
    Mix(out, Click(0.08f, 1800.0f, 31));
    // The second click starts at 0.05 s, while the first still has 0.03 s to run, so the clip
    // lasts 0.13 s.
    Mix(out, Click(0.08f, 1400.0f, 32), 0.7f, 0.05f);
    return out;
}

Buffer ReloadRechamber() {
    Buffer out;
    Mix(out, Click(0.08f, 1600.0f, 33), 0.8f);
    Buffer clack = Click(0.15f, 900.0f, 34);
    Buffer knock = Tone(Wave::Sine, 0.15f, [](float) { return 400.0f; });
    Envelope(knock, 0.0005f, 0.02f);
    // The knock is mixed into the clack before that is placed, so one offset moves both. At 0.09 s
    // the clack leaves a gap of 0.01 s after the first click; the clip lasts 0.24 s.
    Mix(clack, knock, 0.8f);
    Mix(out, clack, 1.0f, 0.09f);
    return out;
}

Buffer Explosion() {
    const float length = 1.3f;
    Buffer rumble = WhiteNoise(length, 41);
    LowPass(rumble, [](float t) { return 3000.0f * std::exp(-t / 0.15f) + 200.0f; });
    Envelope(rumble, 0.005f, 0.35f);
    Buffer sub = Tone(Wave::Sine, length, [](float t) { return Sweep(60.0f, 30.0f, 0.6f, t); });
    Envelope(sub, 0.005f, 0.3f);
    Buffer crackle(static_cast<size_t>(Samples(length)), 0.0f);
    Noise pick(42);
    // Sparse single-sample pops in the first 0.6 s. Values above 0.995 are one draw in 400, so the
    // 13230 samples hold about 33 pops; a second draw sets the size and sign of each.
    for (size_t i = 0; i < crackle.size() && i < static_cast<size_t>(Samples(0.6f)); ++i)
        if (pick.Next() > 0.995f) crackle[i] = pick.Next();
    Buffer out;
    Mix(out, rumble, 2.5f);
    Mix(out, sub, 0.8f);
    Mix(out, crackle, 0.5f);
    Drive(out, 2.0f);
    return out;
}

Buffer Footstep(float cutoff, uint32_t seed) {
    Buffer scuff = WhiteNoise(0.15f, seed);
    LowPass(scuff, [=](float) { return cutoff; });
    Envelope(scuff, 0.002f, 0.025f);
    Buffer thud = Tone(Wave::Sine, 0.15f, [](float) { return 90.0f; });
    Envelope(thud, 0.002f, 0.03f);
    Buffer out;
    Mix(out, scuff, 2.0f);
    Mix(out, thud, 0.5f);
    // Applied to the finished mix: it trims what lies below the 90 Hz thud and would only use up
    // level.
    HighPass(out, 60.0f);
    return out;
}

// Returns an even, unshaped voice; Grunt and Scream put their own loudness curve and drive on it.
// Brightness moves the resonances together: at 1.6 the low one ends near 1120 Hz and the high one
// lies between 1440 and 2880 Hz.
Buffer Voice(float length, const std::function<float(float)>& hz, float brightness, uint32_t seed) {
    Buffer throat = Tone(Wave::Saw, length, hz);
    // Two resonances roughly where a shouted "ah" has them.
    Buffer low = throat, high = throat;
    LowPass(low, [=](float) { return 700.0f * brightness; });
    LowPass(high, [=](float) { return 1800.0f * brightness; });
    HighPass(high, 900.0f * brightness);
    Buffer breath = WhiteNoise(length, seed);
    LowPass(breath, [](float) { return 1500.0f; });
    Buffer out;
    Mix(out, low);
    Mix(out, high, 0.7f);
    Mix(out, breath, 0.12f);
    return out;
}

Buffer Grunt(float from, float to, uint32_t seed) {
    const float length = 0.35f;
    // The pitch moves in a straight line over the whole clip, so from 140 to 95 Hz it passes 117.5
    // Hz halfway.
    Buffer out = Voice(length, [=](float t) { return from + (to - from) * t / length; }, 1.0f, seed);
    Envelope(out, 0.02f, 0.12f);
    Drive(out, 1.5f);
    return out;
}

Buffer Scream(float base, float vibrato, uint32_t seed) {
    const float length = 1.0f;
    // The pitch wavers by 60 Hz each way while it sinks 150 Hz in the second: a base of 650 with a
    // vibrato of 6 is at 575 Hz after 0.5 s.
    Buffer out = Voice(length, [=](float t) { return base + 60.0f * std::sin(2.0f * kPi * vibrato * t) - 150.0f * t; },
                       1.6f, seed);
    // Rises in 0.04 s, holds until 0.7 s, then decays to about 5 % at the end.
    Shape(out, [](float t) { return std::min(t / 0.04f, 1.0f) * (t < 0.7f ? 1.0f : std::exp(-(t - 0.7f) / 0.1f)); });
    Drive(out, 1.8f);
    return out;
}

Buffer Siren() {
    // Two tones of 0.65 s, each a whole number of cycles, so the clip loops without a seam.
    Buffer out = Tone(Wave::Square, 1.3f, [](float t) { return t < 0.65f ? 960.0f : 760.0f; });
    LowPass(out, [](float) { return 2500.0f; });
    LowPass(out, [](float) { return 3500.0f; });
    return out;
}

Buffer ButtonClick() {
    Buffer blip = Tone(Wave::Sine, 0.06f, [](float) { return 1200.0f; });
    Envelope(blip, 0.001f, 0.012f);
    Buffer out;
    Mix(out, blip);
    Mix(out, Click(0.06f, 2400.0f, 51), 0.3f);
    return out;
}

Buffer Notes(Wave wave, const std::vector<float>& hz, float step, float ring, float cutoff) {
    Buffer out;
    for (size_t i = 0; i < hz.size(); ++i) {
        // Each note but the last sounds for two steps and so overlaps its successor; the last gets
        // its own length. Coin's notes run from 0 to 0.16 s and from 0.08 to 0.40 s.
        float length = i + 1 == hz.size() ? ring : step * 2.0f;
        float f = hz[i];
        Buffer note = Tone(wave, length, [=](float) { return f; });
        Envelope(note, 0.004f, length * 0.35f);
        LowPass(note, [=](float) { return cutoff; });
        Mix(out, note, 1.0f, step * static_cast<float>(i));
    }
    return out;
}

Buffer Coin() { return Notes(Wave::Square, {988.0f, 1319.0f}, 0.08f, 0.32f, 5000.0f); }
// Success climbs the C major chord from C5 to C6; Fail goes down in semitones from G4 to E4.
Buffer Success() { return Notes(Wave::Triangle, {523.3f, 659.3f, 784.0f, 1046.5f}, 0.15f, 0.55f, 6000.0f); }
Buffer Fail() { return Notes(Wave::Saw, {392.0f, 370.0f, 349.2f, 329.6f}, 0.25f, 0.45f, 1800.0f); }

Buffer ElectricShock() {
    const float length = 0.6f;
    Buffer buzz = Tone(Wave::Square, length, [](float) { return 60.0f; });
    Buffer hiss = WhiteNoise(length, 61);
    Noise gate(62);
    float open = 1.0f;
    for (size_t i = 0; i < hiss.size(); ++i) {
        // A new draw every 200 samples, about 9 ms, makes the hiss sputter. About 40 % of the
        // draws open the gate fully; the others leave a tenth of the level.
        if (i % 200 == 0) open = gate.Next() > 0.2f ? 1.0f : 0.1f;
        hiss[i] *= open;
    }
    HighPass(hiss, 1200.0f);
    Buffer out;
    Mix(out, buzz, 0.5f);
    Mix(out, hiss, 0.8f);
    Shape(out, [=](float t) { return std::min(t / 0.01f, 1.0f) * std::exp(-t / 0.3f); });
    return out;
}

Buffer Fireball() {
    Buffer out = Whoosh(0.7f, 71);
    Buffer roar = WhiteNoise(0.7f, 72);
    LowPass(roar, [](float) { return 400.0f; });
    // Has the same length as the whoosh, so both swell to their loudest at 0.35 s; change the two
    // together.
    Shape(roar, [](float t) { return std::sin(kPi * t / 0.7f); });
    Mix(out, roar, 2.0f);
    return out;
}

Buffer CarCrash() {
    const float length = 0.8f;
    Buffer bang = WhiteNoise(length, 81);
    LowPass(bang, [](float t) { return 5000.0f * std::exp(-t / 0.1f) + 300.0f; });
    Envelope(bang, 0.001f, 0.15f);
    Buffer ring;
    // The pitches are not whole multiples of each other, which makes the ring sound like struck
    // metal and not like a note.
    for (float f : {523.0f, 811.0f, 1307.0f}) {
        Buffer partial = Tone(Wave::Sine, length, [=](float) { return f; });
        Envelope(partial, 0.001f, 0.25f);
        Mix(ring, partial, 0.25f);
    }
    Buffer out;
    Mix(out, bang, 2.0f);
    Mix(out, ring);
    Drive(out, 2.0f);
    return out;
}

struct Recipe {
    const char* Name;
    std::function<Buffer()> Make;
    // A looping clip skips the fades in main, as they would be heard as a dip at every repeat.
    bool Loops = false;
    /// Loud sustained sounds get a lower peak so they sit with the short ones.
    float Peak = 0.9f;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tether_make_sounds OUT_DIR\n");
        return 2;
    }
    // Each recipe seeds its own noise and shares nothing with the others, so entries can be added
    // or reordered without changing the other clips.
    const std::vector<Recipe> recipes = {
        {"punch", Punch},
        {"kick", Kick},
        {"whoosh", [] { return Whoosh(0.4f, 13); }},
        {"web_shot", WebShot},
        {"web_hit", WebHit},
        {"gunshot_1", [] { return Gunshot(6000.0f, 90.0f, 23); }},
        {"gunshot_2", [] { return Gunshot(7500.0f, 110.0f, 24); }},
        {"gunshot_3", [] { return Gunshot(4500.0f, 75.0f, 25); }},
        {"reload_eject", ReloadEject},
        {"reload_rechamber", ReloadRechamber},
        {"empty_click", [] { return Click(0.08f, 2000.0f, 35); }},
        {"explosion", Explosion},
        {"footstep_1", [] { return Footstep(700.0f, 1); }},
        {"footstep_2", [] { return Footstep(850.0f, 2); }},
        {"footstep_3", [] { return Footstep(1000.0f, 3); }},
        {"footstep_4", [] { return Footstep(780.0f, 4); }},
        {"grunt_1", [] { return Grunt(140.0f, 95.0f, 5); }},
        {"grunt_2", [] { return Grunt(120.0f, 80.0f, 6); }},
        {"scream_1", [] { return Scream(650.0f, 6.0f, 7); }, false, 0.75f},
        {"scream_2", [] { return Scream(520.0f, 7.5f, 8); }, false, 0.75f},
        {"siren", Siren, true, 0.5f},
        {"button_click", ButtonClick},
        {"coin", Coin},
        {"success", Success},
        {"fail", Fail},
        {"electric_shock", ElectricShock},
        {"fireball", Fireball},
        {"car_crash", CarCrash},
    };

    std::filesystem::path dir(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    try {
        for (const Recipe& r : recipes) {
            Buffer b = r.Make();
            // Layered clips can peak above 1, so they are scaled to fit 16 bits before writing.
            // The fade comes afterwards and can only lower samples, so the peak still holds.
            Normalize(b, r.Peak);
            if (!r.Loops) Fade(b);
            std::string path = (dir / (std::string(r.Name) + ".wav")).string();
            engine::WriteWav16(path, kRate, 1, b);
            // The size is a 44-byte WAVE header plus two bytes per sample: the siren's 28665
            // samples make 57374 bytes.
            std::printf("%-18s %5.2f s %6zu bytes\n", r.Name, static_cast<double>(b.size()) / kRate, 44 + b.size() * 2);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tether_make_sounds: %s\n", e.what());
        return 1;
    }
    return 0;
}
