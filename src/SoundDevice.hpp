#pragma once

#include <SFML/Audio/SoundBuffer.hpp>

#include <memory>
#include <streambuf>

// The audio library's device, opened once for the whole run, and its chatter without one.
//
// Without a sound card, every attempt of the audio library to open a device (when its first
// sound object is made, and again whenever it decodes a track) fills the standard error stream
// with ALSA's configuration errors and OpenAL Soft's, and every OpenAL call, which can only fail
// then, adds a report of its own. So the device is first opened here with the standard error
// stream held back: with a device, what the libraries wrote is passed on unchanged, and nothing
// else changes; without one, the libraries' lines about it are left out, then and whenever a
// track is decoded (QuietWithoutDevice), and the audio library's reports of failed OpenAL calls
// too, while every other message still comes through. A buffer of its own keeps the device open
// to the end.
class SoundDevice {
public:
    SoundDevice();
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // False when no device plays: the show's clocks must then time the tracks themselves.
    bool present() const { return found; }

private:
    std::unique_ptr<sf::SoundBuffer> keepsOpen;  // its making opens the device
    bool found = false;
    std::unique_ptr<std::streambuf> filter;  // the audio library's messages without a device
    std::streambuf* unfiltered = nullptr;
};

// While it lives, and only after a SoundDevice found no device: the standard error stream held
// back, then passed on without the libraries' lines about the missing device.
class QuietWithoutDevice {
public:
    QuietWithoutDevice();
    ~QuietWithoutDevice();
    QuietWithoutDevice(const QuietWithoutDevice&) = delete;
    QuietWithoutDevice& operator=(const QuietWithoutDevice&) = delete;

private:
    int held = -1;   // a file in memory that stands in for descriptor 2
    int saved = -1;  // the real descriptor 2
};
