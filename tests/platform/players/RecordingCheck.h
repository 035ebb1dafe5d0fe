#pragma once
// A recorded file read back with the real demuxer and decoder: how many pictures decode, how
// many fail, and which units of the stream come before its first picture.

#include <string>
#include <vector>

namespace playertest {

struct RecordingCheck {
    bool opened = false;       // the demuxer recognised the file and found a video stream
    std::string codec;         // "h264", "hevc"
    int packets = 0;           // video packets the demuxer read
    int pictures = 0;          // pictures decoded without an error
    int damaged = 0;           // packets or pictures the decoder reported an error for
    std::vector<int> leading;  // NAL unit types of the first video packet, in order
};

// Demuxes and decodes every video packet of the file on one thread, strictly (an error in a
// picture counts, it is not concealed), then drains the decoder.
RecordingCheck CheckRecording(const std::string& path);

// Whether the NAL types hold the codec's parameter sets before its first picture slice.
bool ParameterSetsFirst(const RecordingCheck& check);

}  // namespace playertest

namespace playertest {

// Whether the file's first video bytes (in a program stream: of its first video packet) are a
// start code and the codec's first parameter set (an H.264 SPS, an H.265 VPS).
bool OpensWithParameterSets(const std::vector<uint8_t>& file);

}  // namespace playertest
