#include "FlacWriter.hpp"

#include "ChipConstants.hpp"

#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace music {
namespace {
constexpr unsigned channels         = 2;
constexpr unsigned bitsPerSample    = 16;
constexpr unsigned compressionLevel = 8;      // the smallest files the encoder makes
constexpr std::size_t chunkFrames   = 8192;   // frames handed to the encoder per call
constexpr float fullScale           = 32767.0f;
}  // namespace

std::vector<std::int16_t> toPcm16(const StereoMix& mix)
{
    std::vector<std::int16_t> pcm(mix.left.size() * 2);
    for (std::size_t i = 0; i < mix.left.size(); ++i) {
        pcm[2 * i] = static_cast<std::int16_t>(std::clamp(std::lround(mix.left[i] * fullScale), -32768L, 32767L));
        pcm[2 * i + 1] = static_cast<std::int16_t>(std::clamp(std::lround(mix.right[i] * fullScale), -32768L, 32767L));
    }
    return pcm;
}

bool writeFlac(const std::vector<std::int16_t>& interleaved, const std::string& path, std::string& error)
{
    const std::string partial = path + ".partial";
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    if (encoder == nullptr) {
        error = "cannot create a FLAC encoder";
        return false;
    }
    const std::size_t frames = interleaved.size() / channels;
    FLAC__stream_encoder_set_channels(encoder, channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, bitsPerSample);
    FLAC__stream_encoder_set_sample_rate(encoder, sampleRate);
    FLAC__stream_encoder_set_compression_level(encoder, compressionLevel);
    FLAC__stream_encoder_set_total_samples_estimate(encoder, frames);
    bool ok = FLAC__stream_encoder_init_file(encoder, partial.c_str(), nullptr, nullptr) ==
              FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    std::vector<FLAC__int32> chunk(chunkFrames * channels);
    for (std::size_t first = 0; ok && first < frames; first += chunkFrames) {
        const std::size_t count = std::min(chunkFrames, frames - first);
        std::copy_n(interleaved.begin() + static_cast<long>(first * channels), count * channels, chunk.begin());
        ok = FLAC__stream_encoder_process_interleaved(encoder, chunk.data(), static_cast<unsigned>(count));
    }
    // finish() writes the final stream info (sample count, MD5) back into the file.
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    if (!ok) error = std::string("FLAC encoding failed: ") +
                     FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(encoder)];
    FLAC__stream_encoder_delete(encoder);
    if (ok && std::rename(partial.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + partial + " to " + path;
        ok = false;
    }
    if (!ok) std::remove(partial.c_str());
    return ok;
}

}  // namespace music
