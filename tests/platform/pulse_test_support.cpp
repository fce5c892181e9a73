#include "pulse_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

std::string Shell(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, read);
    pclose(pipe);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

namespace {

std::vector<std::vector<std::string>> Rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

}  // namespace

std::vector<std::string> RecordedSources(const std::string& pactl) {
    std::map<std::string, std::string> sourceNames;  // index -> name
    for (const auto& row : Rows(Shell(pactl + " list short sources 2>/dev/null"))) {
        if (row.size() >= 2) sourceNames[row[0]] = row[1];
    }
    std::vector<std::string> recorded;
    for (const auto& row : Rows(Shell(pactl + " list short source-outputs 2>/dev/null"))) {
        if (row.size() >= 2) recorded.push_back(sourceNames[row[1]]);
    }
    std::sort(recorded.begin(), recorded.end());
    return recorded;
}

bool Eventually(const std::function<bool()>& check, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // About a frame: what the program itself would wait between looks.
        std::this_thread::sleep_for(16ms);
    }
}

void RestoreDefaults(const std::string& sink, const std::string& source) {
    Shell("pactl set-default-sink " + sink);
    Shell("pactl set-default-source " + source);
    Eventually([&] {
        return Shell("pactl get-default-sink") == sink &&
               Shell("pactl get-default-source") == source;
    });
}

std::unique_ptr<AudioEndpoints> StartService() {
    AudioEndpointsStart start = StartAudioEndpoints();
    if (AudioFailed(start.join) || AudioFailed(start.create)) return nullptr;
    return std::move(start.endpoints);
}

// ---- RecordingListener ----------------------------------------------------------

void RecordingListener::OnStateChanged(const std::string& id, uint32_t state) {
    Record({Notification::Kind::stateChanged, id, state});
}

void RecordingListener::OnEndpointAdded(const std::string& id) {
    Record({Notification::Kind::added, id});
}

void RecordingListener::OnEndpointRemoved(const std::string& id) {
    Record({Notification::Kind::removed, id});
}

void RecordingListener::OnDefaultChanged(Flow flow, Role role,
                                         const std::optional<std::string>& id) {
    Record({Notification::Kind::defaultChanged, id.value_or(""), 0, flow, role});
}

void RecordingListener::OnNameChanged(const std::string& id) {
    Record({Notification::Kind::nameChanged, id});
}

void RecordingListener::OnVolumeChanged(const std::string& id) {
    Record({Notification::Kind::volumeChanged, id});
}

void RecordingListener::OnDefaultSwitched(uint64_t ticket, AudioResult result) {
    Notification answered{Notification::Kind::switched, ""};
    answered.ticket = ticket;
    answered.result = result;
    Record(answered);
}

void RecordingListener::OnDefaultSwitchUnanswered(uint64_t ticket) {
    Notification unanswered{Notification::Kind::switchUnanswered, ""};
    unanswered.ticket = ticket;
    Record(unanswered);
}

std::optional<AudioResult> RecordingListener::WaitForAnswer(uint64_t ticket,
                                                            std::chrono::milliseconds timeout) {
    const auto answers = [&](const Notification& n) {
        return n.kind == Notification::Kind::switched && n.ticket == ticket;
    };
    if (!WaitFor(answers, timeout)) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex);
    return std::find_if(received.begin(), received.end(), answers)->result;
}

void RecordingListener::Record(Notification notification) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back(std::move(notification));
    }
    arrived.notify_all();
}

bool RecordingListener::WaitFor(const std::function<bool(const Notification&)>& match,
                                std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, timeout,
                            [&] { return std::any_of(received.begin(), received.end(), match); });
}

bool RecordingListener::WaitFor(Notification::Kind kind, const std::string& id,
                                std::chrono::milliseconds timeout) {
    return WaitFor([&](const Notification& n) { return n.kind == kind && n.id == id; }, timeout);
}

std::vector<Notification> RecordingListener::Received() {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
}

void RecordingListener::Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    received.clear();
}

Registration::Registration(AudioEndpoints& on, std::shared_ptr<AudioEndpointListener> listener)
    : service(on) {
    result = service.Listen(std::move(listener));
}

Registration::~Registration() {
    service.StopListening();
}

// ---- PrivatePulseServer ---------------------------------------------------------

PrivatePulseServer::PrivatePulseServer(int sinks, int sources) : sinkCount(sinks) {
    char pattern[] = "/tmp/ovq-pulse-XXXXXX";
    directory = mkdtemp(pattern);
    socket = directory + "/native";
    std::filesystem::create_directories(directory + "/run");
    std::ofstream config(directory + "/server.pa");
    config << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket << "\n";
    for (int i = 1; i <= sinks; ++i) {
        config << "load-module module-null-sink sink_name=private_sink_" << i
               << " sink_properties=\"device.description='Private Sink " << i << "'\"\n";
    }
    for (int i = 1; i <= sources; ++i) {
        config << "load-module module-null-source source_name=private_source_" << i
               << " description=\"Private Source " << i << "\"\n";
    }
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
}

PrivatePulseServer::~PrivatePulseServer() {
    Kill();
    unsetenv("PULSE_SERVER");
    std::filesystem::remove_all(directory);
}

bool PrivatePulseServer::Start() {
    pid = fork();
    if (pid == 0) {
        // Off the session bus, where the test environment's server holds the name.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("DISPLAY");
        setenv("XDG_RUNTIME_DIR", (directory + "/run").c_str(), 1);
        setenv("PULSE_STATE_PATH", (directory + "/state").c_str(), 1);
        const std::string log = directory + "/server.log";
        freopen(log.c_str(), "a", stdout);
        freopen(log.c_str(), "a", stderr);
        const std::string config = directory + "/server.pa";
        execlp("pulseaudio", "pulseaudio", "-n", "-F", config.c_str(), "--daemonize=no",
               "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
               "--log-level=info",  // a line per client, for the tests that count them
               static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string expected = std::to_string(sinkCount);
    return Eventually([&] { return Pactl("list short sinks | wc -l") == expected; }, 10s);
}

void PrivatePulseServer::Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

void PrivatePulseServer::Stop() {
    if (pid > 0) kill(pid, SIGSTOP);
}

void PrivatePulseServer::Continue() {
    if (pid > 0) kill(pid, SIGCONT);
}

int PrivatePulseServer::Connections() const {
    const std::string log = Log();
    int count = 0;
    for (size_t at = log.find("Native client"); at != std::string::npos;
         at = log.find("Native client", at + 1)) {
        ++count;
    }
    return count;
}

std::string PrivatePulseServer::Log() const {
    std::ifstream in(directory + "/server.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string PrivatePulseServer::PactlCommand() const {
    return "pactl --server=unix:" + socket;
}

std::string PrivatePulseServer::Pactl(const std::string& arguments) const {
    return Shell(PactlCommand() + " " + arguments + " 2>/dev/null");
}
