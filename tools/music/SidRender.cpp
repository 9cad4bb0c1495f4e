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
constexpr long chunkFrames = 256;
constexpr long startUpSamples = 512;              // the player's start-up and the routine's init
constexpr long maxStartSamples = sampleRate * 2;  // the song begins well before
constexpr int startThreshold = 8;  // of 32768: more than the emulator's dither between two machines
constexpr int noVoices = -2;       // a machine with all three voices muted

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
        config.defaultSidModel =
            chipModel == ChipModel::Mos8580 ? SidConfig::MOS8580 : SidConfig::MOS6581;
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
            for (unsigned voice = 0; voice < 3; ++voice)
                engine.mute(0, voice, static_cast<int>(voice) != soloVoice);
        ready = true;
    }

    bool ready = false;

    std::string library()
    {
        return std::string(engine.info().name()) + " " + engine.info().version();
    }

    // Plays `count` samples into `out` (or a scratch buffer); false if the engine stops short.
    bool play(long count, std::int16_t* out = nullptr)
    {
        if (out == nullptr)
            scratch.resize(static_cast<std::size_t>(std::max(count, chunkFrames)));
        std::int16_t* at = out != nullptr ? out : scratch.data();
        for (long done = 0; done < count;) {
            const auto n = static_cast<std::uint_least32_t>(std::min(chunkFrames, count - done));
            if (engine.play(at + (out != nullptr ? done : 0), n) != n)
                return false;
            done += n;
        }
        return true;
    }

private:
    sidplayfp engine;
    ReSIDfpBuilder chips;
    std::vector<std::int16_t> scratch;
};

// The sample in which the song's first tick is heard: the first in which the tune differs from
// the same tune with all three voices muted. The chip's registers would tell only roughly:
// the engine runs the machine's processor some thousand cycles ahead of the samples it has
// handed out, so a write shows in them before its sample. The search starts after the
// player's start-up, which clears the chip's random power-on values.
long songStartSample(SidTune& tune, std::string& error)
{
    Machine heard(tune, allVoices, error), muted(tune, noVoices, error);
    if (!heard.ready || !muted.ready)
        return -1;
    std::vector<std::int16_t> a(static_cast<std::size_t>(chunkFrames)), b(a.size());
    for (long at = 0; at < maxStartSamples; at += chunkFrames) {
        if (!heard.play(chunkFrames, a.data()) || !muted.play(chunkFrames, b.data())) {
            error = "the player stopped before the song began";
            return -1;
        }
        for (long i = 0; i < chunkFrames; ++i) {
            if (std::abs(a[static_cast<std::size_t>(i)] - b[static_cast<std::size_t>(i)]) <=
                startThreshold)
                continue;
            if (at + i < startUpSamples) {
                error = "the tune sounds before the player has started it";
                return -1;
            }
            return at + i;
        }
    }
    error = "the tune's song does not begin in its first two seconds";
    return -1;
}

}  // namespace

bool renderSubtune(const std::vector<std::uint8_t>& psid, unsigned subtune, long frames,
                   int soloVoice, SidRender& out, std::string& error)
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
    out.startSample = songStart;
    if (songStart < 0)
        return false;
    Machine machine(tune, soloVoice, error);
    out.library = machine.library();
    out.samples.assign(static_cast<std::size_t>(frames), 0);
    if (!machine.ready || !machine.play(songStart) || !machine.play(frames, out.samples.data())) {
        if (error.empty())
            error = "the player stopped before the end of the track";
        return false;
    }
    return true;
}

}  // namespace music
