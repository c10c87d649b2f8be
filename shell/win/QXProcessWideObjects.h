#pragma once

#include <span>
#include <string>
#include <vector>

// The objects that exist once per process and are built before the
// program's main code, so that no later code has to build them: the names
// and formats of the album's date headings, the photo cache's two locks,
// the application object and the popup menus' state, the easing equations
// and their sine table, the service manager and the HTTP library's global
// state.
struct QXProcessWideObject {
    const char* name;
    void (*build)();
    // False for an object kept to the very end of the process: threads that
    // outlive the main code may still use it.
    bool releasedAtExit = true;
};

// Every process-wide object, in the order in which it is built.
std::span<const QXProcessWideObject> ProcessWideObjects();

// Builds each object in table order, once per process (later calls do
// nothing). The program calls it while its static objects are built, before
// anything else of its own. Each object built appends "built <name>" to the
// lifecycle trace; at exit, after the main code has ended, the objects go in
// the reverse order, each that is released first appending "released
// <name>". Main thread, while no other thread runs.
void BuildProcessWideObjects();

// The names of the objects built so far, in the order they were built.
std::vector<std::string> BuiltProcessWideObjects();
