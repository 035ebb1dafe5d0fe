#pragma once
// Sound of one port: PortAudio where an output device exists, silence otherwise.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace sendral::players {

// Decoded sound as signed 16-bit interleaved samples.
std::vector<int16_t> ToS16Interleaved(const AVFrame* frame);

// Thread: Play/Reset on the port's decoding thread; the device pulls on PortAudio's thread.
class AudioOutput {
public:
    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Queues the samples at the given volume (0..0xFFFF); dropped when no device exists.
    void Play(const std::vector<int16_t>& samples, int sampleRate, int channels, int volume);
    void Reset();
    size_t QueuedBlocks() const;

    // Fills `frames` sample frames for the device from the queue, silence where it runs dry.
    void Fill(int16_t* out, unsigned long frames);

private:
    bool OpenDevice(int sampleRate, int channels);
    void CloseDevice();

    void* m_stream = nullptr;  // PaStream
    int m_sampleRate = 0;
    int m_channels = 0;
    mutable std::mutex m_mutex;
    std::deque<std::vector<int16_t>> m_queue;
    size_t m_readPos = 0;
};

}  // namespace sendral::players
