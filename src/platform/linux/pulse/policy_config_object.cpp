// The policy-configuration object over the sound server.
//
// Provides: SetDefaultEndpoint, which makes the id's sink or source the
// server's default for its direction, whatever the role, and waits (at most
// two seconds) for the server to take it. Where the server applies it later
// (PipeWire), the endpoint notifications report the new default when it does.
// Cannot: a default per role (one default per direction serves all three);
// a card whose profile is off cannot be the default
// (AUDCLNT_E_DEVICE_INVALIDATED); the other nine methods are E_NOTIMPL.
#include "platform/linux/pulse/com_object.h"
#include "platform/linux/pulse/objects.h"
#include "platform/policy_config.h"

namespace {

class PolicyConfig : public ComObject<IPolicyConfig, IID_IPolicyConfig> {
  public:
    explicit PolicyConfig(std::shared_ptr<PulseServer> pulse) : server(std::move(pulse)) {}

    HRESULT STDMETHODCALLTYPE Unused1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused2() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unused9() override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE SetDefaultEndpoint(LPCWSTR deviceId, ERole role) override {
        if (deviceId == nullptr) return E_POINTER;
        if (role < eConsole || role > eCommunications) return E_INVALIDARG;
        return server->SetDefault(deviceId);
    }

  private:
    std::shared_ptr<PulseServer> server;
};

}  // namespace

HRESULT CreatePolicyConfig(REFIID riid, void** object) {
    HRESULT result = S_OK;
    std::shared_ptr<PulseServer> server = PulseServer::Acquire(&result);
    if (server == nullptr) return result;
    return HandOut(new PolicyConfig(std::move(server)), riid, object);
}
