// Stream probing, the demuxer over our byte sources, talk frames, frame cutting and seeking.

#include "platform/players/StreamReader.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/mem.h>
}

namespace sendral::players {
namespace {

// Turns a ByteSource into MediaFrames. Open reads the first bytes, takes hints from a stream
// header if there is one, and puts eight bytes back through m_pushback; then either talk framing
// or a libavformat demuxer takes over. In the demuxer case Next makes libavformat pull bytes
// through ReadPacket and ReadSome, HandlePacket cuts packets into frames, and Emit queues them in
// m_ready. Open must return Ok before Next is called, since Next relies on what it set up. A read
// of 0 sets m_interrupted, which tells an abort apart from the end of the stream.
constexpr int kIoBufferSize = 32768;
// Room for a four-byte start code and the two NAL header bytes that LooksLikeHevc needs.
constexpr int kHeadSize = 8;
constexpr int kMaxProbeSize = 256 * 1024;
constexpr int kMaxConsecutiveErrors = 1000;

// An aborted buffer reads as 0, which is what ByteSource calls interrupted. Seek keeps the base's
// -1, so OpenDemuxer marks the stream as not seekable. Only a reference is held: the buffer must
// outlive this object.
class BufferSource : public ByteSource {
public:
    explicit BufferSource(SourceBuffer& buffer) : m_buffer(buffer) {}
    int Read(uint8_t* out, int length) override {
        return static_cast<int>(m_buffer.Read(out, static_cast<size_t>(length)));
    }

private:
    SourceBuffer& m_buffer;
};

class FileSource : public ByteSource {
public:
    explicit FileSource(FILE* file) : m_file(file) {}
    ~FileSource() override { std::fclose(m_file); }
    int Read(uint8_t* out, int length) override {
        size_t n = std::fread(out, 1, static_cast<size_t>(length), m_file);
        // A file is never interrupted, so 0 from fread becomes -1; passed on as 0 it would look
        // like an abort.
        return n > 0 ? static_cast<int>(n) : -1;
    }
    int64_t Seek(int64_t offset, int whence) override {
        if (whence == AVSEEK_SIZE) {
            off_t here = ftello(m_file);
            fseeko(m_file, 0, SEEK_END);
            off_t size = ftello(m_file);
            fseeko(m_file, here, SEEK_SET);
            return size;
        }
        // AVSEEK_FORCE is a libavformat flag that fseeko does not know, so it is masked off.
        if (fseeko(m_file, offset, whence & ~AVSEEK_FORCE) != 0) {
            return -1;
        }
        return ftello(m_file);
    }

private:
    FILE* m_file;
};

bool StartsWith(const uint8_t* head, int length, std::initializer_list<uint8_t> bytes) {
    if (length < static_cast<int>(bytes.size())) {
        return false;
    }
    return std::equal(bytes.begin(), bytes.end(), head);
}

// H.265 NAL headers carry layer/temporal id 1 in their second byte and use the types below at
// the start of a stream; anything else starting with a start code is taken for H.264.
bool LooksLikeHevc(const uint8_t* head, int length) {
    int at = StartsWith(head, length, {0, 0, 0, 1}) ? 4
             : StartsWith(head, length, {0, 0, 1})  ? 3
                                                    : -1;
    if (at < 0 || at + 1 >= length) {
        return false;
    }
    int type = (head[at] >> 1) & 0x3F;
    bool leading = type == 32 || type == 33 || type == 34 || type == 35 || type == 39 ||
                   (type >= 16 && type <= 21);
    // 00 00 00 01 40 01 gives at = 4 and type 32 with the outer bits of 0x40 clear, so it is
    // H.265. An H.264 parameter set starting with 67 gives type 51 and is turned down.
    return leading && (head[at] & 0x81) == 0 && head[at + 1] == 0x01;
}

}  // namespace

std::unique_ptr<ByteSource> MakeBufferSource(SourceBuffer& buffer) {
    return std::make_unique<BufferSource>(buffer);
}

std::unique_ptr<ByteSource> MakeFileSource(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return nullptr;
    }
    return std::make_unique<FileSource>(file);
}

StreamReader::StreamReader(std::unique_ptr<ByteSource> source, StreamHints hints,
                           PsSideScanner::InfoHandler onInfo)
    : m_source(std::move(source)), m_hints(hints), m_scanner(std::move(onInfo)) {}

