// The live simulator: platform, SDK and login; opening and stopping cameras; finding the bars.

#include "tests/client/wall/LiveSimulatorTestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QImage>
#include <QRect>

#include <cstring>

#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/tools/platform-sim/media/MediaTestSupport.h"
#include "tools/platform-sim/media/SimMediaServer.h"

namespace walltest {

// Runs an in-process copy of the platform and drives the real SDK against it. Start brings up the
// media server and the DMS first, because the CMS configuration carries the DMS port and the
// stream URLs, then initialises the SDK, logs in and waits for the recorder. Everything shares
// this state, and its status log is handed to the SDK as callback data, so the destructor clears
// the SDK up before the members go. Open returns a play id, which WaitOpened looks for in that
// same log.
struct LiveSimulator::State {
    sendral::test::StatusLog status;
    CSimDms dms;
    std::unique_ptr<CSimCms> cms;
    CSimMediaServer media;
    const sendral::test::TempFolder dir{"wall-e2e"};
    bool initialised = false;
};

LiveSimulator::LiveSimulator() : m(new State) {}

LiveSimulator::~LiveSimulator() {
    // The SDK goes first, while its servers still run, and only if its initialisation succeeded.
    // The CMS pointer is still null when Start gave up before creating it.
    if (m->initialised) {
        P_Client_ClearUp();
    }
    if (m->cms) {
        m->cms->Stop();
    }
    m->dms.Stop();
    m->media.Stop();
}

bool LiveSimulator::Start() {
    // The login writes its file-server list into the working folder.
    if (!m->dir.Made() || chdir(m->dir.Path().c_str()) != 0) {
        ADD_FAILURE() << "no working folder";
        return false;
    }
    const std::string& clip = mediatest::ClipPath();
    if (clip.empty()) {
        ADD_FAILURE() << "no clip (ffmpeg)";
        return false;
    }
    SimMediaStream stream;
    stream.path = "/live/a1";
    stream.clipPath = clip;
    stream.token = 4242;
    // The conditions run left to right and stop at the first failure: the stream is registered
    // before the media server starts, and the DMS comes last. A DMS result of zero or less counts
    // as failure.
    if (!m->media.AddStream(stream) || !m->media.Start() || m->dms.Start() <= 0) {
        ADD_FAILURE() << "simulated media server or DMS did not start";
        return false;
    }
    // Equal minimum and maximum fix the recorder at four channels. The prefix "a" matters because
    // the video URLs and the online wait below name the recorder "a1-1".
    SimOrgShape shape;
    shape.departments = 1;
    shape.recordersPerDepartment = 1;
    shape.minChannels = 4;
    shape.maxChannels = 4;
    shape.decoders = 0;
    shape.idPrefix = "a";
    SimCmsConfig config;
    config.users.push_back(SimCmsUser{"op", "secret", 1001, {1}});
    config.organisations[1] = BuildSampleOrganization(shape);
    // The port is read from the running DMS, so this configuration cannot be built before
    // m->dms.Start().
    config.dms.port = static_cast<uint16_t>(m->dms.Port());
    config.userData = "<user/>";
    // Keys run from "a1-1$0" to "a1-1$3", and each maps to the one stream URL, so whichever camera
    // is opened shows the same clip.
    for (int camera = 0; camera < 4; ++camera) {
        config.videoUrls["a1-1$" + std::to_string(camera)] = m->media.Url("/live/a1");
    }
    config.videoToken = 4242;
    m->cms = std::make_unique<CSimCms>(config);
    if (m->cms->Start() <= 0) {
        ADD_FAILURE() << "simulated CMS did not start";
        return false;
    }
    if (P_Client_Init(&sendral::test::StatusLog::Callback, &m->status) != 0) {
        ADD_FAILURE() << "P_Client_Init";
        return false;
    }
    // Set before the login, so that a failed login or a recorder that stays offline still gets its
    // P_Client_ClearUp.
    m->initialised = true;
    const int login = P_Client_LoginServer("127.0.0.1", m->cms->Port(), "op", "secret", 0);
    if (login != 0) {
        ADD_FAILURE() << "login " << login;
        return false;
    }
    // Live video needs the recorder online: its status follows the login.
    if (!m->status.WaitFor(sendral::test::StatusLog::Is(P_CLIENT_STATUS_DEVICE, 1, "a1-1"), 1,
                           30000)) {
        ADD_FAILURE() << "recorder a1-1 never came online";
        return false;
    }
    return true;
}

int LiveSimulator::Open(const char* camera, void* window) {
    // The braces zero the whole request, and the copy leaves the last byte alone, so an overlong
    // camera id is cut but still terminated.
    P_Client_RealPlayParam request{};
    std::strncpy(request.channelId, camera, sizeof request.channelId - 1);
    request.streamType = 1;
    request.window = static_cast<HWND>(window);
    request.display = 1;
    return P_Client_ConnectRealPlay(&request);
}

bool LiveSimulator::WaitOpened(int playId) {
    // Only an event with this play id and param 0 matches. An open that fails is not recognised as
    // such: the wait runs to its limit and returns false.
    return m->status.WaitFor(
        [playId](const sendral::test::StatusEvent& e) {
            return e.type == P_CLIENT_STATUS_LIVE && e.value == playId && e.param == 0;
        },
        1, 30000);
}

int LiveSimulator::Stop(void* window) {
    return P_Client_StopRealPlay(static_cast<HWND>(window), true);
}

bool ShowsBars(const QImage& image, const QRect& area, std::string* why) {
    // The bars' centres across, a third of the way down (plus 20 of the clip's 240 rows).
    const int y = area.top() + area.height() * (240 / 3 + 20) / 240;
    for (int bar = 0; bar < 7; ++bar) {
        // Takes the middle of each of seven equal bars: with a width of 700 and left 0, bar 0 is
        // sampled at 50 and bar 3 at 350.
        const int x = area.left() + area.width() * (2 * bar + 1) / 14;
        const QColor c = image.pixelColor(x, y);
        if (!playertest::Near(playertest::Rgb{c.red(), c.green(), c.blue()},
                              playertest::kBars[bar])) {
            // The reason is written only for the first bar that differs; on success the caller's
            // string keeps its old content.
            if (why != nullptr) {
                *why = "bar " + std::to_string(bar) + " at (" + std::to_string(x) + ", " +
                       std::to_string(y) + ") is " + c.name().toStdString();
            }
            return false;
        }
    }
    return true;
}

}  // namespace walltest
