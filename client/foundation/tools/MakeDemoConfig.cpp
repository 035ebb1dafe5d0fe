// Writes the Config.ini of an automatic login into the application folder ($SENDRAL_HOME):
// server, port and user from the command line, the password read from the first line of
// standard input (never from the command line, where other users could see it) and stored
// enciphered with the client's own cipher and key, the save-password and auto-login flags, and
// the resumption of the last window layout, and optionally the map's tile source. The demo
// prepares its private folder with it.
//
//   make_demo_config --server 127.0.0.1 --port 9000 --user admin
//                    [--tiles TEMPLATE [--tile-attribution TEXT] [--tile-max-zoom N]]
//                    < password-line

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

#include "client/foundation/AppFolders.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/MapTileSettings.h"
#include "client/foundation/PasswordCipher.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: make_demo_config --server ADDRESS --port N --user NAME"
                 " [--tiles TEMPLATE [--tile-attribution TEXT] [--tile-max-zoom N]]"
                 " (password on standard input)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString server, port, user;
    MapTileSource tiles;
    bool zoomGiven = true;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QString& value = args.at(i + 1);
        if (args.at(i) == QLatin1String("--server")) {
            server = value;
        } else if (args.at(i) == QLatin1String("--port")) {
            port = value;
        } else if (args.at(i) == QLatin1String("--user")) {
            user = value;
        } else if (args.at(i) == QLatin1String("--tiles")) {
            tiles.urlTemplate = value;
        } else if (args.at(i) == QLatin1String("--tile-attribution")) {
            tiles.attribution = value;
        } else if (args.at(i) == QLatin1String("--tile-max-zoom")) {
            tiles.maxZoom = value.toInt(&zoomGiven);
        } else {
            return usage();
        }
    }
    if (args.size() % 2 != 0 || server.isEmpty() || port.isEmpty() || user.isEmpty() ||
        !zoomGiven || (!tiles.urlTemplate.isEmpty() && !tiles.usable())) {
        return usage();
    }
    QTextStream in(stdin);
    QString password = in.readLine();
    QByteArray stored;
    const PasswordResult result = encryptPassword(password, stored);
    password.fill(QLatin1Char(' '));
    if (result != PasswordResult::Ok) {
        std::fprintf(stderr, "make_demo_config: the password cannot be stored\n");
        return 1;
    }
    const QString file = applicationFolder() + QStringLiteral("/Config.ini");
    bool written = false;
    {
        CIniSettings ini(file);
        ini.setValue(QStringLiteral("Login_Info/UserName"), user);
        ini.setValue(QStringLiteral("Login_Info/Check"), true);
        ini.setValue(QStringLiteral("Login_Info/AutoLogin"), true);
        ini.setValue(QStringLiteral("Login_Info/ServerIP"), server);
        ini.setValue(QStringLiteral("Login_Info/ServerPort"), port);
        ini.setValue(QStringLiteral("Login_Info/Password"), QString::fromLatin1(stored));
        ini.setValue(QStringLiteral("LocalSet_Info/ResumeLastTask"), true);
        written = ini.sync();
    }
    if (written && !tiles.urlTemplate.isEmpty()) {
        written = writeMapTileSource(file, tiles);
    }
    if (!written) {
        std::fprintf(stderr, "make_demo_config: cannot write %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}
