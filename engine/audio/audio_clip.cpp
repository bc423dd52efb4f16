/*
 * Turns WAVE bytes into float clips, and float samples back into 16-bit WAVE bytes. On the way in,
 * LoadWav reads the whole file into memory, FromWavBytes walks its chunks and converts the
 * samples, and FromSamples checks the result and builds the clip. On the way out, WriteWav16
 * stores the image that EncodeWav16 builds. Numbers are read and written byte by byte in
 * little-endian order, whatever the host's own order.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, because a byte of 0x80 or more moved up 24 bits would not
// fit a signed int.
uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    // push_back rather than a range insert: GCC 12 at -O3 misreads the insert as an overflow.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : m_Name(std::move(name)), m_SampleRate(sampleRate), m_Channels(channels), m_Samples(std::move(samples)) {}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                        std::vector<float> samples) {
    // Channels are checked before the frame test below, which divides by them, so a count of 0
    // does not reach the modulo.
    if (channels != 1 && channels != 2) throw AudioError(name + ": a clip has 1 or 2 channels, not " + std::to_string(channels));
    if (sampleRate <= 0) throw AudioError(name + ": sample rate must be > 0");
    if (samples.size() % static_cast<size_t>(channels) != 0) throw AudioError(name + ": samples do not fill whole frames");
    return std::shared_ptr<const AudioClip>(new AudioClip(std::move(name), sampleRate, channels, std::move(samples)));
}

std::shared_ptr<const AudioClip> AudioClip::LoadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AudioError(path + ": cannot open sound file");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromWavBytes(bytes, path);
}

std::shared_ptr<const AudioClip> AudioClip::FromWavBytes(std::span<const uint8_t> bytes, const std::string& sourceName) {
    auto fail = [&](const std::string& what) -> AudioError { return AudioError(sourceName + ": " + what); };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw fail("not a RIFF/WAVE file");

    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    // Walks the chunks by their stated sizes, so unknown ones are skipped and "fmt " may come
    // before or after "data". Fewer than 8 bytes left cannot hold a chunk header and end the walk.
    while (pos + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + pos;
        size_t size = Read32(chunk + 4);
        size_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || body + size > bytes.size()) throw fail("truncated \"fmt \" chunk");
            format = Read16(chunk + 8);
            channels = Read16(chunk + 10);
            rate = Read32(chunk + 12);
            bits = Read16(chunk + 22);
            if (format == kFormatExtensible) {
                // The sub-format sits at body bytes 24 and 25, so the 16 bytes checked above are
                // not enough here.
                if (size < 40) throw fail("truncated extensible \"fmt \" chunk");
                format = Read16(chunk + 8 + 24);  // first two bytes of the sub-format GUID
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = bytes.data() + body;
            // Some writers leave the size of a streamed file open; take what is there.
            dataSize = std::min(size, bytes.size() - body);
        }
        // Chunks start on even offsets, so an odd size has one pad byte after it: a body of 3
        // bytes moves pos by 8 + 3 + 1 = 12.
        pos = body + size + (size & 1);
    }
    if (format == 0) throw fail("no \"fmt \" chunk");
    if (!data) throw fail("no \"data\" chunk");
    if (channels != 1 && channels != 2) throw fail("only mono and stereo are supported, not " + std::to_string(channels) + " channels");
    if (rate == 0) throw fail("sample rate 0");
    bool pcm = format == kFormatPcm && (bits == 8 || bits == 16);
    bool flt = format == kFormatFloat && bits == 32;
    if (!pcm && !flt)
        throw fail("unsupported sample format (format " + std::to_string(format) + ", " + std::to_string(bits) +
                   " bits); use 16-bit PCM");

    size_t bytesPerSample = bits / 8;
    size_t count = dataSize / bytesPerSample;
    // Drops a partial last frame, which FromSamples would reject: 5 stereo values become 4.
    count -= count % channels;
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data + i * bytesPerSample;
        if (bits == 8) {
            // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives about
            // 0.992.
            samples[i] = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        } else if (bits == 16) {
            // The cast to int16_t brings back the sign: 0x8000 becomes -32768 and gives -1.
            samples[i] = static_cast<float>(static_cast<int16_t>(Read16(p))) / 32768.0f;
        } else {
            uint32_t raw = Read32(p);
            float f;
            std::memcpy(&f, &raw, sizeof f);
            // Comparisons with a NaN are false, so clamping alone would not catch it; non-finite
            // samples become silence.
            samples[i] = std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
        }
    }
    std::string name = std::filesystem::path(sourceName).stem().string();
    return FromSamples(name, static_cast<int>(rate), channels, std::move(samples));
}

std::vector<uint8_t> EncodeWav16(int sampleRate, int channels, std::span<const float> samples) {
    if (channels != 1 && channels != 2) throw AudioError("a WAVE file here has 1 or 2 channels");
    uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize);
    PutTag(out, "RIFF");
    // The RIFF size counts what follows it: the 44-byte header less its first 8 bytes, plus the
    // data.
    Put32(out, 36 + dataSize);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, kFormatPcm);
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, static_cast<uint32_t>(sampleRate));
    Put32(out, static_cast<uint32_t>(sampleRate * channels * 2));
    Put16(out, static_cast<uint16_t>(channels * 2));
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataSize);
    for (float s : samples) {
        float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 keeps +1 inside int16_t, where 32768 would not fit. 0.5 gives 16383.5,
        // rounds to 16384 and decodes to exactly 0.5, while 1 decodes to 32767 / 32768.
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0f))));
    }
    return out;
}

void WriteWav16(const std::string& path, int sampleRate, int channels, std::span<const float> samples) {
    // Encoding comes before the file is opened, so a bad channel count throws without emptying an
    // existing file.
    std::vector<uint8_t> bytes = EncodeWav16(sampleRate, channels, samples);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw AudioError(path + ": cannot write sound file");
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw AudioError(path + ": cannot write sound file");
}

}  // namespace engine
