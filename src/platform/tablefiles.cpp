/*
 * Maps a file name from the program to a host path, either finding an absolute host path by
 * case-insensitive search or resolving a DOS name through DosPaths.
 */
#include "platform/tablefiles.h"

#include "platform/dbf.h"
#include "platform/dospath.h"

namespace qdx {

std::string hostPath(const std::string& name) { return hostPath(name, DosPaths::fromEnvironment()); }

std::string hostPath(const std::string& name, const DosPaths& paths) {
    namespace fs = std::filesystem;
    // An absolute path that is not DOS-like is searched only in its own folder; relative host
    // paths go through paths.resolve.
    if (!name.empty() && name[0] == '/' && !looksLikeDosPath(name)) {
        fs::path p(name);
        if (auto found = findCaseInsensitive(p.parent_path(), p.filename().string()))
            return found->string();
        return name;
    }
    if (auto p = paths.resolve(name)) return p->string();
    // resolve gave nothing, so the name cannot be mapped and is reported as Missing.
    throw DbfError(DbfErrc::Missing, name, "Nombre de fichero no v\xA0lido: " + name);
}

std::string baseName(const std::string& path) {
    auto p = path.find_last_of('/');
    // A path with no '/' is returned whole; one ending in '/' gives an empty name.
    return p == std::string::npos ? path : path.substr(p + 1);
}

}  // namespace qdx
