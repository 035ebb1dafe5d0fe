#pragma once
// The simulated platform with live video, reached through the real libSendral: a CMS and a DMS
// with one user and recorder "a1-1" (4 cameras, all served by one stream of the test clip), a
// media server, the SDK initialised and logged in. One per test program.

#include <memory>
#include <string>

#include "sdk/include/Sendral.h"

class QImage;
class QRect;

namespace walltest {

class LiveSimulator {
public:
    LiveSimulator();
    ~LiveSimulator();
    // Starts the servers, initialises the SDK and logs in; false (with a gtest failure) when
    // anything failed.
    bool Start();
    // P_Client_ConnectRealPlay of the camera's main stream into the window; the play id.
    int Open(const char* camera, void* window);
    // Waits until the SDK reports the open result of that play id; the result (0 success).
    bool WaitOpened(int playId);
    int Stop(void* window);

private:
    struct State;
    std::unique_ptr<State> m;
};

// The clip's colour bars (left to right across its top two thirds) and the check that a picture
// region shows them: `area` is the picture's rectangle in the image.
bool ShowsBars(const QImage& image, const QRect& area, std::string* why = nullptr);

}  // namespace walltest