// The demuxer is closed before m_io because it still points there. Closing it leaves a custom I/O
// context alone, so that is freed here. The buffer is taken from m_io, as libavformat may have
// replaced the one OpenDemuxer allocated.
StreamReader::~StreamReader() {
    ClearParsers();
    av_packet_free(&m_packet);
    avformat_close_input(&m_format);
    if (m_io != nullptr) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

// Serves put-back bytes before the source. They were counted in m_bytesRead when first read, so
// they are not counted again. One call never mixes the two, so it may return less than asked for.
int StreamReader::ReadSome(uint8_t* out, int length) {
    if (m_pushbackPos < m_pushback.size()) {
        int n = std::min<int>(length, static_cast<int>(m_pushback.size() - m_pushbackPos));
        std::memcpy(out, m_pushback.data() + m_pushbackPos, static_cast<size_t>(n));
        m_pushbackPos += static_cast<size_t>(n);
        return n;
    }
    int n = m_source->Read(out, length);
    if (n == 0) {
        // Stays set for the life of the reader, so callers can look here whatever error code
        // libavformat returns.
        m_interrupted = true;
    } else if (n > 0) {
        m_bytesRead += static_cast<uint64_t>(n);
    }
    return n;
}

StreamReader::Status StreamReader::ReadExact(uint8_t* out, int length) {
    int got = 0;
    while (got < length) {
        int n = ReadSome(out + got, length - got);
        if (n == 0) {
            return Status::Interrupted;
        }
        if (n < 0) {
            return Status::End;
        }
        got += n;
    }
    return Status::Ok;
}

int StreamReader::ReadPacket(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<StreamReader*>(opaque);
    int n = self->ReadSome(buf, size);
    if (n == 0) {
        // A libavformat read callback reports a stop through an error code, not through 0.
        return AVERROR_EXIT;
    }
    if (n < 0) {
        return AVERROR_EOF;
    }
    if (self->m_scanPs) {
        self->m_scanner.Feed(buf, static_cast<size_t>(n));
    }
    return n;
}

int64_t StreamReader::SeekPacket(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<StreamReader*>(opaque);
    return self->m_source->Seek(offset, whence);
}

StreamReader::Status StreamReader::Open() {
    uint8_t head[PLAYER_HEADER_SIZE];
    Status s = ReadExact(head, 4);
    if (s != Status::Ok) {
        return s;
    }
    if (HasHeaderMagic(head, 4)) {
        if ((s = ReadExact(head + 4, PLAYER_HEADER_SIZE - 4)) != Status::Ok) {
            return s;
        }
        StreamHints fromStream;
        // The header is consumed whether or not its fields are valid, but only a valid one
        // replaces the constructor's hints. The stream proper then starts after it, so the first
        // four bytes are read anew.
        if (ParseStreamHeader(head, PLAYER_HEADER_SIZE, &fromStream) == HeaderCheck::Valid) {
            m_hints = fromStream;
        }
        if ((s = ReadExact(head, 4)) != Status::Ok) {
            return s;
        }
    }
    if ((s = ReadExact(head + 4, kHeadSize - 4)) != Status::Ok) {
        return s;
    }
    // The demuxer or NextTalkFrame must see the stream from its first byte.
    m_pushback.assign(head, head + kHeadSize);
    m_pushbackPos = 0;
    if (m_hints.container == kContainerTalkFrames || StartsWith(head, kHeadSize, {0, 0, 1, 0xFA})) {
        m_talkFrames = true;
        return Status::Ok;
    }
    return OpenDemuxer(head, kHeadSize);
}

// A known container is chosen without reading anything; probing is for the open cases. The start
// code 00 00 01 BA wins even over an Annex B hint.
const AVInputFormat* StreamReader::ChooseFormat(const uint8_t* head, int headLength) {
    if (m_hints.container == PLAYER_CONTAINER_PS || StartsWith(head, headLength, {0, 0, 1, 0xBA})) {
        return av_find_input_format("mpeg");
    }
    if (m_hints.container == PLAYER_CONTAINER_ANNEXB) {
        return av_find_input_format(m_hints.videoCodec == PLAYER_VIDEO_H265 ? "hevc" : "h264");
    }
    const AVInputFormat* probed = nullptr;
    // Probing reads up to 256 KB through m_io and rewinds it, so the demuxer gets those bytes
    // again. A result other than the three names below is ignored and the first bytes decide.
    if (av_probe_input_buffer2(m_io, &probed, "", nullptr, 0, kMaxProbeSize) >= 0 &&
        probed != nullptr) {
        for (const char* name : {"mpeg", "h264", "hevc"}) {
            if (std::strcmp(probed->name, name) == 0) {
                return probed;
            }
        }
    }
    if (m_interrupted) {
        return nullptr;
    }
    return av_find_input_format(LooksLikeHevc(head, headLength) ? "hevc" : "h264");
}

StreamReader::Status StreamReader::OpenDemuxer(const uint8_t* head, int headLength) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    m_io = avio_alloc_context(buffer, kIoBufferSize, 0, this, &StreamReader::ReadPacket, nullptr,
                              &StreamReader::SeekPacket);
    if (m_io == nullptr) {
        av_free(buffer);
        return Status::Failed;
    }
    // The size query doubles as the test for seeking: a source that cannot seek answers -1.
    m_io->seekable = m_source->Seek(0, AVSEEK_SIZE) >= 0 ? AVIO_SEEKABLE_NORMAL : 0;
    const AVInputFormat* format = ChooseFormat(head, headLength);
    if (format == nullptr) {
        return m_interrupted ? Status::Interrupted : Status::Failed;
    }
    // Set before the demuxer is opened. When a hint or the pack start code chose the format,
    // nothing has gone through m_io yet, so the scanner gets the stream from its first byte.
    m_scanPs = std::strcmp(format->name, "mpeg") == 0;
    m_format = avformat_alloc_context();
    m_format->pb = m_io;
    // CUSTOM_IO keeps m_io ours to free; NOPARSE leaves the cutting to the parsers in
    // HandlePacket.
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_NOPARSE;
    if (avformat_open_input(&m_format, "", format, nullptr) < 0) {
        m_format = nullptr;
        return m_interrupted ? Status::Interrupted : Status::Failed;
    }
    m_packet = av_packet_alloc();
    return Status::Ok;
}

