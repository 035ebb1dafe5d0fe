// Reads a recorded file back through libavformat and libavcodec and counts what decodes.

#include "tests/platform/players/RecordingCheck.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace playertest {

namespace {

// Judges a recording in two ways: by decoding it and by looking at its first bytes. CheckRecording
// drives the demuxer and a Decoder, which owns the FFmpeg objects and counts results into a
// RecordingCheck. ParameterSetsFirst works on that result, using the codec name and the NAL types
// kept from the first video packet. OpensWithParameterSets does without FFmpeg and walks program
// stream headers itself, so it sees the bytes as written and not as a demuxer hands them on.
bool IsHevc(const RecordingCheck& c) {
    return c.codec == "hevc";
}

// NAL unit types of an Annex-B packet, in order.
std::vector<int> NalTypes(const uint8_t* d, int n, bool hevc) {
    std::vector<int> types;
    // The bound keeps the byte after the start code inside the packet. A four-byte start code is
    // found by its last three bytes.
    for (int i = 0; i + 3 < n; ++i) {
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
            // H.264 keeps the type in the low five bits (0x67 gives 7), H.265 in the six bits
            // below the top one (0x40 gives 32).
            types.push_back(hevc ? (d[i + 3] >> 1) & 0x3F : d[i + 3] & 0x1F);
            i += 2;
        }
    }
    return types;
}

// The pointers FFmpeg fills start as null, which its free functions accept, so CheckRecording can
// return at any step.
struct Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    ~Decoder() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
    // Takes every picture the decoder has ready.
    void Receive(RecordingCheck& check) {
        int r = 0;
        while ((r = avcodec_receive_frame(codec, frame)) >= 0) {
            const bool bad =
                frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT);
            ++(bad ? check.damaged : check.pictures);
            av_frame_unref(frame);
        }
        // EAGAIN only asks for more input and EOF ends the draining; any other code is a decoding
        // error.
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
            ++check.damaged;
        }
    }
};

}  // namespace

// Early returns leave opened false and the counts at zero, so check opened before trusting damaged
// == 0.
RecordingCheck CheckRecording(const std::string& path) {
    RecordingCheck check;
    Decoder d;
    if (avformat_open_input(&d.format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(d.format, nullptr) < 0) {
        return check;
    }
    const int stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        return check;
    }
    const AVCodecParameters* parameters = d.format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    d.codec = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!d.codec || avcodec_parameters_to_context(d.codec, parameters) < 0) {
        return check;
    }
    d.codec->thread_count = 1;  // errors belong to the packet that caused them
    d.codec->err_recognition = AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER | AV_EF_EXPLODE;
    if (avcodec_open2(d.codec, codec, nullptr) < 0) {
        return check;
    }
    check.opened = true;
    // Must be set before the loop, where IsHevc reads it to parse the first packet.
    check.codec = codec->name;
    while (av_read_frame(d.format, d.packet) >= 0) {
        if (d.packet->stream_index == stream) {
            if (check.packets++ == 0) {
                check.leading = NalTypes(d.packet->data, d.packet->size, IsHevc(check));
            }
            if (avcodec_send_packet(d.codec, d.packet) < 0) {
                ++check.damaged;
            }
            // Emptying the decoder after each packet keeps it ready for the next; a send refused
            // for lack of room would count as damage.
            d.Receive(check);
        }
        av_packet_unref(d.packet);
    }
    // A null packet starts draining. Without it, pictures still held back would be missing from
    // the count.
    avcodec_send_packet(d.codec, nullptr);
    d.Receive(check);
    return check;
}

bool ParameterSetsFirst(const RecordingCheck& check) {
    // H.264: SPS 7, PPS 8, slices 1-5. H.265: VPS 32, SPS 33, PPS 34, slices 0-31.
    const bool hevc = IsHevc(check);
    const std::vector<int> needed = hevc ? std::vector<int>{32, 33, 34} : std::vector<int>{7, 8};
    const auto isSlice = [hevc](int t) { return hevc ? t < 32 : t >= 1 && t <= 5; };
    const auto firstSlice = std::find_if(check.leading.begin(), check.leading.end(), isSlice);
    if (firstSlice == check.leading.end()) {
        return false;
    }
    // The order among the sets is free and other types are ignored: 9, 7, 8, 5 passes, 7, 5, 8
    // does not.
    for (int type : needed) {
        if (std::find(check.leading.begin(), firstSlice, type) == firstSlice) {
            return false;
        }
    }
    return true;
}

}  // namespace playertest

namespace playertest {

namespace {

// The payload of the first video packet of a program stream; empty when there is none.
std::vector<uint8_t> FirstVideoPayload(const std::vector<uint8_t>& b) {
    size_t i = 0;
    while (i + 9 <= b.size() && b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
        const uint8_t code = b[i + 3];
        if (code == 0xBA) {
            // An MPEG-2 pack header has 14 bytes plus the stuffing counted in its last three bits;
            // an MPEG-1 one has 12.
            i += (b[i + 4] & 0xC0) == 0x40 ? 14 + (b[i + 13] & 7) : 12;
            continue;
        }
        // The big-endian length counts from after these six bytes: 0, 9 ends the packet at i + 15.
        const size_t end = i + 6 + (b[i + 4] << 8 | b[i + 5]);
        if (code < 0xE0 || code > 0xEF) {
            i = end;
            continue;
        }
        size_t j = i + 6;
        // MPEG-2 packets give the length of their optional fields in the ninth byte.
        if ((b[j] & 0xC0) == 0x80) {
            j = i + 9 + b[i + 8];
        } else {
            // MPEG-1 packets have stuffing, an optional two-byte buffer size, then 10 bytes for
            // two time stamps, 5 for one or 1 for none.
            while (b[j] == 0xFF) {
                ++j;
            }
            j += (b[j] & 0xC0) == 0x40 ? 2 : 0;
            j += (b[j] & 0xF0) == 0x30 ? 10 : (b[j] & 0xF0) == 0x20 ? 5 : 1;
        }
        // A packet cut off by the end of the file gives what is there.
        return std::vector<uint8_t>(b.begin() + j, b.begin() + std::min(end, b.size()));
    }
    return {};
}

}  // namespace

bool OpensWithParameterSets(const std::vector<uint8_t>& file) {
    const bool program =
        file.size() > 4 && file[0] == 0 && file[1] == 0 && file[2] == 1 && file[3] == 0xBA;
    const std::vector<uint8_t> v = program ? FirstVideoPayload(file) : file;
    const size_t code = v.size() > 4 && v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 1 ? 4 : 3;
    if (v.size() < code + 2 || v[code - 1] != 1 || v[code - 2] != 0 || v[code - 3] != 0) {
        return false;
    }
    const uint8_t* nal = &v[code];
    // The mask ignores the two reference bits, so 0x67 and 0x27 both count as an SPS. 0x40 0x01 is
    // a VPS header.
    return (nal[0] & 0x9F) == 0x07 || (nal[0] == 0x40 && nal[1] == 0x01);
}

}  // namespace playertest
