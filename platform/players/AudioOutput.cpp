// A port's sound through PortAudio: the device, the queue of samples and the pull callback.

#include "platform/players/AudioOutput.h"

#include <portaudio.h>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace sendral::players {
namespace {

// Decoded audio is converted to interleaved 16-bit samples, scaled by volume and queued in blocks,
// which PortAudio's callback drains at the device's pace. Play opens the device on demand and adds
// blocks at the back; Pull hands the callback to Fill, which takes them from the front. The queue
// and m_readPos, the offset into the front block, change together under m_mutex. The queue is
// bounded by this limit, so a producer that runs ahead loses the oldest sound instead of adding
// delay.
constexpr size_t kMaxQueuedBlocks = 64;

// PortAudio is started once, on the first port that turns sound on.
bool SoundDeviceAvailable() {
    // The static keeps the first result for the life of the process, a failure included.
    static const bool available = [] {
        if (Pa_Initialize() != paNoError) {
            return false;
        }
        return Pa_GetDefaultOutputDevice() != paNoDevice;
    }();
    return available;
}

int16_t Sample(const AVFrame* f, int channel, int index) {
    int channels = f->ch_layout.nb_channels;
    auto format = static_cast<AVSampleFormat>(f->format);
    bool planar = av_sample_fmt_is_planar(format) != 0;
    int plane = planar ? channel : 0;
    // Planar audio has one plane per channel; packed audio mixes them in plane 0, so in stereo,
    // index 3 of channel 1 is element 3 * 2 + 1 = 7.
    int at = planar ? index : index * channels + channel;
    const uint8_t* d = f->extended_data[plane];
    // Mapping to the packed format lets one case serve both layouts, since `plane` and `at`
    // already account for the difference.
    switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8:
            // Unsigned 8-bit silence is 128: 255 becomes 32512 and 0 becomes -32768.
            return static_cast<int16_t>((d[at] - 128) << 8);
        case AV_SAMPLE_FMT_S16:
            return reinterpret_cast<const int16_t*>(d)[at];
        case AV_SAMPLE_FMT_S32:
            return static_cast<int16_t>(reinterpret_cast<const int32_t*>(d)[at] >> 16);
        case AV_SAMPLE_FMT_FLT: {
            // Decoded floats can exceed full scale, and converting a value outside the int16_t
            // range would be undefined.
            float v = std::clamp(reinterpret_cast<const float*>(d)[at], -1.0f, 1.0f);
            return static_cast<int16_t>(v * 32767.0f);
        }
        case AV_SAMPLE_FMT_DBL: {
            double v = std::clamp(reinterpret_cast<const double*>(d)[at], -1.0, 1.0);
            return static_cast<int16_t>(v * 32767.0);
        }
        default:
            // Other sample formats come out as silence.
            return 0;
    }
}

int Pull(const void*, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
         PaStreamCallbackFlags, void* self) {
    static_cast<AudioOutput*>(self)->Fill(static_cast<int16_t*>(out), frames);
    return paContinue;
}

}  // namespace

std::vector<int16_t> ToS16Interleaved(const AVFrame* frame) {
    int channels = frame->ch_layout.nb_channels;
    std::vector<int16_t> out(static_cast<size_t>(frame->nb_samples) * std::max(channels, 0));
    size_t k = 0;
    for (int i = 0; i < frame->nb_samples; ++i) {
        for (int c = 0; c < channels; ++c) {
            out[k++] = Sample(frame, c, i);
        }
    }
    return out;
}

AudioOutput::~AudioOutput() {
    CloseDevice();
}

bool AudioOutput::OpenDevice(int sampleRate, int channels) {
    if (m_stream != nullptr && sampleRate == m_sampleRate && channels == m_channels) {
        return true;
    }
    CloseDevice();
    if (!SoundDeviceAvailable()) {
        return false;
    }
    PaStream* stream = nullptr;
    // With an unspecified buffer size the frame count may differ from one callback to the next,
    // which Fill accepts.
    if (Pa_OpenDefaultStream(&stream, 0, channels, paInt16, sampleRate,
                             paFramesPerBufferUnspecified, &Pull, this) != paNoError) {
        return false;
    }
    if (Pa_StartStream(stream) != paNoError) {
        Pa_CloseStream(stream);
        return false;
    }
    m_stream = stream;
    m_sampleRate = sampleRate;
    m_channels = channels;
    return true;
}

// Pa_StopStream waits for the callback to finish, and Fill locks m_mutex, so calling this with
// m_mutex held could deadlock.
void AudioOutput::CloseDevice() {
    if (m_stream != nullptr) {
        Pa_StopStream(static_cast<PaStream*>(m_stream));
        Pa_CloseStream(static_cast<PaStream*>(m_stream));
        m_stream = nullptr;
    }
}

void AudioOutput::Play(const std::vector<int16_t>& samples, int sampleRate, int channels,
                       int volume) {
    if (samples.empty() || channels <= 0 || !OpenDevice(sampleRate, channels)) {
        return;
    }
    std::vector<int16_t> scaled(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // The volume is a fraction of 0xFFFF: at 0x7FFF, a sample of 1000 becomes 499. Up to
        // 0xFFFF the product still fits 32 bits, as 32767 * 65535 = 2147385345.
        scaled[i] = static_cast<int16_t>(int32_t{samples[i]} * volume / 0xFFFF);
    }
    // Locked only after scaling, to keep the audio callback's wait short.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_queue.size() >= kMaxQueuedBlocks) {
        m_queue.pop_front();
        // The offset belonged to the dropped block; the new front must start from its first
        // sample.
        m_readPos = 0;
    }
    m_queue.push_back(std::move(scaled));
}

void AudioOutput::Fill(int16_t* dst, unsigned long frames) {
    size_t wanted = frames * static_cast<size_t>(m_channels);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A request may span blocks: for 960 samples with 400 left in front, it copies 400, pops the
    // block, then takes 560 from the next and leaves m_readPos at 560.
    while (wanted > 0 && !m_queue.empty()) {
        const std::vector<int16_t>& block = m_queue.front();
        size_t n = std::min(wanted, block.size() - m_readPos);
        std::memcpy(dst, block.data() + m_readPos, n * sizeof(int16_t));
        dst += n;
        wanted -= n;
        m_readPos += n;
        if (m_readPos == block.size()) {
            m_queue.pop_front();
            m_readPos = 0;
        }
    }
    // PortAudio plays the whole buffer, so whatever the queue could not supply must be overwritten
    // with silence.
    std::fill(dst, dst + wanted, int16_t{0});
}

// The stream stays open and plays silence until Play queues more.
void AudioOutput::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_readPos = 0;
}

size_t AudioOutput::QueuedBlocks() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A partly played front block still counts as one.
    return m_queue.size();
}

}  // namespace sendral::players
