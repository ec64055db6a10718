// Where a table or text file named by the program lives on this machine.
// Whole-file operations (exists, erase, rename, copy) are in dospath.h.
#pragma once

#include <string>

namespace qdx {

struct DosPaths;

// The host path of a file name as the program writes it: a DOS name
// ("LISTA14.DBF", "\RENTA13\LISTA13.DBF") is mapped under the working
// directory or the drive root and found whatever its letter case; a host
// path ("/tmp/x/T.DBF", "sub/T.DBF") is taken as it is, its last part found
// whatever its letter case.  When nothing matches, the name as mapped is
// returned, which is where a new file is created.  A DOS name that would
// leave the drive root throws DbfError (Missing).  DOS names map through
// `paths` (the run's working folder and drive); the form without reads the
// current directory and the environment at each call, for tables opened
// outside a run.
std::string hostPath(const std::string& name, const DosPaths& paths);
std::string hostPath(const std::string& name);

// The last part of a host path, for messages naming a file.
std::string baseName(const std::string& path);

}  // namespace qdx
