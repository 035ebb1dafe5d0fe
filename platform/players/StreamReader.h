#pragma once
// Turns a fed byte stream or a file into compressed frames: probes the kind of stream,
// demuxes it with libavformat over a custom I/O context, and cuts frames with the codec parsers.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/players/PsSideScanner.h"
#include "platform/players/SourceBuffer.h"
#include "platform/players/StreamHeader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace sendral::players {

// Where the bytes come from. Read returns the count read, 0 when interrupted, -1 at the end.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual int Read(uint8_t* out, int length) = 0;
    virtual int64_t Seek(int64_t offset, int whence) { return -1; }
};

std::unique_ptr<ByteSource> MakeBufferSource(SourceBuffer& buffer);
std::unique_ptr<ByteSource> MakeFileSource(const std::string& path);  // null when unreadable

// One compressed frame for a decoder.
struct MediaFrame {
    bool video = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int streamKey = 0;  // frames of one elementary stream share a key
    int sampleRate = 0;
    int channels = 0;
    int64_t ptsMs = AV_NOPTS_VALUE;
    std::vector<uint8_t> data;
};

// Thread: everything runs on the port's decoding thread.
class StreamReader {
public:
    enum class Status { Ok, Interrupted, End, Failed };

    StreamReader(std::unique_ptr<ByteSource> source, StreamHints hints,
                 PsSideScanner::InfoHandler onInfo);
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    Status Open();
    Status Next(MediaFrame* out);
    // Files only: byte position as a fraction of the file, and a jump to one.
    bool SeekFraction(double fraction);
    double PositionFraction() const;
    uint64_t BytesRead() const { return m_bytesRead.load(); }
    // After Open: what was found, so that a reopen after a reset needs no probing.
    StreamHints Found() const;
    // Bytes read from the source that the demuxer has not consumed yet.
    uint64_t PendingBytes() const;

private:
    struct Parser {
        AVCodecParserContext* parser = nullptr;
        AVCodecContext* context = nullptr;
    };
    static int ReadPacket(void* opaque, uint8_t* buf, int size);
    static int64_t SeekPacket(void* opaque, int64_t offset, int whence);
    int ReadSome(uint8_t* out, int length);
    Status ReadExact(uint8_t* out, int length);
    Status OpenDemuxer(const uint8_t* head, int headLength);
    const AVInputFormat* ChooseFormat(const uint8_t* head, int headLength);
    Status NextTalkFrame(MediaFrame* out);
    void HandlePacket(AVPacket* packet);
    void Emit(const AVStream* stream, AVCodecID codec, const uint8_t* data, int size, int64_t pts);
    AVCodecID AudioCodecFor(const AVStream* stream) const;
    void FlushParsers();
    void ClearParsers();

    std::unique_ptr<ByteSource> m_source;
    StreamHints m_hints;
    PsSideScanner m_scanner;
    bool m_scanPs = false;
    bool m_talkFrames = false;
    std::vector<uint8_t> m_pushback;
    size_t m_pushbackPos = 0;
    bool m_interrupted = false;
    bool m_ended = false;
    bool m_flushed = false;
    std::atomic<uint64_t> m_bytesRead{0};
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVPacket* m_packet = nullptr;
    std::map<int, Parser> m_parsers;
    std::deque<MediaFrame> m_ready;
};

}  // namespace sendral::players
