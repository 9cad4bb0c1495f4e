// Finds where a stretch of a reference track sits in a captured recording.
// usage: e2e-audio-match CAPTURE.wav REFERENCE.wav REF_START REF_LENGTH [FROM TO]
//   REF_START, REF_LENGTH: the stretch of the reference, in seconds
//   FROM, TO:              where in the capture the stretch may start, in seconds (default: anywhere)
// Prints "offset SAMPLES score S": the capture sample at which the reference's sample 0 would lie
// if the stretch is where it fits best, and the normalised correlation there (1 = same waveform).
// Both files are 16-bit PCM WAV at the same rate; channels are summed to mono, which keeps the
// match independent of how the mixer pans the two channels of a stereo source. The capture may
// still be growing: its data is read to the end of the file, whatever its header says.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Audio {
    unsigned rate = 0;
    std::vector<double> mono;
};

std::uint32_t readLe32(const unsigned char* bytes)
{
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t(bytes[3]) << 24);
}

std::uint16_t readLe16(const unsigned char* bytes) { return std::uint16_t(bytes[0] | (bytes[1] << 8)); }

// Reads the fmt chunk and every whole frame after the data chunk's header.
bool readWave(const char* path, Audio& audio)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(&bytes[8], "WAVE", 4) != 0)
        return false;
    unsigned channels = 0, bitsPerSample = 0;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t chunkSize = readLe32(&bytes[at + 4]);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 24 <= bytes.size()) {
            channels = readLe16(&bytes[at + 10]);
            audio.rate = readLe32(&bytes[at + 12]);
            bitsPerSample = readLe16(&bytes[at + 22]);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            if (channels == 0 || bitsPerSample != 16)
                return false;
            const std::size_t frameBytes = 2 * channels;
            const std::size_t frames = (bytes.size() - at - 8) / frameBytes;
            audio.mono.resize(frames);
            for (std::size_t frame = 0; frame < frames; ++frame) {
                double sum = 0;
                for (unsigned channel = 0; channel < channels; ++channel)
                    sum += std::int16_t(readLe16(&bytes[at + 8 + frame * frameBytes + 2 * channel]));
                audio.mono[frame] = sum;
            }
            return true;
        }
        at += 8 + chunkSize + (chunkSize & 1);
    }
    return false;
}

using Spectrum = std::vector<std::complex<double>>;

// In-place iterative radix-2 FFT; inverse when sign is +1 (unscaled).
void fft(Spectrum& data, int sign)
{
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = sign * 2 * M_PI / double(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> twiddle(1);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> a = data[start + k];
                const std::complex<double> b = data[start + k + length / 2] * twiddle;
                data[start + k] = a + b;
                data[start + k + length / 2] = a - b;
                twiddle *= step;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 7) {
        std::fprintf(stderr, "usage: %s CAPTURE.wav REFERENCE.wav REF_START REF_LENGTH [FROM TO]\n", argv[0]);
        return 2;
    }
    Audio capture, reference;
    if (!readWave(argv[1], capture) || !readWave(argv[2], reference) || capture.rate != reference.rate) {
        std::fprintf(stderr, "audio-match: cannot read both files as 16-bit PCM at one rate\n");
        return 2;
    }
    const double rate = capture.rate;
    const std::size_t refStart = std::size_t(std::atof(argv[3]) * rate);
    const std::size_t refLength = std::size_t(std::atof(argv[4]) * rate);
    if (refLength == 0 || refStart + refLength > reference.mono.size()) {
        std::fprintf(stderr, "audio-match: the stretch lies outside the reference\n");
        return 2;
    }
    std::size_t from = 0, to = capture.mono.size();
    if (argc == 7) {
        from = std::size_t(std::max(0.0, std::atof(argv[5])) * rate);
        to = std::min(to, std::size_t(std::atof(argv[6]) * rate) + refLength);
    }
    if (from >= to || to - from < refLength) {
        std::printf("offset 0 score 0\n");     // the capture does not hold the stretch yet
        return 0;
    }

    // Correlate the stretch with the searched part of the capture through one FFT product.
    const std::size_t span = to - from;
    std::size_t size = 1;
    while (size < span + refLength)
        size <<= 1;
    Spectrum searched(size), stretch(size);
    for (std::size_t i = 0; i < span; ++i)
        searched[i] = capture.mono[from + i];
    for (std::size_t i = 0; i < refLength; ++i)
        stretch[i] = reference.mono[refStart + i];
    fft(searched, -1);
    fft(stretch, -1);
    for (std::size_t i = 0; i < size; ++i)
        searched[i] *= std::conj(stretch[i]);
    fft(searched, +1);

    double stretchEnergy = 0;
    for (std::size_t i = 0; i < refLength; ++i)
        stretchEnergy += reference.mono[refStart + i] * reference.mono[refStart + i];
    // Energy of every capture window of the stretch's length, from running sums.
    std::vector<double> runningEnergy(span + 1, 0.0);
    for (std::size_t i = 0; i < span; ++i)
        runningEnergy[i + 1] = runningEnergy[i] + capture.mono[from + i] * capture.mono[from + i];

    constexpr double silentWindow = 1e-3;     // below this share of the stretch's energy a window is silence
    double bestScore = 0;
    std::size_t bestLag = 0;
    for (std::size_t lag = 0; lag + refLength <= span; ++lag) {
        const double windowEnergy = runningEnergy[lag + refLength] - runningEnergy[lag];
        if (windowEnergy < silentWindow * stretchEnergy)
            continue;
        const double score = searched[lag].real() / double(size) / std::sqrt(windowEnergy * stretchEnergy);
        if (score > bestScore) {
            bestScore = score;
            bestLag = lag;
        }
    }
    const long long offset = (long long)(from + bestLag) - (long long)refStart;
    std::printf("offset %lld score %.4f\n", offset, bestScore);
    return 0;
}
