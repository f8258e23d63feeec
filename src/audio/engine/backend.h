// Sound device backends: SDL2 for real devices, an offline one for tests and tools.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sonavo::audio::engine {

// Called on the device's audio thread with interleaved stereo float frames at 44100 Hz.
using RenderCallback = std::function<void(float* out, int frames)>;
using CaptureCallback = std::function<void(const float* in, int frames)>;

struct BackendDevice
{
    std::string name;
    bool isDefault = false;
    int inputs = 1; // recording devices: inputs offered (the sound server offers one)
};

enum class OutputUse
{
    Music, // a buffer deep enough to ride out a busy machine
    Live   // short: the microphone is heard at once
};

class OutputStream
{
public:
    virtual ~OutputStream() = default;
    virtual int periodFrames() const = 0;
    // Times the sound server found the stream empty (we were late), where the backend can tell.
    virtual uint64_t underflows() const { return 0; }
};

class InputStream
{
public:
    virtual ~InputStream() = default;
};

class Backend
{
public:
    virtual ~Backend() = default;
    // Starts the sound system; false when it cannot start at all.
    virtual bool start(std::string& error) = 0;
    virtual std::vector<BackendDevice> outputs() = 0;
    virtual std::vector<BackendDevice> inputs() = 0;
    // An empty name opens the silent device: time runs, nothing is heard. A device may be open more
    // than once (music and live sound); the sound server mixes its streams.
    virtual std::unique_ptr<OutputStream> openOutput(const std::string& name, OutputUse use,
                                                     RenderCallback render, std::string& error) = 0;
    virtual std::unique_ptr<InputStream> openInput(const std::string& name, int periodFrames,
                                                   CaptureCallback capture, std::string& error) = 0;
};

std::unique_ptr<Backend> makeSdlBackend();

// Devices are whatever the test declares; sound moves only when the test renders or feeds it.
class OfflineBackend final : public Backend
{
public:
    OfflineBackend();
    ~OfflineBackend() override;

    void setOutputs(std::vector<BackendDevice> devices);
    void setInputs(std::vector<BackendDevice> devices);
    void setFailStart(bool fail);

    // Renders `frames` frames of the opened outputs `name` ("" = silent device), mixed; false when not open.
    bool render(const std::string& name, float* out, int frames);
    // Feeds recorded frames to the opened input `name`; false when not open.
    bool feed(const std::string& name, const float* in, int frames);
    bool isOutputOpen(const std::string& name) const;
    bool isInputOpen(const std::string& name) const;

    bool start(std::string& error) override;
    std::vector<BackendDevice> outputs() override;
    std::vector<BackendDevice> inputs() override;
    std::unique_ptr<OutputStream> openOutput(const std::string& name, OutputUse use, RenderCallback render,
                                             std::string& error) override;
    std::unique_ptr<InputStream> openInput(const std::string& name, int periodFrames, CaptureCallback capture,
                                           std::string& error) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace sonavo::audio::engine