StreamReader::Status StreamReader::Next(MediaFrame* out) {
    int errors = 0;
    for (;;) {
        if (!m_ready.empty()) {
            *out = std::move(m_ready.front());
            m_ready.pop_front();
            return Status::Ok;
        }
        if (m_talkFrames) {
            return NextTalkFrame(out);
        }
        if (m_ended) {
            return Status::End;
        }
        int r = av_read_frame(m_format, m_packet);
        if (r >= 0) {
            errors = 0;
            HandlePacket(m_packet);
            av_packet_unref(m_packet);
            continue;
        }
        // Must come before the end test: libavformat sets its end flag after a read error too, and
        // an abort would then be taken for the end.
        if (m_interrupted) {
            return Status::Interrupted;
        }
        if (r == AVERROR_EOF || avio_feof(m_io)) {
            // The first end makes the parsers give up their last frames, which the loop hands out.
            // Once the queue is empty, the next read meets the end again and m_ended is set.
            if (!m_flushed) {
                FlushParsers();
                m_flushed = true;
            } else {
                m_ended = true;
            }
            continue;
        }
        // Counts failures in a row within this call: the 1001st gives Failed, so damaged data can
        // be passed over without looping forever.
        if (++errors > kMaxConsecutiveErrors) {
            return Status::Failed;
        }
    }
}

