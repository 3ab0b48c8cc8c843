#pragma once
// What orv32 settles before the program starts: --help and --version answer and
// end without a window or a port, and a missing display is said in one line in
// place of Qt's abort. Every other argument is the program's: the whole command
// line after the program's name is the one file to open.
#include <cstdio>
#include <memory>
#include <optional>

class QApplication;

// The exit status when the command line asks for the usage or the version
// (printed on out), else nothing: the program starts.
std::optional<int> AnswerInformationOptions(int argc, char** argv, std::FILE* out = stdout);

// The Qt application on the user's display. Without one, one line on standard
// error says why, and the answer is null (no display named) or the process
// ends with status 1 (a display that cannot be opened).
std::unique_ptr<QApplication> OpenDisplay(int& argc, char** argv);
