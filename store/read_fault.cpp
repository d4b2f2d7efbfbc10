// The line between a database that cannot be read and a query that this schema does not fit.
#include "store/read_fault.h"

#include <sqlite3.h>

#include "store/neighbour_files.h"

namespace vantorel {

bool isReadFault(int code) {
  const int primary = code & 0xFF;
  return primary != SQLITE_OK && primary != SQLITE_ROW && primary != SQLITE_DONE &&
         primary != SQLITE_ERROR && primary != SQLITE_INTERRUPT;
}

std::string readFaultMessage(const std::string& path, int code) {
  if (const auto problem = neighbourProblem(path, code)) return *problem;
  const std::string where = "The local health database at " + path;
  switch (code) {
    case SQLITE_READONLY_ROLLBACK:
      return where +
             " holds a write that the recorder app did not finish, and a reader may not undo "
             "it. Open the recorder app so that it can, then sync again.";
    case SQLITE_READONLY_RECOVERY:
    case SQLITE_READONLY_CANTLOCK:
    case SQLITE_READONLY_CANTINIT:
    case SQLITE_READONLY_DIRECTORY:
      return where +
             " keeps recent changes in its -wal file, which this program can read only where "
             "it may also create the -shm file beside it. Open the recorder app and quit it, so "
             "that it writes them into the database, then sync again.";
    default:
      break;
  }
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "The local health database is busy. Try again in a moment.";
    default:
      return where + " cannot be read (" + sqlite3_errstr(code) +
             "). Check that it is the recorder app's database and that the recorder app still "
             "opens it, then sync again.";
  }
}

}  // namespace vantorel
