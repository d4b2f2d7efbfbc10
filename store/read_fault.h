// What it means when SQLite cannot read the recorder's database, and the run's message for it.
#pragma once

#include <string>

namespace vantorel {

// Thrown by the readers of store/ when SQLite cannot read the database file itself: an
// extended result code other than SQLITE_ERROR (SQL that this database's schema does not
// fit: a missing table or column, which only gives fewer rows) and SQLITE_INTERRUPT (the
// read deadline, reported on its own). LocalStore::payload() turns it into a SyncError.
struct DatabaseReadFault {
  int code;
};

// True when `code` (a result code of a prepare, step or exec) means the file cannot be read.
bool isReadFault(int code);

// The run's message for the database at `path` that SQLite could not read with `code`: what
// happened and what the user can do, naming the path as given. A neighbour of the database
// that this thread's reads refused (neighbourProblem, store/neighbour_files.h) comes first.
std::string readFaultMessage(const std::string& path, int code);

}  // namespace vantorel
