// IAudioMeterInformation for a sink (metered on its monitor) or a source.
//
// Provides: GetPeakValue, the latest peak the server sent for the endpoint
// (0.0 to 1.0; 0.0 until data arrives and while none comes), read from an
// atomic: no call to the server, and no system call once the meter's stream
// is open. Making the meter opens the stream, as a read does, so that it is
// live by the first frame that shows it; a second without reads closes it.
// GetMeteringChannelCount and GetChannelsPeakValues for the one channel
// metered; QueryHardwareSupport (none).
// Cannot: per-channel peaks (the stream is mono); a card whose profile is off
// has no meter (AUDCLNT_E_DEVICE_INVALIDATED), nor has a device that is gone.
#include "platform/linux/pulse/com_object.h"
#include "platform/linux/pulse/objects.h"

namespace {

class AudioMeter : public ComObject<IAudioMeterInformation, IID_IAudioMeterInformation> {
  public:
    AudioMeter(std::shared_ptr<PulseServer> pulse, std::shared_ptr<Endpoint> of)
        : server(std::move(pulse)), endpoint(std::move(of)) {
        server->ReadPeak(*endpoint);
    }

    HRESULT STDMETHODCALLTYPE GetPeakValue(float* peak) override {
        if (peak == nullptr) return E_POINTER;
        *peak = server->ReadPeak(*endpoint);
        return endpoint->readable.load(std::memory_order_relaxed) ? S_OK
                                                                  : AUDCLNT_E_DEVICE_INVALIDATED;
    }

    HRESULT STDMETHODCALLTYPE GetMeteringChannelCount(UINT* channelCount) override {
        if (channelCount == nullptr) return E_POINTER;
        *channelCount = 1;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetChannelsPeakValues(UINT32 channelCount,
                                                    float* peakValues) override {
        if (peakValues == nullptr) return E_POINTER;
        if (channelCount != 1) return E_INVALIDARG;
        return GetPeakValue(peakValues);
    }

    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD* hardwareSupportMask) override {
        if (hardwareSupportMask == nullptr) return E_POINTER;
        *hardwareSupportMask = 0;
        return S_OK;
    }

  private:
    std::shared_ptr<PulseServer> server;
    std::shared_ptr<Endpoint> endpoint;
};

}  // namespace

IAudioMeterInformation* NewAudioMeter(std::shared_ptr<PulseServer> server,
                                      std::shared_ptr<Endpoint> endpoint) {
    return new AudioMeter(std::move(server), std::move(endpoint));
}
