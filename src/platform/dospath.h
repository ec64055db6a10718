// DOS file names and paths as the program writes them ("LISTA14.DBF",
// "\AEAT\100\", "C:\RENTA13\LISTA13.DBF") mapped onto this machine's files.
//
// A drive-absolute path lives under the drive root, by default the parent of
// the working directory, so that the program's folder, last year's folder and
// the tax agency's folders stand side by side as on the original drive; the
// environment variable QUOLIDAX_DRIVE names another root.  A relative name is
// in the working directory.  Every component is looked up whatever its letter
// case; a component that does not exist yet takes the upper-case name the
// program uses.  A path never leaves the drive root: ".." that would climb
// out of it is refused, and so is a name that a symbolic link leads out of
// it (links that stay on the drive are followed as any folder or file).
//
// Names a user types, and every DOS name, go through DosPaths::resolve: a
// leading "/" there is the drive root like "\", never this machine's root.
// Host paths ("/srv/x/T.DBF") are taken as they stand only where the
// program's own configuration supplies them: the drive and printer
// environment variables, a path resolve() has already answered, and table
// files named by the program through hostPath (tablefiles.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qdx {

struct DosPaths {
    std::filesystem::path workDir;    // where relative names live
    std::filesystem::path driveRoot;  // what "\" stands for

    // Working directory = the current directory; drive root = QUOLIDAX_DRIVE
    // when set and not empty, else the parent of the working directory.
    static DosPaths fromEnvironment();
    // The same for a given working directory.
    static DosPaths forWorkDir(const std::filesystem::path& workDir);

    // Where the drive root and the working directory really lead, their links
    // followed (nullopt for a loop of links), found once by forWorkDir for the
    // two paths in `root` and `work`.  resolve() uses them while driveRoot and
    // workDir are still those paths and follows the links again otherwise.
    struct Anchors {
        std::filesystem::path root, work;
        std::optional<std::filesystem::path> realRoot, realWork;
    };
    std::optional<Anchors> anchors{};

    // The file on this machine for a DOS path, or nullopt when the text names
    // no file (empty, holds a NUL byte) or would leave the drive root, by
    // ".." or through a symbolic link.  Links are compared where they really
    // lead, so a drive or working directory reached through a link is fine,
    // and so is the working directory wherever it really is.  The drive
    // letter, if any, is ignored: there is one drive.  Both "\" and "/"
    // separate components.
    std::optional<std::filesystem::path> resolve(std::string_view dosPath) const;
};

// dir/entry for the entry of dir whose name equals `name` ignoring ASCII
// letter case; an exact match wins.  nullopt when there is none.
std::optional<std::filesystem::path> findCaseInsensitive(const std::filesystem::path& dir,
                                                         std::string_view name);

// True when the text is written as a DOS path: a drive letter and colon, or
// a backslash anywhere ("C:\WINDOWS\NOTEPAD", "\AEAT\100\X").
bool looksLikeDosPath(std::string_view text);

// Whole-file helpers for DOS-named files.  None throws; each answers false
// when the name does not resolve or the operation fails.
bool dosFileExists(const DosPaths& paths, std::string_view name);  // a file, not a folder
bool dosErase(const DosPaths& paths, std::string_view name);       // files only
// Renames a file; refuses when the new name already exists, so nothing is
// overwritten by a rename.
bool dosRename(const DosPaths& paths, std::string_view from, std::string_view to);
// Copies a whole file, replacing the target.  The copy is written beside the
// target first, forced to disk and moved over it at the end (the folder
// forced too), so a failed copy leaves the old target as it was and a copy
// that answered true survives a power cut.
bool dosCopy(const DosPaths& paths, std::string_view from, std::string_view to);

}  // namespace qdx
