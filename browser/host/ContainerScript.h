#pragma once
// The container's command script: one command a line, run against the container.
//
//   create           a new control in the page (it becomes the current one)
//   size W H         the current control's window to W x H pixels
//   invoke NAME [ARGS]  calls a scriptable member of the current control
//   close            asks the current control's window to close
//   destroy          destroys the current control's window (the previous control is current)
//   quit             ends the container
//
// Blank lines and lines starting with '#' do nothing.

#include <string>

#include "browser/host/BrovaneContainer.h"

enum class ScriptStatus { Done, Failed, Quit };

struct ScriptOutcome {
    ScriptStatus status = ScriptStatus::Done;
    // What the command printed (the result of an invoke), or why it failed; may be empty.
    std::string text;
};

ScriptOutcome runScriptLine(CBrovaneContainer& container, const std::string& line);
