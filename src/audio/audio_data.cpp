// Placeholder until this part is built.
#include "audio/audio_data.h"
AudioData::~AudioData() {}
void AudioData::RefreshDevices(std::vector<AudioDevice>&, EDataFlow) {}
void AudioData::SetDefaultDevice(LPCWSTR, ERole) {}
