// The connection to the user's sound server (PulseAudio, or PipeWire's pulse
// server) and the layer's mirror of it.
//
// One connection serves every object of the layer in the process; it lives
// while any of them holds it. A pa_threaded_mainloop thread runs every libpulse
// callback. It subscribes to sink, source, card and server events and keeps
// the mirror current: the endpoints with their state, name, volume, the
// server's defaults. Listing and lookups read the mirror under a mutex,
// the per-frame volume and peak reads read atomics. Changes are posted to the
// notification dispatcher, which calls the listener from its own thread.
//
// When the server goes away the layer reports every endpoint removed, then
// reconnects by itself: at once when the server's socket appears
// (socket_watch.h), else with a growing delay of up to half a second; a
// server whose lists cannot be read is said so once and tried every ten
// seconds. Once
// the mirror is filled again it reports the endpoints added, all at once.
// With no server at start it prints one line and connects the same way once
// one comes. It never starts a sound server itself.
//
// Threads and locks: the main loop's lock is taken before the mirror's mutex,
// never after it. The main loop thread never waits for another thread, and
// no call waits for the server: a server stopped by a signal or a debugger
// takes what is sent and answers once it runs again. The default change's
// answer is posted as a notice.
//
// Cards: the mirror keeps each card's profiles and active profile, and each
// sink's and source's card and ports; a card or ports change is posted as a
// notice. A profile or port choice is answered once the server says no, or
// once the mirror shows it; PipeWire's pulse server says yes before its
// device has taken the choice (and even when the device refuses it), so a yes
// that the mirror does not show within choiceSettleMs is answered as refused.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include "platform/audio_cards.h"
#include "platform/linux/frame_wake.h"
#include "platform/linux/pulse/audio_codes.h"
#include "platform/linux/pulse/endpoint.h"
#include "platform/linux/pulse/notification_dispatcher.h"
#include "platform/linux/pulse/socket_watch.h"

// What the service shows of an endpoint at the moment it asks.
struct EndpointView {
    uint32_t state = EndpointState::notPresent;
    std::string description;
    FormFactor formFactor = FormFactor::unknown;
    bool bluetooth = false;
    unsigned channels = 0;
};

class PulseServer {
  public:
    // The process's connection, connecting first when there is none. With no
    // server (yet) it waits for one in the background; null with
    // audio_codes::serviceNotRunning only when the server refuses us.
    static std::shared_ptr<PulseServer> Acquire(AudioResult* result);

    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // The endpoints of a flow whose state is in the mask, in the order the
    // server first showed them.
    std::vector<std::shared_ptr<Endpoint>> Endpoints(Flow flow, uint32_t stateMask);
    std::shared_ptr<Endpoint> Find(const std::string& id);
    // The server's default for the flow, when it is one of our endpoints.
    std::shared_ptr<Endpoint> DefaultEndpoint(Flow flow);
    EndpointView View(const Endpoint& endpoint);
    bool Connected();

    // Sends the change of the server's default sink or source, 0 when sent.
    // Its answer is posted as a switched notice with ticket, after the
    // default change notices it brought; a switchUnanswered one first should
    // it take longer than defaultSwitchAnswerSeconds.
    AudioResult SetDefault(const std::string& id, uint64_t ticket);
    // Sets every channel, keeping the balance; does not wait for the server.
    AudioResult SetVolume(Endpoint& endpoint, float level);
    // Mutes or unmutes; does not wait for the server.
    AudioResult SetMute(Endpoint& endpoint, bool muted);
    // Marks the endpoint's peak as read now and opens its peak stream when
    // it has none; returns the kept peak. No system call once it is open.
    float ReadPeak(Endpoint& endpoint);

    // Cards (any thread; choices not from the main loop's).
    std::vector<CardListing> Cards();
    EndpointPorts Ports(const std::string& endpointId);
    AudioResult ChooseProfile(const std::string& cardId, const std::string& profile);
    AudioResult ChoosePort(const std::string& endpointId, const std::string& port);

