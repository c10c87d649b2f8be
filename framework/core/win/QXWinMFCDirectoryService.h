#pragma once

#include "framework/core/QXDirectoryService.h"

#include <string>

// The directory service of the desktop platform, which knows the two roots:
//
// Resource folder: the folder named by the environment variable
// GLIMMERBOX_RESOURCES when it is set and not empty (tests and runs from a
// build tree point it at the source tree's resources/); else "resources"
// beside the running program when that is a folder; else the installed copy,
// ../share/glimmerbox/resources from the program's folder, when that is a
// folder; else
// "resources" beside the program all the same.
//
// User folder: $XDG_DATA_HOME (when it is an absolute path; else
// ~/.local/share) followed by the application service's vendor name and
// application name, so ~/.local/share/Vantile/Glimmerbox. It is not created
// here; GetDirectory with create makes it, owner-only (0700), because the
// account files with their tokens live below it.
class QXWinMFCDirectoryService : public QXDirectoryService {
public:
    QXResult GetResourceDirectory(LQXPath& path) override;
    QXResult GetUserDirectory(LQXPath& path) override;
};

// The environment variable that overrides the resource folder.
inline constexpr const char* kQXResourcesVariable = "GLIMMERBOX_RESOURCES";

// The folder of the running program (/proc/self/exe without its last
// component). Ok; NotAvailable when the program's file cannot be found.
QXResult GetExecutableDirectory(LQXPath& path);

// Where an installed program's resources are, from the program's own folder
// <prefix>/bin: <prefix>/share/glimmerbox/resources, so an installed tree
// works from whatever prefix it was put under. Ok; NotAvailable when
// `executableDirectory` is empty.
QXResult GetInstalledResourceDirectory(const LQXPath& executableDirectory, LQXPath& path);

// The rule of the resource folder over its inputs (see above): a non-empty
// `overrideFolder` wins; else `executableDirectory` + "resources" when it is
// a folder; else `installedFolder` when it is a folder; else the first
// again. Ok.
QXResult ChooseResourceDirectory(const std::wstring& overrideFolder, const LQXPath& executableDirectory,
                                 const LQXPath& installedFolder, LQXPath& path);

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share (the home folder of the password database when HOME is
// unset or not absolute). NotAvailable when there is no home folder either.
QXResult GetUserDataHome(LQXPath& path);
