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

// Reads frames first .. first + count - 1 (fewer if the file ends sooner) after the data chunk's
// header, and the rate from the fmt chunk.
bool readWave(const char* path, std::size_t first, std::size_t count, Audio& audio)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char header[4096];
    file.read(reinterpret_cast<char*>(header), sizeof header);
    const std::size_t headerSize = std::size_t(file.gcount());
    if (headerSize < 12 || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return false;
    unsigned channels = 0, bitsPerSample = 0;
    std::size_t at = 12;
    while (at + 8 <= headerSize) {
        const std::uint32_t chunkSize = readLe32(header + at + 4);
        if (std::memcmp(header + at, "fmt ", 4) == 0 && at + 24 <= headerSize) {
            channels = readLe16(header + at + 10);
            audio.rate = readLe32(header + at + 12);
            bitsPerSample = readLe16(header + at + 22);
        } else if (std::memcmp(header + at, "data", 4) == 0) {
            if (channels == 0 || bitsPerSample != 16)
                return false;
            const std::size_t frameBytes = 2 * channels;
            file.clear();
            file.seekg(0, std::ios::end);
            const std::size_t inFile = (std::size_t(file.tellg()) - at - 8) / frameBytes;
            count = first < inFile ? std::min(count, inFile - first) : 0;
            std::vector<unsigned char> bytes(count * frameBytes);
            file.seekg(std::streamoff(at + 8 + first * frameBytes));
            file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
            const std::size_t frames = std::size_t(std::max<std::streamsize>(0, file.gcount())) / frameBytes;
            audio.mono.resize(frames);
            for (std::size_t frame = 0; frame < frames; ++frame) {
                double sum = 0;
                for (unsigned channel = 0; channel < channels; ++channel)
                    sum += std::int16_t(readLe16(&bytes[frame * frameBytes + 2 * channel]));
                audio.mono[frame] = sum;
            }
            return true;
        }
        at += 8 + chunkSize + (chunkSize & 1);
    }
    return false;
}

// The rate of a wave file, read from its header alone.
unsigned waveRate(const char* path)
{
    Audio none;
    return readWave(path, 0, 0, none) ? none.rate : 0;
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
    const unsigned rateHz = waveRate(argv[2]);
    if (rateHz == 0 || waveRate(argv[1]) != rateHz) {
        std::fprintf(stderr, "audio-match: cannot read both files as 16-bit PCM at one rate\n");
        return 2;
    }
    const double rate = rateHz;
    const std::size_t refStart = std::size_t(std::atof(argv[3]) * rate);
    const std::size_t refLength = std::size_t(std::atof(argv[4]) * rate);
    Audio reference;
    readWave(argv[2], refStart, refLength, reference);
    if (refLength == 0 || reference.mono.size() < refLength) {
        std::fprintf(stderr, "audio-match: the stretch lies outside the reference\n");
        return 2;
    }
    // Only the part of the capture the stretch may lie in is read.
    constexpr std::size_t wholeFile = std::size_t(1) << 40;
    std::size_t from = 0, to = wholeFile;
    if (argc == 7) {
        from = std::size_t(std::max(0.0, std::atof(argv[5])) * rate);
        to = std::size_t(std::max(0.0, std::atof(argv[6])) * rate) + refLength;
    }
    Audio capture;
    if (from < to)
        readWave(argv[1], from, to - from, capture);
    if (capture.mono.size() < refLength) {
        std::printf("offset 0 score 0\n");     // the capture does not hold the stretch yet
        return 0;
    }

    // Correlate the stretch with the searched part of the capture through one FFT product.
    const std::size_t span = capture.mono.size();
    std::size_t size = 1;
    while (size < span + refLength)
        size <<= 1;
    Spectrum searched(size), stretch(size);
    for (std::size_t i = 0; i < span; ++i)
        searched[i] = capture.mono[i];
    for (std::size_t i = 0; i < refLength; ++i)
        stretch[i] = reference.mono[i];
    fft(searched, -1);
    fft(stretch, -1);
    for (std::size_t i = 0; i < size; ++i)
        searched[i] *= std::conj(stretch[i]);
    fft(searched, +1);

    double stretchEnergy = 0;
    for (std::size_t i = 0; i < refLength; ++i)
        stretchEnergy += reference.mono[i] * reference.mono[i];
    // Energy of every capture window of the stretch's length, from running sums.
    std::vector<double> runningEnergy(span + 1, 0.0);
    for (std::size_t i = 0; i < span; ++i)
        runningEnergy[i + 1] = runningEnergy[i] + capture.mono[i] * capture.mono[i];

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
