// The files that SQLite keeps beside a database (-journal, -wal, -shm), as this reader
// trusts them: regular files only, opened without blocking, and never another user's changes.
#pragma once

#include <optional>
#include <string>

namespace vantorel {

// Makes SQLite's default VFS open every file named like a database's -journal, -wal or -shm
// without blocking, and refuse it unless it is a regular file (a FIFO, device, socket,
// directory or symbolic link in its place), and refuse a -wal file that neither the
// database's owner nor this process's user owns. Both are noted for neighbourProblem().
// Run as root, SQLite gives the -journal and -wal files it opens to the database's owner; one
// that a third user owns is left theirs.
// Idempotent; the first call must come before any other thread uses SQLite. False when the
// default VFS does not let its open call be replaced; then nothing is guarded.
bool guardNeighbourFiles();

// Forgets what the guard noted on this thread, before a new connection is opened.
void clearNeighbourNotes();

// The run's message for the database at `path` (named as given) when the guard refused one
// of its neighbours on this thread since clearNeighbourNotes(), or when `code` is SQLite's
// hot-journal refusal and the journal it found belongs to another user than the database's
// owner and this process's user; nullopt otherwise. SQLite reports a refused neighbour only
// as a failure to open or read, so every such failure asks here first.
std::optional<std::string> neighbourProblem(const std::string& path, int code);

}  // namespace vantorel
