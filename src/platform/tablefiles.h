// Whole-file operations on the program's files: exists, erase, rename,
// copy.  Names are given as the program writes them (upper-case 8.3, maybe
// with a drive-absolute DOS path such as "\RENTA13\LISTA13.DBF"); an
// existing file is found whatever its letter case.
#pragma once

#include <string>

namespace qdx {

// The host path of a program file name: DOS separators turned into '/',
// a drive-absolute path placed under the drive root, and every part of the
// path matched against what exists whatever its letter case.  When nothing
// matches, the name as written (under the same mapping) is returned, which
// is where a new file is created.
std::string hostPath(const std::string& name);

bool fileExists(const std::string& name);
// Each returns false when the file was not there or the system refused;
// nothing is thrown, since the callers skip files that are not there.
bool fileErase(const std::string& name);
// Refuses to replace an existing target.
bool fileRename(const std::string& from, const std::string& to);
// Replaces an existing target; the copy is written beside the target and
// moved into place, so a failed copy leaves no half file.
bool fileCopy(const std::string& from, const std::string& to);

}  // namespace qdx
