// Microphone capture of the H264_PLAY family. The source is a WAV file when the environment
// variable SENDRAL_CAPTURE_WAV names one (for tests and machines without a microphone), else
// PortAudio's default input device when one exists; without either, a capture cannot start.
// SENDRAL_CAPTURE_PACE sets how fast a WAV file is delivered: 1 (the default) in real time, 2
// twice as fast, 0 as fast as the callback takes it.
//
// One capture runs at a time. The callback runs on the source's thread (the file reader's or
// PortAudio's); StopAudioCapture returns only when no callback runs and none follows.

#include <portaudio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/players/PlayerApi.h"
#include "platform/players/WavFile.h"

namespace {

using sendral::players::WavSamples;

struct CaptureRequest {
    PlayerAudioCaptureCallback callback = nullptr;
    int bitsPerSample = 16;
    int sampleRate = 8000;
    int length = 0;
    void* user = nullptr;
};

class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    virtual bool Start(const CaptureRequest& request) = 0;
    virtual void Stop() = 0;
};

// Samples as the caller asked for them: 16-bit little-endian, or 8-bit unsigned.
std::vector<unsigned char> ToCaptureBytes(const std::vector<int16_t>& samples, int bits) {
    std::vector<unsigned char> bytes;
    if (bits == 8) {
        bytes.reserve(samples.size());
        for (int16_t s : samples) {
            bytes.push_back(static_cast<unsigned char>((s >> 8) + 128));
        }
    } else {
        bytes.resize(samples.size() * 2);
        memcpy(bytes.data(), samples.data(), bytes.size());
    }
    return bytes;
}

class WavCapture : public CaptureSource {
public:
    WavCapture(std::string path, double pace) : m_path(std::move(path)), m_pace(pace) {}
    ~WavCapture() override { Stop(); }

    bool Start(const CaptureRequest& request) override {
        WavSamples wav;
        if (request.length <= 0 || !sendral::players::ReadWavFile(m_path, &wav)) {
            return false;
        }
        m_request = request;
        m_bytes = ToCaptureBytes(sendral::players::ResampleMono(wav, request.sampleRate),
                                 request.bitsPerSample);
        m_stop = false;
        m_thread = std::thread([this] { Deliver(); });
        return true;
    }

    void Stop() override {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    void Deliver() {
        const size_t step = static_cast<size_t>(m_request.length);
        const int bytesPerSecond = m_request.sampleRate * (m_request.bitsPerSample == 8 ? 1 : 2);
        const auto begin = std::chrono::steady_clock::now();
        for (size_t offset = 0; offset < m_bytes.size(); offset += step) {
            const size_t n = std::min(step, m_bytes.size() - offset);
            if (m_pace > 0 && bytesPerSecond > 0) {
                // A buffer is due once the audio it holds has been spoken.
                const double seconds = static_cast<double>(offset + n) / bytesPerSecond / m_pace;
                const auto due =
                    begin + std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6));
                std::unique_lock<std::mutex> lock(m_lock);
                if (m_wake.wait_until(lock, due, [this] { return m_stop; })) {
                    return;
                }
            } else {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_stop) {
                    return;
                }
            }
            m_request.callback(m_bytes.data() + offset, static_cast<int>(n), m_request.user);
        }
    }

    const std::string m_path;
    const double m_pace;
    CaptureRequest m_request;
    std::vector<unsigned char> m_bytes;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

class DeviceCapture : public CaptureSource {
public:
    ~DeviceCapture() override { Stop(); }

    static bool DeviceExists() {
        static const bool exists = [] {
            return Pa_Initialize() == paNoError && Pa_GetDefaultInputDevice() != paNoDevice;
        }();
        return exists;
    }

    bool Start(const CaptureRequest& request) override {
        const int bytesPerSample = request.bitsPerSample == 8 ? 1 : 2;
        if (!DeviceExists() || request.length < bytesPerSample) {
            return false;
        }
        m_request = request;
        PaStreamParameters input{};
        input.device = Pa_GetDefaultInputDevice();
        input.channelCount = 1;
        input.sampleFormat = bytesPerSample == 1 ? paUInt8 : paInt16;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(input.device);
        input.suggestedLatency = info ? info->defaultLowInputLatency : 0.05;
        const unsigned long frames = static_cast<unsigned long>(request.length / bytesPerSample);
        if (Pa_OpenStream(&m_stream, &input, nullptr, request.sampleRate, frames, paClipOff,
                          &DeviceCapture::OnInput, this) != paNoError) {
            m_stream = nullptr;
            return false;
        }
        if (Pa_StartStream(m_stream) != paNoError) {
            Pa_CloseStream(m_stream);
            m_stream = nullptr;
            return false;
        }
        return true;
    }

    void Stop() override {
        if (m_stream) {
            Pa_StopStream(m_stream);  // returns once the last callback has finished
            Pa_CloseStream(m_stream);
            m_stream = nullptr;
        }
    }

private:
    static int OnInput(const void* input, void*, unsigned long frames,
                       const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* self) {
        auto* capture = static_cast<DeviceCapture*>(self);
        const int bytesPerSample = capture->m_request.bitsPerSample == 8 ? 1 : 2;
        if (input) {
            capture->m_request.callback(static_cast<const unsigned char*>(input),
                                        static_cast<int>(frames) * bytesPerSample,
                                        capture->m_request.user);
        }
        return paContinue;
    }

    CaptureRequest m_request;
    PaStream* m_stream = nullptr;
};

std::mutex g_captureLock;

// The running capture, guarded by g_captureLock. Made on first use and never destroyed: the
// library runs nothing when it is unloaded.
std::unique_ptr<CaptureSource>& Capture() {
    static auto* const capture = new std::unique_ptr<CaptureSource>;
    return *capture;
}

std::unique_ptr<CaptureSource> MakeSource() {
    const char* wav = getenv("SENDRAL_CAPTURE_WAV");
    if (wav && *wav) {
        const char* pace = getenv("SENDRAL_CAPTURE_PACE");
        return std::make_unique<WavCapture>(wav, pace && *pace ? atof(pace) : 1.0);
    }
    return std::make_unique<DeviceCapture>();
}

}  // namespace

extern "C" {

int H264_PLAY_StartAudioCapture(PlayerAudioCaptureCallback callback, int bitsPerSample,
                                int sampleRate, int length, void* user) {
    if (callback == nullptr || sampleRate <= 0 || (bitsPerSample != 8 && bitsPerSample != 16)) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_captureLock);
    if (Capture()) {
        return 0;  // one capture at a time
    }
    std::unique_ptr<CaptureSource> source = MakeSource();
    CaptureRequest request{callback, bitsPerSample, sampleRate, length, user};
    if (!source->Start(request)) {
        return 0;
    }
    Capture() = std::move(source);
    return 1;
}

int H264_PLAY_StopAudioCapture(void) {
    std::unique_ptr<CaptureSource> source;
    {
        std::lock_guard<std::mutex> lock(g_captureLock);
        source = std::move(Capture());
    }
    if (source) {
        source->Stop();
    }
    return 1;
}

}  // extern "C"