// Talk audio: 00 00 01 FA, codec, 02, payload length (little-endian), payload.
StreamReader::Status StreamReader::NextTalkFrame(MediaFrame* out) {
    uint8_t header[8];
    Status s = ReadExact(header, 4);
    // Slides a four-byte window until the start code matches, which skips stray bytes between
    // frames: 00 00 00 01 followed by FA matches after one step.
    while (s == Status::Ok && !StartsWith(header, 4, {0, 0, 1, 0xFA})) {
        std::memmove(header, header + 1, 3);
        s = ReadExact(header + 3, 1);
    }
    if (s != Status::Ok || (s = ReadExact(header + 4, 4)) != Status::Ok) {
        return s;
    }
    // Bytes A0 00 give 160. The field caps a payload at 65535, and 0 yields a frame without data.
    int length = header[6] | (header[7] << 8);
    out->data.resize(static_cast<size_t>(length));
    if (length > 0 && (s = ReadExact(out->data.data(), length)) != Status::Ok) {
        return s;
    }
    out->video = false;
    out->streamKey = 0xFA;
    out->sampleRate = 8000;
    out->channels = 1;
    out->ptsMs = AV_NOPTS_VALUE;
    switch (header[4]) {
        case 7:
            out->codec = AV_CODEC_ID_PCM_U8;
            break;
        case 12:
            out->codec = AV_CODEC_ID_PCM_S16LE;
            break;
        case 14:
            // This value covers both G.711 laws, so the hint decides, with A-law as the default.
            out->codec = m_hints.audioCodec == PLAYER_AUDIO_MULAW ? AV_CODEC_ID_PCM_MULAW
                                                                  : AV_CODEC_ID_PCM_ALAW;
            break;
        case 20:
            out->codec = AV_CODEC_ID_AMR_NB;
            break;
        default:
            // The payload has been read by now, so the next call starts at the following frame.
            out->codec = AV_CODEC_ID_NONE;
            break;
    }
    return Status::Ok;
}

// The hint wins, then the type the scanner found for this stream id, and the demuxer's own codec
// comes last.
AVCodecID StreamReader::AudioCodecFor(const AVStream* stream) const {
    if (m_hints.audioCodec == PLAYER_AUDIO_ALAW) {
        return AV_CODEC_ID_PCM_ALAW;
    }
    if (m_hints.audioCodec == PLAYER_AUDIO_MULAW) {
        return AV_CODEC_ID_PCM_MULAW;
    }
    if (m_scanPs) {
        int type = m_scanner.StreamType(stream->id);
        if (type == 0x90) {
            return AV_CODEC_ID_PCM_ALAW;
        }
        if (type == 0x91) {
            return AV_CODEC_ID_PCM_MULAW;
        }
    }
    return stream->codecpar->codec_id;
}

void StreamReader::HandlePacket(AVPacket* packet) {
    const AVStream* stream = m_format->streams[packet->stream_index];
    AVMediaType type = stream->codecpar->codec_type;
    AVCodecID codec = stream->codecpar->codec_id;
    if (type == AVMEDIA_TYPE_AUDIO) {
        codec = AudioCodecFor(stream);
    }
    if ((type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) || codec == AV_CODEC_ID_NONE) {
        return;
    }
    // With a time base of 1/90000, 3600 becomes 40 ms. A missing stamp is a marker, not a time,
    // and must not be scaled.
    int64_t pts = packet->pts == AV_NOPTS_VALUE
                      ? AV_NOPTS_VALUE
                      : av_rescale_q(packet->pts, stream->time_base, AVRational{1, 1000});
    // Video and MPEG audio frames need not line up with packets, so they go through a parser;
    // other audio goes out packet by packet.
    bool parse = type == AVMEDIA_TYPE_VIDEO || codec == AV_CODEC_ID_MP2 || codec == AV_CODEC_ID_MP3;
    if (!parse) {
        Emit(stream, codec, packet->data, packet->size, pts);
        return;
    }
    Parser& p = m_parsers[packet->stream_index];
    if (p.parser == nullptr) {
        p.parser = av_parser_init(codec);
        p.context = avcodec_alloc_context3(nullptr);
        if (p.parser == nullptr || p.context == nullptr) {
            Emit(stream, codec, packet->data, packet->size, pts);
            return;
        }
    }
    const uint8_t* data = packet->data;
    int size = packet->size;
    while (size > 0) {
        uint8_t* frame = nullptr;
        int frameSize = 0;
        int used =
            av_parser_parse2(p.parser, p.context, &frame, &frameSize, data, size, pts, pts, 0);
        if (used < 0) {
            break;
        }
        data += used;
        size -= used;
        pts = AV_NOPTS_VALUE;  // only the first frame cut from this packet starts in it
        if (frameSize > 0) {
            Emit(stream, codec, frame, frameSize, p.parser->pts);
        }
    }
}

