#pragma once

#include <string>

namespace tarvik {

// What one run leaves for the next beside the settings: where the main window stood and the
// folder last chosen in a file dialog. It lives in the user's state folder and is written when
// the program ends; the settings file, which only the options dialog writes, never holds it.
struct SessionState {
    // The window's size and place without the frame; the place only where the window system lets
    // a program read and set it.
    bool hasSize = false;
    int width = 0;
    int height = 0;
    bool hasPosition = false;
    int x = 0;
    int y = 0;
    bool maximized = false;
    // File name bytes in the locale's encoding; empty for none.
    std::string folder;

    bool operator==(const SessionState&) const = default;
};

// $XDG_STATE_HOME/tarvik/state, or ~/.local/state/tarvik/state when XDG_STATE_HOME is unset or
// not absolute; empty when neither gives a folder.
std::string ChooseStateFilePath(const std::string& xdgStateHome, const std::string& home);
// ChooseStateFilePath for the running program's environment.
std::string StateFilePath();

// The file's text and back. Lines are "key=value"; unknown keys and values out of range are
// passed over, so that an older or newer program's file, or a damaged one, gives what it can.
std::string FormatSessionState(const SessionState& state);
SessionState ParseSessionState(const std::string& text);

// A file that is missing, unreadable, not a regular file or implausibly large gives the empty
// state; nothing is reported.
SessionState ReadSessionState(const std::string& path);
// Makes the folder (mode 0700) and replaces the file whole; a failure is only returned (an errno
// value, 0 on success), since nobody needs to hear of it.
int WriteSessionState(const std::string& path, const SessionState& state);

}  // namespace tarvik