    NotificationDispatcher notifications;

  private:
    enum class Link { connecting, ready, lost, failed };
    using Events = std::vector<EndpointEvent>;

    AudioResult Start();
    bool ContextReady() const;

    // Connection (main loop thread, or any thread holding the loop's lock).
    void Connect();
    void LoseConnection();
    void ScheduleReconnect();
    void ListsUnreadable(int error);
    void SyncDone();
    void ReapLater(pa_context* context);
    void ReapLater(pa_stream* stream);
    void Reap();
    static void OnContextState(pa_context* context, void* self);
    static void OnSubscription(pa_context* context, pa_subscription_event_type_t type,
                               uint32_t index, void* self);
    static void OnRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                        void* self);
    static void OnReap(pa_mainloop_api* api, void* self);
    static void OnSocketAppeared(void* self);

    // The mirror (main loop thread; each takes the mirror's mutex).
    static void OnSinkInfo(pa_context* context, const pa_sink_info* info, int eol, void* self);
    static void OnSourceInfo(pa_context* context, const pa_source_info* info, int eol, void* self);
    static void OnCardInfo(pa_context* context, const pa_card_info* info, int eol, void* self);
    static void OnServerInfo(pa_context* context, const pa_server_info* info, void* self);
    // The same, for the lists that fill the mirror after connecting.
    static void OnSinkList(pa_context* context, const pa_sink_info* info, int eol, void* self);
    static void OnSourceList(pa_context* context, const pa_source_info* info, int eol, void* self);
    static void OnCardList(pa_context* context, const pa_card_info* info, int eol, void* self);
    static void OnServerInfoSync(pa_context* context, const pa_server_info* info, void* self);
    void ListDone();
    void UpdateSink(const pa_sink_info& info);
    void UpdateSource(const pa_source_info& info);
    void UpdateCard(const pa_card_info& info);
    void UpdateServer(const pa_server_info& info);
    Endpoint& EndpointFor(EndpointKind kind, const std::string& name);
    // A card passes no volume; its mute then means nothing.
    void Upsert(Endpoint& endpoint, uint32_t index, const std::string& description, uint32_t state,
                const pa_cvolume* volume, bool muted, const std::string& peakSource,
                Events& events);
    void MarkAbsent(Endpoint& endpoint, Events& events);
    void MarkAbsentIfPresent(EndpointKind kind, const std::string& name, Events& events);
    void RemoveByIndex(std::map<uint32_t, Endpoint*>& byIndex, uint32_t index);
    void RemoveCard(uint32_t index);
    void AnnounceDefaults(Events& events);
    std::shared_ptr<Endpoint> DefaultLocked(Flow flow);
    void Publish(Events& events);

    // Peak streams (peak_streams.cpp; under the loop's lock).
    void ReconcilePeakStreams();
    void OpenPeakStream(Endpoint& endpoint);
    void ClosePeakStream(Endpoint& endpoint);
    static void OnPeakData(pa_stream* stream, size_t bytes, void* endpoint);
    static void OnPeakStreamState(pa_stream* stream, void* self);
    static void OnClosingStreamState(pa_stream* stream, void* self);
    static void OnPeakTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                            void* self);

    // Default switches (under the loop's lock).
    struct SwitchCall {
        PulseServer* server;
        uint64_t ticket;
    };
    struct PendingSwitch {
        int operations = 2;  // the change, then reading the defaults back
        bool refused = false;
        bool cancelled = false;
        pa_time_event* timer = nullptr;
        std::unique_ptr<SwitchCall> timerCall;
    };
    static void OnSwitchAnswer(pa_context* context, int success, void* call);
    static void OnSwitchOperationState(pa_operation* operation, void* call);
    static void OnSwitchTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                              void* call);
    void TrackSwitch(pa_operation* operation, SwitchCall* call);
    void SwitchOperationDone(uint64_t ticket, bool done);

    // Cards' choices (under the loop's lock).
    struct ChoiceCall {
        PulseServer* server;
        uint64_t choice;
    };
    struct PendingChoice {
        bool profile;           // else a port
        std::string target;     // the card's name, or the endpoint's id
        std::string choice;     // the profile's or port's name
        bool accepted = false;  // the server said yes; waiting for the mirror
        pa_time_event* timer = nullptr;
        std::unique_ptr<ChoiceCall> timerCall;
    };
    AudioResult SendChoice(bool profile, const std::string& target, const std::string& choice);
    static void OnChoiceAnswer(pa_context* context, int success, void* call);
    static void OnChoiceOperationState(pa_operation* operation, void* call);
    static void OnChoiceTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                              void* call);
    void AnswerChoice(uint64_t choice, AudioResult result, Events& events);
    // Answers the accepted choices that the mirror now shows, and those on a
    // card or endpoint that went (under the mirror's mutex too).
    void SettleChoices(Events& events);
    bool ChoiceShown(const PendingChoice& pending) const;
    // Cards and ports in the mirror (pulse/cards.cpp; under the mirror's mutex).
    static CardListing CardListingOf(const pa_card_info& info, const std::string& description);
    void KeepCard(CardListing listing, Events& events);
    void UpdatePorts(const std::string& endpointId, const pa_sink_info& info, Events& events);
    void UpdatePorts(const std::string& endpointId, const pa_source_info& info, Events& events);
    void UpdatePorts(const std::string& endpointId, uint32_t card, std::vector<PortListing> list,
                     std::string activePort, Events& events);
    void CardEndpointsChanged(uint32_t card, Events& events);

    // Every change of a kept peak passes here: the frame loop draws only when
    // woken.
    static void KeptValueChanged() { WakeFrameLoop(); }
    // A kept volume or mute changed: a notice, and the loop is woken.
    void VolumeChanged(const Endpoint& endpoint, Events& events);

    // Owned by the main loop; touched under its lock.
    pa_threaded_mainloop* loop = nullptr;
    pa_mainloop_api* api = nullptr;
    pa_context* context = nullptr;
    pa_time_event* retryTimer = nullptr;
    std::unique_ptr<SocketWatch> socketWatch;
    pa_time_event* peakTimer = nullptr;
    int retryDelayMs = 0;
    int syncPending = 0;
    Events heldEvents;        // published by SyncDone
    int firstError = PA_OK;   // why the first connection failed
    bool unreadable = false;  // the last connection failed while its lists came in
    bool unreadableTold = false;
    bool reapScheduled = false;
    std::vector<pa_context*> deadContexts;
    std::vector<pa_stream*> deadStreams;
    std::map<uint64_t, PendingSwitch> switches;
    std::map<uint64_t, PendingChoice> choices;
    uint64_t nextChoice = 1;

    // The mirror, guarded by mutex.
    std::mutex mutex;
    std::condition_variable linkChanged;
    Link link = Link::connecting;
    std::map<std::string, std::shared_ptr<Endpoint>> endpoints;
    std::map<uint32_t, Endpoint*> sinksByIndex;
    std::map<uint32_t, Endpoint*> sourcesByIndex;
    std::map<uint32_t, std::string> cardNames;
    // The cards by name, and the ports of the sinks and sources by id.
    std::map<std::string, CardListing> cards;
    std::map<uint32_t, std::string> cardsByIndex;  // those in cards
    struct PortsEntry {
        uint32_t card = PA_INVALID_INDEX;  // the server's card index
        bool present = false;
        std::vector<PortListing> ports;
        std::string activePort;
    };
    std::map<std::string, PortsEntry> ports;
    uint64_t nextCardOrder = 0;
    std::string defaultSinkName;
    std::string defaultSourceName;
    std::string announcedDefault[2];  // per flow; empty for none
    uint64_t nextOrder = 0;
};
