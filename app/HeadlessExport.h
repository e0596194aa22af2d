// Pictures of a project made without a window: the command line
//
//     vantorix --export-picture OUT FILE.vx2 [--size WxH]
//     vantorix --export-frames N --output OUT FILE.vx2 [--size WxH]
//
// reads the project, reads its source as the file says (no data-source dialog), sets the view it
// saved and writes frame 0 of its turn, or the N frames of a turn named as the frame export
// names them (one animated file when OUT ends in .gif). Every message goes to standard error
// with its title; a question takes its default answer and is reported there too.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace vx::headless {

struct TExportArgs {
    bool frames = false;  // --export-frames: a turn; else --export-picture
    int count = 0;        // frames of the turn
    QString output;       // OUT
    QString project;      // FILE.vx2
    QSize size{800, 600}; // --size
};

// Exit statuses.
enum Status : int {
    Written = 0,     // every file was written
    NotWritten = 1,  // a file could not be written
    BadArguments = 2,
    BadProject = 3,  // the project file or its source could not be read
};

// Whether the arguments (without the program name) ask for a headless export.
bool IsExportCommand(const QStringList &args);
// The arguments of an export; none with the reason in error.
std::optional<TExportArgs> ParseExportArgs(const QStringList &args, QString *error);
// How to call it.
QString Usage();

// Runs the export in a running Qt Gui application; messages go to standard error. Gives the
// exit status.
int RunExport(const TExportArgs &args);

// The whole command: chooses the offscreen platform unless one is set, creates the application,
// parses and runs. Gives the exit status.
int Main(int argc, char **argv);

} // namespace vx::headless
