#pragma once
// Organisations for the simulated CMS: the demo's sample (a few departments with recorders of 4
// to 16 channels, decoders and alarm inputs) and organisations of any size for benchmarks.
// The text is written here directly, not through the SDK's organisation classes, so that it
// checks their reader instead of mirroring it.

#include <string>
#include <vector>

struct SimOrgShape {
    int departments = 3;
    int recordersPerDepartment = 3;
    int minChannels = 4;   // recorder i has minChannels + (i * 4) % (maxChannels - minChannels + 1)
    int maxChannels = 16;  // channels, so the sample spans the whole range
    int alarmInputs = 2;   // per recorder
    int decoders = 1;      // per department
    std::string idPrefix = "dev";  // device ids: <prefix><department>-<n>
    std::string dmsIp = "127.0.0.1";
    // Where direct device access logs in to every recorder (the simulated recorder in tests).
    int recorderPort = 34567;
    std::string recorderUser = "admin";
    std::string recorderPassword;
};

// Organization XML of the shape; the ids of the recorders (not decoders) go to deviceIds.
std::string BuildSampleOrganization(const SimOrgShape& shape,
                                    std::vector<std::string>* deviceIds = nullptr);

// An organisation of `devices` recorders of 4 channels, spread over departments of 100 each.
std::string BuildOrganizationOfSize(int devices, std::vector<std::string>* deviceIds = nullptr);
