// IAudioEndpointVolume for a sink or source.
//
// Provides: GetMasterVolumeLevelScalar (the loudest channel's volume over
// PA_VOLUME_NORM, as the desktop's mixer shows it in per cent; unlike on
// Windows it reads above 1.0 for a boosted device) and GetMute, both read
// from what the layer keeps current from the server's events: no call to the
// server, no system call. SetMasterVolumeLevelScalar (0.0 to 1.0) scales
// every channel to the level, keeping the balance; SetMute mutes or unmutes
// the device. Both return without waiting for the server; the kept value
// shows the new one at once. GetChannelCount.
// Cannot: dB levels, per-channel levels, steps, change callbacks
// (E_NOTIMPL); a card whose profile is off has no volume or mute
// (AUDCLNT_E_DEVICE_INVALIDATED), nor has a device that is gone.
#include "platform/linux/pulse/com_object.h"
#include "platform/linux/pulse/objects.h"

namespace {

class EndpointVolume : public ComObject<IAudioEndpointVolume, IID_IAudioEndpointVolume> {
  public:
    EndpointVolume(std::shared_ptr<PulseServer> pulse, std::shared_ptr<Endpoint> of)
        : server(std::move(pulse)), endpoint(std::move(of)) {}

    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float* level) override {
        if (level == nullptr) return E_POINTER;
        if (!endpoint->readable.load(std::memory_order_acquire)) {
            *level = 0.0f;
            return AUDCLNT_E_DEVICE_INVALIDATED;
        }
        *level = endpoint->volumeScalar.load(std::memory_order_relaxed);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float level, LPCGUID) override {
        return server->SetVolume(*endpoint, level);
    }

    HRESULT STDMETHODCALLTYPE GetChannelCount(UINT* channelCount) override {
        if (channelCount == nullptr) return E_POINTER;
        if (!endpoint->readable.load(std::memory_order_acquire))
            return AUDCLNT_E_DEVICE_INVALIDATED;
        *channelCount = server->View(*endpoint).channels;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE RegisterControlChangeNotify(IAudioEndpointVolumeCallback*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE
    UnregisterControlChangeNotify(IAudioEndpointVolumeCallback*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, float, LPCGUID) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT, float, LPCGUID) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT, float*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetMute(BOOL muted, LPCGUID) override {
        return server->SetMute(*endpoint, muted != FALSE);
    }

    HRESULT STDMETHODCALLTYPE GetMute(BOOL* muted) override {
        if (muted == nullptr) return E_POINTER;
        if (!endpoint->readable.load(std::memory_order_acquire)) {
            *muted = FALSE;
            return AUDCLNT_E_DEVICE_INVALIDATED;
        }
        *muted = endpoint->muted.load(std::memory_order_relaxed) ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }

  private:
    std::shared_ptr<PulseServer> server;
    std::shared_ptr<Endpoint> endpoint;
};

}  // namespace

IAudioEndpointVolume* NewEndpointVolume(std::shared_ptr<PulseServer> server,
                                        std::shared_ptr<Endpoint> endpoint) {
    return new EndpointVolume(std::move(server), std::move(endpoint));
}
