#include "SidRender.hpp"

#include "SidChip.hpp"

#include <sidplayfp/SidConfig.h>
#include <sidplayfp/SidInfo.h>
#include <sidplayfp/SidTune.h>
#include <sidplayfp/SidTuneInfo.h>
#include <sidplayfp/builders/residfp.h>
#include <sidplayfp/sidplayfp.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace music {
namespace {

// Without a fixed delay the engine waits a random number of cycles after power-on and no two
// renders agree.
constexpr std::uint_least16_t powerOnDelay = 0;
// The filter curves Debian's sidplayfp player sets when its settings file leaves them empty,
// named here so that the tracks are what that player plays of the tune (whatever power-on
// delay the player picks: the tune's init takes away what the delay would change).
constexpr double filterCurve6581 = 0.5;
constexpr double filterCurve8580 = 0.5;
// The engine overruns its own buffers when asked again and again for fewer samples than one
// step of its emulation makes (about 224); it is asked for this many at a time, and for fewer
// only once, at the end.
constexpr long chunkFrames     = 256;
constexpr long startUpSamples  = 512;             // the player's start-up and the routine's init
constexpr long maxStartSamples = sampleRate * 2;  // the song begins well before

// One emulated machine with the tune loaded, configured the one way every track is rendered.
class Machine {
public:
    Machine(SidTune& tune, int soloVoice, std::string& error) : chips("quorel-render")
    {
        chips.create(engine.info().maxsids());
        if (!chips.getStatus()) {
            error = std::string("the reSIDfp emulation cannot start: ") + chips.error();
            return;
        }
        chips.filter(true);
        chips.filter6581Curve(filterCurve6581);
        chips.filter8580Curve(filterCurve8580);
        SidConfig config = engine.config();
        config.frequency = sampleRate;
        config.playback = SidConfig::MONO;
        config.samplingMethod = SidConfig::RESAMPLE_INTERPOLATE;
        config.fastSampling = false;
        config.defaultC64Model = SidConfig::PAL;
        config.forceC64Model = true;
        config.defaultSidModel = chipModel == ChipModel::Mos8580 ? SidConfig::MOS8580 : SidConfig::MOS6581;
        config.forceSidModel = true;
        config.digiBoost = false;
        config.powerOnDelay = powerOnDelay;
        config.sidEmulation = &chips;
        if (!engine.config(config) || !engine.load(&tune)) {
            error = std::string("the player refuses the tune: ") + engine.error();
            return;
        }
        // The engine mutes a voice when told true, whatever its header says of the flag.
        if (soloVoice != allVoices)
            for (unsigned voice = 0; voice < 3; ++voice) engine.mute(0, voice, static_cast<int>(voice) != soloVoice);
        ready = true;
    }

    bool ready = false;

    // Plays `count` samples into `out` (or a scratch buffer); false if the engine stops short.
    bool play(long count, std::int16_t* out = nullptr)
    {
        if (out == nullptr) scratch.resize(static_cast<std::size_t>(std::max(count, chunkFrames)));
        std::int16_t* at = out != nullptr ? out : scratch.data();
        for (long done = 0; done < count;) {
            const auto n = static_cast<std::uint_least32_t>(std::min(chunkFrames, count - done));
            if (engine.play(at + (out != nullptr ? done : 0), n) != n) return false;
            done += n;
        }
        return true;
    }

    // Whether the song has begun: the lead-in writes the volume alone, the song's first tick
    // the voices and the filter (its cutoff at least).
    bool songStarted()
    {
        std::uint8_t registers[32] = {};
        engine.getSidStatus(0, registers);
        return std::any_of(registers, registers + modeVolume, [](std::uint8_t value) { return value != 0; });
    }

private:
    sidplayfp engine;
    ReSIDfpBuilder chips;
    std::vector<std::int16_t> scratch;
};

// The sample in which the song's first tick reaches the chip: found to the chunk on one
// machine, then to the sample on fresh machines, which replay the same cycles. The search
// starts after the player's start-up, which clears the chip's random power-on values.
long songStartSample(SidTune& tune, std::string& error)
{
    long high = startUpSamples;
    {
        Machine machine(tune, allVoices, error);
        if (!machine.ready || !machine.play(high)) return -1;
        while (!machine.songStarted()) {
            if (high >= maxStartSamples || !machine.play(chunkFrames)) {
                error = "the tune's song does not begin in its first two seconds";
                return -1;
            }
            high += chunkFrames;
        }
    }
    if (high == startUpSamples) {
        error = "the tune begins before its lead-in";
        return -1;
    }
    long low = high - chunkFrames;  // not yet begun after `low` samples
    while (high - low > 1) {
        const long middle = (low + high) / 2;
        Machine machine(tune, allVoices, error);
        if (!machine.ready || !machine.play(middle)) return -1;
        (machine.songStarted() ? high : low) = middle;
    }
    return high - 1;
}

}  // namespace

bool renderSubtune(const std::vector<std::uint8_t>& psid, unsigned subtune, long frames, int soloVoice,
                   SidRender& out, std::string& error)
{
    SidTune tune(psid.data(), static_cast<std::uint_least32_t>(psid.size()));
    if (!tune.getStatus()) {
        error = std::string("not a tune the player reads: ") + tune.statusString();
        return false;
    }
    if (tune.selectSong(subtune) != subtune) {
        error = "the tune has no subtune " + std::to_string(subtune);
        return false;
    }
    const SidTuneInfo* info = tune.getInfo();
    out.name = info->numberOfInfoStrings() > 0 ? info->infoString(0) : "";
    out.author = info->numberOfInfoStrings() > 1 ? info->infoString(1) : "";
    out.released = info->numberOfInfoStrings() > 2 ? info->infoString(2) : "";

    const long songStart = songStartSample(tune, error);
    if (songStart < 0) return false;
    Machine machine(tune, soloVoice, error);
    out.samples.assign(static_cast<std::size_t>(frames), 0);
    if (!machine.ready || !machine.play(songStart) || !machine.play(frames, out.samples.data())) {
        if (error.empty()) error = "the player stopped before the end of the track";
        return false;
    }
    return true;
}

}  // namespace music
