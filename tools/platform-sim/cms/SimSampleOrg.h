#pragma once
// Organisations for the simulated CMS: the demo's sample (a few departments with recorders of 4
// to 16 channels, decoders and alarm inputs) and organisations of any size for benchmarks; and
// the output-channel blocks that the simulated decoders answer with.
// The text is written here directly, not through the SDK's organisation classes, so that it
// checks their reader instead of mirroring it.

#include <string>
#include <utility>
#include <vector>

struct SimOrgShape {
    int departments = 3;
    int recordersPerDepartment = 3;
    int minChannels = 4;   // recorder i has minChannels + (i * 4) % (maxChannels - minChannels + 1)
    int maxChannels = 16;  // channels, so the sample spans the whole range
    int alarmInputs = 2;   // per recorder
    int decoders = 1;      // per department: ids dec<department>-<n>
    std::string idPrefix = "dev";  // device ids: <prefix><department>-<n>
    std::string dmsIp = "127.0.0.1";
    // Where direct device access logs in to every recorder (the simulated recorder in tests).
    int recorderPort = 34567;
    std::string recorderUser = "admin";
    std::string recorderPassword;
};

// The sample decoders: devices of type "decoder" with kSimDecoderInputs input channels (type 0,
// numbers 1..4) and kSimDecoderOutputs output channels (type 1, numbers 5..10).
constexpr int kSimDecoderInputs = 4;
constexpr int kSimDecoderOutputs = 6;
// A decoder output's configuration block, and the configuration type the device server files
// it under (the SDK's type 12; the device server numbers the types from 1).
constexpr int kSimDecoderBlockBytes = 19352;
constexpr unsigned kSimDecoderBlockType = 13;

// Organization XML of the shape; the ids of the recorders (not decoders) go to deviceIds.
std::string BuildSampleOrganization(const SimOrgShape& shape,
                                    std::vector<std::string>* deviceIds = nullptr);

// An organisation of `devices` recorders of 4 channels, spread over departments of 100 each.
std::string BuildOrganizationOfSize(int devices, std::vector<std::string>* deviceIds = nullptr);

// The block a simulated decoder holds for an output before anything is written to it: a
// pattern of kSimDecoderBlockBytes non-zero bytes, different for every decoder and output.
std::string SimDecoderBlock(const std::string& decoderId, int output);

// Every device of type "decoder" in an organisation text, in document order, with its number
// of output channels (channels of type 1).
std::vector<std::pair<std::string, int>> SimDecoderOutputs(const std::string& organisationXml);