void StreamReader::Emit(const AVStream* stream, AVCodecID codec, const uint8_t* data, int size,
                        int64_t pts) {
    MediaFrame f;
    f.video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    f.codec = codec;
    f.streamKey = stream->index;
    if (codec == AV_CODEC_ID_PCM_ALAW || codec == AV_CODEC_ID_PCM_MULAW) {
        // G.711 data carries no rate or channel count; without hints it is taken as 8000 Hz mono.
        // For other codecs both stay 0.
        f.sampleRate = m_hints.audioSampleRate > 0 ? m_hints.audioSampleRate : 8000;
        f.channels = m_hints.audioChannels > 0 ? m_hints.audioChannels : 1;
    }
    f.ptsMs = pts;
    // Copied, because the packet or parser owns the bytes and may reuse them after this returns.
    f.data.assign(data, data + size);
    m_ready.push_back(std::move(f));
}

void StreamReader::FlushParsers() {
    for (auto& [index, p] : m_parsers) {
        if (p.parser == nullptr) {
            continue;
        }
        uint8_t* frame = nullptr;
        int frameSize = 0;
        // Null data of size 0 tells the parser that the stream has ended. Until then it may hold
        // the last frame back, waiting for the next one to show where it stops.
        av_parser_parse2(p.parser, p.context, &frame, &frameSize, nullptr, 0, AV_NOPTS_VALUE,
                         AV_NOPTS_VALUE, 0);
        if (frameSize > 0) {
            const AVStream* stream = m_format->streams[index];
            AVCodecID codec = stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO
                                  ? AudioCodecFor(stream)
                                  : stream->codecpar->codec_id;
            Emit(stream, codec, frame, frameSize, p.parser->pts);
        }
    }
}

void StreamReader::ClearParsers() {
    for (auto& [index, p] : m_parsers) {
        av_parser_close(p.parser);
        avcodec_free_context(&p.context);
    }
    m_parsers.clear();
}

bool StreamReader::SeekFraction(double fraction) {
    if (m_format == nullptr || m_io == nullptr || !(m_io->seekable & AVIO_SEEKABLE_NORMAL)) {
        return false;
    }
    int64_t size = avio_size(m_io);
    if (size <= 0) {
        return false;
    }
    // A fraction of 0.25 in a file of 4000 bytes gives byte 1000. The jump goes by bytes and need
    // not land on a key frame.
    int64_t target = static_cast<int64_t>(fraction * static_cast<double>(size));
    if (av_seek_frame(m_format, -1, target, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_ANY) < 0) {
        return false;
    }
    // Half-built and queued frames belong to the old position and must not mix with the new data.
    // Resetting both flags lets Next read again after the end was reached.
    ClearParsers();
    m_ready.clear();
    m_ended = false;
    m_flushed = false;
    return true;
}

double StreamReader::PositionFraction() const {
    if (m_io == nullptr || !(m_io->seekable & AVIO_SEEKABLE_NORMAL)) {
        return 0.0;
    }
    int64_t size = avio_size(m_io);
    if (size <= 0) {
        return 0.0;
    }
    if (m_ended) {
        return 1.0;
    }
    // avio_tell leaves out what m_io has read ahead, so this is how far the demuxer has got.
    return static_cast<double>(avio_tell(m_io)) / static_cast<double>(size);
}

StreamHints StreamReader::Found() const {
    StreamHints found = m_hints;
    if (m_talkFrames) {
        found.container = kContainerTalkFrames;
    } else if (m_format != nullptr) {
        const char* name = m_format->iformat->name;
        // The format really opened replaces the hint. In a program stream the video codec stays as
        // hinted, since the format does not tell it.
        found.container =
            std::strcmp(name, "mpeg") == 0 ? PLAYER_CONTAINER_PS : PLAYER_CONTAINER_ANNEXB;
        if (found.container == PLAYER_CONTAINER_ANNEXB) {
            found.videoCodec =
                std::strcmp(name, "hevc") == 0 ? PLAYER_VIDEO_H265 : PLAYER_VIDEO_H264;
        }
    }
    return found;
}

uint64_t StreamReader::PendingBytes() const {
    uint64_t pending = m_pushback.size() - m_pushbackPos;
    if (m_io != nullptr) {
        // Bytes already inside the parsers or m_ready are not counted.
        pending += static_cast<uint64_t>(m_io->buf_end - m_io->buf_ptr);
    }
    return pending;
}

}  // namespace sendral::players
