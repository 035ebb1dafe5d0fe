// The container's commands: parsed from one line and run against the container.

#include "browser/host/ContainerScript.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

using Words = std::vector<std::string>;

ScriptOutcome failed(std::string why) {
    return {ScriptStatus::Failed, std::move(why)};
}

// A whole positive number of pixels, at most what an X window may have; 0 when the text is not
// one.
int pixels(const std::string& text) {
    // The end pointer must have moved and must stand at the text's end, so "12px" and a word
    // without digits give 0. So does 40000, and a number too long for a long is clamped by strtol
    // to a value outside the range.
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0' && value > 0 && value <= 32767
               ? static_cast<int>(value)
               : 0;
}

ScriptOutcome runInvoke(CBrovaneContainer& container, const Words& words) {
    // The command table demands at least two words, so the name is there. The words after it,
    // possibly none, become the arguments.
    const std::string& name = words[1];
    long result = 0;
    switch (container.invoke(name, {words.begin() + 2, words.end()}, &result)) {
        case BROVANE_INVOKED:
            return {ScriptStatus::Done, name + ": " + std::to_string(result)};
        case BROVANE_NO_SUCH_MEMBER:
            return failed(name + ": no such member");
        case BROVANE_BAD_PARAM_COUNT:
            return failed(name + ": wrong number of arguments");
        // The container's -1, which is no BrovaneInvokeResult.
        default:
            return failed("no control");
    }
}

ScriptOutcome runSize(CBrovaneContainer& container, const Words& words) {
    const int width = pixels(words[1]);
    const int height = pixels(words[2]);
    if (!width || !height) {
        return failed("size wants a width and a height in pixels");
    }
    return container.sizeControl(width, height) ? ScriptOutcome{} : failed("no control");
}

ScriptOutcome either(bool done, const char* why) {
    return done ? ScriptOutcome{} : failed(why);
}

// The word counts include the command itself: size has 3, its name, a width and a height.
struct Command {
    const char* name;
    size_t minWords;
    size_t maxWords;  // 0: no limit
    ScriptOutcome (*run)(CBrovaneContainer& container, const Words& words);
};
const Command kCommands[] = {
    {"create", 1, 1,
     [](CBrovaneContainer& c, const Words&) {
         return either(c.createControl(), "the control's window was refused");
     }},
    {"size", 3, 3, &runSize},
    {"invoke", 2, 0, &runInvoke},
    {"close", 1, 1,
     [](CBrovaneContainer& c, const Words&) { return either(c.closeControl(), "no control"); }},
    {"destroy", 1, 1,
     [](CBrovaneContainer& c, const Words&) { return either(c.destroyControl(), "no control"); }},
    {"quit", 1, 1,
     [](CBrovaneContainer&, const Words&) {
         return ScriptOutcome{ScriptStatus::Quit, {}};
     }},
};

}  // namespace

// Splits the line, finds the command by its exact name and checks the word count before running
// it, so the handlers index their words without checks of their own.
ScriptOutcome runScriptLine(CBrovaneContainer& container, const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    // Words end at white space and there is no quoting, so an argument cannot contain a space. No
    // word is empty, which the look at words[0][0] relies on.
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    if (words.empty() || words[0][0] == '#') {
        return {};
    }
    for (const Command& command : kCommands) {
        if (words[0] != command.name) {
            continue;
        }
        // "size 640" fails here with two words, while "invoke" with a name and any number of
        // arguments passes, its maximum being 0.
        if (words.size() < command.minWords ||
            (command.maxWords && words.size() > command.maxWords)) {
            return failed(std::string("wrong number of words for ") + command.name);
        }
        return command.run(container, words);
    }
    return failed("unknown command: " + words[0]);
}
