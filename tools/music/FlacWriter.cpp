#include "FlacWriter.hpp"

#include "SidChip.hpp"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cstdio>

namespace music {
namespace {
constexpr unsigned channels = 2;
constexpr unsigned bitsPerSample = 16;
constexpr unsigned compressionLevel = 8;   // the smallest files the encoder makes
constexpr std::size_t chunkFrames = 8192;  // frames handed to the encoder per call
}  // namespace

std::vector<std::int16_t> monoToStereo(const std::vector<std::int16_t>& mono)
{
    std::vector<std::int16_t> stereo(mono.size() * 2);
    for (std::size_t i = 0; i < mono.size(); ++i)
        stereo[2 * i] = stereo[2 * i + 1] = mono[i];
    return stereo;
}

bool writeFlac(const std::vector<std::int16_t>& interleaved, const FlacTags& tags,
               const std::string& path, std::string& error)
{
    const std::string partial = path + ".partial";
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__StreamMetadata* comment = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (encoder == nullptr || comment == nullptr) {
        error = "cannot create a FLAC encoder";
        if (encoder != nullptr)
            FLAC__stream_encoder_delete(encoder);
        if (comment != nullptr)
            FLAC__metadata_object_delete(comment);
        return false;
    }
    bool ok = true;
    for (const auto& [name, value] : tags) {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        ok = ok &&
             FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name.c_str(),
                                                                            value.c_str()) &&
             FLAC__metadata_object_vorbiscomment_append_comment(comment, entry, /*copy=*/false);
    }
    FLAC__StreamMetadata* metadata[] = {comment};
    const std::size_t frames = interleaved.size() / channels;
    FLAC__stream_encoder_set_channels(encoder, channels);
    FLAC__stream_encoder_set_bits_per_sample(encoder, bitsPerSample);
    FLAC__stream_encoder_set_sample_rate(encoder, sampleRate);
    FLAC__stream_encoder_set_compression_level(encoder, compressionLevel);
    FLAC__stream_encoder_set_total_samples_estimate(encoder, frames);
    ok = ok && FLAC__stream_encoder_set_metadata(encoder, metadata, 1);
    ok = ok && FLAC__stream_encoder_init_file(encoder, partial.c_str(), nullptr, nullptr) ==
                   FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    std::vector<FLAC__int32> chunk(chunkFrames * channels);
    for (std::size_t first = 0; ok && first < frames; first += chunkFrames) {
        const std::size_t count = std::min(chunkFrames, frames - first);
        std::copy_n(interleaved.begin() + static_cast<long>(first * channels), count * channels,
                    chunk.begin());
        ok = FLAC__stream_encoder_process_interleaved(encoder, chunk.data(),
                                                      static_cast<unsigned>(count));
    }
    // finish() writes the final stream info (sample count, MD5) back into the file.
    ok = FLAC__stream_encoder_finish(encoder) && ok;
    if (!ok)
        error = std::string("FLAC encoding failed: ") +
                FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(encoder)];
    FLAC__stream_encoder_delete(encoder);
    FLAC__metadata_object_delete(comment);
    if (ok && std::rename(partial.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + partial + " to " + path;
        ok = false;
    }
    if (!ok)
        std::remove(partial.c_str());
    return ok;
}

}  // namespace music
