// brovane-host: a container that stands in for a web page hosting the browser control. It shows
// a page window, loads libBrovane.so from beside itself and runs the
// command script given as its arguments (one command an argument) or, without arguments, read
// from its standard input. It ends on "quit" or when its page window is closed.

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "browser/host/BrovaneContainer.h"
#include "browser/host/ContainerScript.h"

namespace {

constexpr int kPageWidth = 1200;
constexpr int kPageHeight = 900;

struct Host {
    CBrovaneContainer* container = nullptr;
    GMainLoop* loop = nullptr;
    std::vector<std::string> commands;
    size_t next = 0;
    bool anyFailed = false;
};

// The library beside the program.
std::string libraryPath() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string();
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) +
           "/libBrovane.so";
}

// Runs one line; false when the script ends.
bool run(Host& host, const std::string& line) {
    const ScriptOutcome outcome = runScriptLine(*host.container, line);
    if (outcome.status == ScriptStatus::Quit) {
        g_main_loop_quit(host.loop);
        return false;
    }
    if (outcome.status == ScriptStatus::Failed) {
        host.anyFailed = true;
    }
    if (!outcome.text.empty()) {
        std::printf("%s\n", outcome.text.c_str());
        std::fflush(stdout);
    }
    return true;
}

// One command of the arguments a turn of the loop, so that the interface runs in between.
gboolean runNextArgument(gpointer data) {
    auto* host = static_cast<Host*>(data);
    if (host->next >= host->commands.size()) {
        return G_SOURCE_REMOVE;
    }
    return run(*host, host->commands[host->next++]) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

gboolean readInput(GIOChannel* channel, GIOCondition, gpointer data) {
    auto* host = static_cast<Host*>(data);
    gchar* text = nullptr;
    gsize length = 0;
    const GIOStatus status = g_io_channel_read_line(channel, &text, &length, nullptr, nullptr);
    const std::string line = text ? std::string(text, length) : std::string();
    g_free(text);
    if (status == G_IO_STATUS_NORMAL) {
        return run(*host, line) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }
    // The end of the input ends the script, not the page.
    return status == G_IO_STATUS_AGAIN ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    CBrovaneContainer container(libraryPath());
    const std::string why = container.open(kPageWidth, kPageHeight);
    if (!why.empty()) {
        std::fprintf(stderr, "brovane-host: %s\n", why.c_str());
        return 2;
    }
    Host host;
    host.container = &container;
    host.loop = g_main_loop_new(nullptr, FALSE);
    container.setOnPageClosed([&host] { g_main_loop_quit(host.loop); });
    GIOChannel* input = nullptr;
    if (argc > 1) {
        host.commands.assign(argv + 1, argv + argc);
        g_idle_add(&runNextArgument, &host);
    } else {
        input = g_io_channel_unix_new(STDIN_FILENO);
        g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), &readInput, &host);
    }
    g_main_loop_run(host.loop);
    if (input) {
        g_io_channel_unref(input);
    }
    g_main_loop_unref(host.loop);
    return host.anyFailed ? 1 : 0;
}
