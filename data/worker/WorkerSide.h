// The worker's own side of a worker process (see WorkerRun.h): linked only into worker programs.
//
// enterSandbox closes the process off: no new privileges, and a seccomp filter under which it
// can read and write the descriptors it has, allocate memory, make in-memory files and end
// itself, but not open any file or folder by path, connect anywhere, start a program or a
// thread, or signal another process. Everything a task needs from outside is its input on
// descriptor 3, opened by the parent (or, for a spare started ahead, passed with its first
// request); its result goes to standard output.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace vx::worker {

// False, with the reason, when the filter cannot be installed (the task must not run then).
bool enterSandbox(QString *error = nullptr);

// Reads the input (descriptor 3, or the one receiveInput took) to its end; false on a read
// error or beyond maxBytes.
bool readInput(QByteArray &bytes, std::uint64_t maxBytes);

// A spare worker's first request, which brings its input (worker::TSession::handOver): the
// request, and the descriptor passed with it taken as the input. False for anything else: no
// request, no descriptor or more than one, or one that is not a regular file opened read-only.
bool receiveInput(QStringList &request);

// The next request of a session (worker::TSession) from standard input; false at its end (the
// program ended the session) or for bytes that are no request.
bool readRequest(QStringList &request);

// Makes `bytes` of heap ready ahead of the work, for a spare worker while it waits: the memory
// is allocated and touched once, then freed into the allocator, which from then on neither
// returns it to the system nor serves large blocks by separate mappings. The first workbook is
// then parsed in memory that is already there: a fresh process otherwise takes a page fault for
// every page it touches (a 10 MB .xls file wants about 45 MB: its image, the parsed cells, the
// records and their answer); on a virtual machine whose fresh pages are slow, those faults made
// one load in three or four 15 to 25 ms slower. Does nothing when the memory cannot be had.
void prepareHeap(std::size_t bytes);

// Writes the whole result to standard output.
bool writeOutput(const QByteArray &bytes);

// Runs the task and gives the exit status for main: the task's own, or kExitNoMemory when an
// allocation failed.
int runTask(const std::function<int()> &task);

} // namespace vx::worker
