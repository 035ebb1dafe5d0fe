#pragma once
// LinkDrop: the simulated CMS drops every connection and a step runs once the client has told
// its link lost, while the link is down.

#include <gtest/gtest.h>
#include <QObject>

#include <functional>

#include "tests/support/QtWaitUntil.h"

namespace sendral::test {

// Drops every connection of `cms` and runs `whileDown` once, when `client` tells its CMS link
// lost (status 0), before the re-login brings it back. Call it on the GUI thread.
template <class Client, class Server>
void RunWhileTheLinkIsDown(Client* client, Server& cms, const std::function<void()>& whileDown) {
    bool ran = false;
    const QMetaObject::Connection c =
        QObject::connect(client, &Client::cmsServerStatus, [&](int status) {
            if (status == 0 && !ran) {
                ran = true;
                whileDown();
            }
        });
    cms.DropConnections();
    EXPECT_TRUE(QtWaitUntil([&] { return ran; }));
    QObject::disconnect(c);
}

}  // namespace sendral::test
