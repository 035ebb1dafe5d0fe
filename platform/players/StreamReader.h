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
    uint64_t BytesRead() const { return bytesRead_.load(); }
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

    std::unique_ptr<ByteSource> source_;
    StreamHints hints_;
    PsSideScanner scanner_;
    bool scanPs_ = false;
    bool talkFrames_ = false;
    std::vector<uint8_t> pushback_;
    size_t pushbackPos_ = 0;
    bool interrupted_ = false;
    bool ended_ = false;
    bool flushed_ = false;
    std::atomic<uint64_t> bytesRead_{0};
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::map<int, Parser> parsers_;
    std::deque<MediaFrame> ready_;
};

}  // namespace sendral::players
