// Placeholder until this part is built.
#include "audio/audio_device.h"
AudioDevice::AudioDevice(AudioDevice&&) noexcept {}
AudioDevice& AudioDevice::operator=(AudioDevice&&) noexcept { return *this; }
AudioDevice::~AudioDevice() {}
