/*
 * An in-memory backend for tests. State is shared through a shared_ptr by the backend and by every
 * stream it opens, so a stream that outlives the backend still finds its maps. Opening a stream
 * registers its callback under the device name, and the stream's destructor removes it again.
 * render and feed copy the callbacks while holding the mutex and call them after releasing it, so
 * a callback can open or close streams without deadlocking.
 */
#include <map>
#include <mutex>

#include "audio/engine/backend.h"

namespace sonavo::audio::engine {

struct OfflineBackend::State
{
    std::mutex mutex;
    std::vector<BackendDevice> outputs{{"Offline", true}};
    std::vector<BackendDevice> inputs{{"Offline-Aufnahme", true}};
    bool failStart = false;
    // The inner key comes from nextOutput, so one name can be open several times at once; render
    // mixes those streams in id order.
    std::map<std::string, std::map<int, RenderCallback>> openOutputs; // by name, then by stream
    int nextOutput = 0;
    std::map<std::string, CaptureCallback> openInputs;
};

namespace {
class OfflineOutput final : public OutputStream
{
public:
    OfflineOutput(std::shared_ptr<OfflineBackend::State> s, std::string name, int id)
        : s_(std::move(s)), name_(std::move(name)), id_(id)
    {
    }
    ~OfflineOutput() override
    {
        std::lock_guard lock(s_->mutex);
        auto it = s_->openOutputs.find(name_);
        // Removes only this stream. The name itself goes away with its last stream, and
        // isOutputOpen then returns false.
        it->second.erase(id_);
        if (it->second.empty()) s_->openOutputs.erase(it);
    }
    // 441 frames are 10 ms at 44100 Hz.
    int periodFrames() const override { return 441; }

private:
    std::shared_ptr<OfflineBackend::State> s_;
    std::string name_;
    int id_;
};

class OfflineInput final : public InputStream
{
public:
    OfflineInput(std::shared_ptr<OfflineBackend::State> s, std::string name)
        : s_(std::move(s)), name_(std::move(name))
    {
    }
    ~OfflineInput() override
    {
        std::lock_guard lock(s_->mutex);
        s_->openInputs.erase(name_);
    }

private:
    std::shared_ptr<OfflineBackend::State> s_;
    std::string name_;
};
} // namespace

OfflineBackend::OfflineBackend() : state_(std::make_shared<State>())
{
}
OfflineBackend::~OfflineBackend() = default;

void OfflineBackend::setOutputs(std::vector<BackendDevice> devices)
{
    std::lock_guard lock(state_->mutex);
    state_->outputs = std::move(devices);
}

void OfflineBackend::setInputs(std::vector<BackendDevice> devices)
{
    std::lock_guard lock(state_->mutex);
    state_->inputs = std::move(devices);
}

void OfflineBackend::setFailStart(bool fail)
{
    std::lock_guard lock(state_->mutex);
    state_->failStart = fail;
}

bool OfflineBackend::render(const std::string& name, float* out, int frames)
{
    std::vector<RenderCallback> streams;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->openOutputs.find(name);
        // Names whose inner map became empty are erased, so a name found here has at least one
        // stream and front() below is valid.
        if (it == state_->openOutputs.end()) return false;
        for (auto& [id, cb] : it->second)
            streams.push_back(cb);
    }
    // The first stream writes straight into out. Each further stream renders into a scratch buffer
    // that is added on top, with no clipping: two streams at 0.5 give 1.0.
    streams.front()(out, frames);
    // Two floats per frame, for interleaved stereo.
    std::vector<float> more(static_cast<size_t>(frames) * 2);
    for (size_t i = 1; i < streams.size(); ++i) {
        streams[i](more.data(), frames);
        for (size_t k = 0; k < more.size(); ++k)
            out[k] += more[k];
    }
    return true;
}

bool OfflineBackend::feed(const std::string& name, const float* in, int frames)
{
    CaptureCallback cb;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->openInputs.find(name);
        if (it == state_->openInputs.end()) return false;
        cb = it->second;
    }
    cb(in, frames);
    return true;
}

bool OfflineBackend::isOutputOpen(const std::string& name) const
{
    std::lock_guard lock(state_->mutex);
    return state_->openOutputs.count(name) != 0;
}

bool OfflineBackend::isInputOpen(const std::string& name) const
{
    std::lock_guard lock(state_->mutex);
    return state_->openInputs.count(name) != 0;
}

bool OfflineBackend::start(std::string& error)
{
    std::lock_guard lock(state_->mutex);
    // The error text is written only when start fails.
    if (state_->failStart) error = "offline backend told to fail";
    return !state_->failStart;
}

std::vector<BackendDevice> OfflineBackend::outputs()
{
    std::lock_guard lock(state_->mutex);
    return state_->outputs;
}

std::vector<BackendDevice> OfflineBackend::inputs()
{
    std::lock_guard lock(state_->mutex);
    return state_->inputs;
}

// The use and error parameters are ignored, and opening never fails.
std::unique_ptr<OutputStream> OfflineBackend::openOutput(const std::string& name, OutputUse,
                                                         RenderCallback render, std::string&)
{
    std::lock_guard lock(state_->mutex);
    const int id = state_->nextOutput++;
    state_->openOutputs[name][id] = std::move(render);
    return std::make_unique<OfflineOutput>(state_, name, id);
}

std::unique_ptr<InputStream> OfflineBackend::openInput(const std::string& name, int, CaptureCallback capture,
                                                       std::string& error)
{
    std::lock_guard lock(state_->mutex);
    // Unlike outputs, each input name can be open only once.
    if (state_->openInputs.count(name)) {
        error = "already open";
        return nullptr;
    }
    state_->openInputs[name] = std::move(capture);
    return std::make_unique<OfflineInput>(state_, name);
}

} // namespace sonavo::audio::engine
