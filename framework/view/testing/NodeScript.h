#pragma once

// Runs page scripts outside a browser with Node.js (Debian's nodejs), to
// check that snippets parse as the one line the program runs, and to run a
// filled snippet against a small stand-in of the page.

#include "framework/core/QXUtf.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <glib.h>

#include <fstream>
#include <string>
#include <vector>

namespace viewtest {

// The node program, or "" when it is not installed.
inline std::string FindNode() {
    for (const char* name : {"node", "nodejs"}) {
        if (gchar* found = g_find_program_in_path(name)) {
            std::string path(found);
            g_free(found);
            return path;
        }
    }
    return {};
}

struct NodeRun {
    bool started = false;
    int exitStatus = -1;
    std::string output; // standard output and standard error
};

// Runs node with `arguments`; waits for it to end.
inline NodeRun RunNode(const std::vector<std::string>& arguments) {
    NodeRun run;
    const std::string node = FindNode();
    if (node.empty())
        return run;
    std::vector<gchar*> argv{const_cast<gchar*>(node.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<gchar*>(argument.c_str()));
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    run.started = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
                               &status, &error);
    if (run.started) {
        run.exitStatus = g_spawn_check_wait_status(status, nullptr) ? 0 : 1;
        run.output = std::string(out ? out : "") + (err ? err : "");
    } else if (error) {
        run.output = error->message;
    }
    g_free(out);
    g_free(err);
    if (error)
        g_error_free(error);
    return run;
}

// Writes `script` as UTF-8 into a file of `folder` and runs node on it with
// `options` in front ("--check"); the file name is `name`.
inline NodeRun RunNodeOnText(const qxtesting::TemporaryFolder& folder, const std::string& name,
                             const std::wstring& script, const std::vector<std::string>& options = {}) {
    const std::string path = folder.String() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << ToUTF8(script);
    std::vector<std::string> arguments = options;
    arguments.push_back(path);
    return RunNode(arguments);
}

// Checks a snippet's single line as the program runs it: it must parse, and
// it must not end inside a comment (a "//" comment, or an HTML-like one,
// runs to the end of the line and silently swallows the rest of the
// snippet). Appending an unmatched ')' is a syntax error in code but not in
// a comment. Empty when the line is sound; otherwise what is wrong.
inline std::string CheckSingleLineScript(const qxtesting::TemporaryFolder& folder,
                                         const std::wstring& line) {
    NodeRun parsed = RunNodeOnText(folder, "snippet.js", line, {"--check"});
    if (!parsed.started)
        return "node did not start: " + parsed.output;
    if (parsed.exitStatus != 0)
        return "does not parse as one line:\n" + parsed.output;
    NodeRun probe = RunNodeOnText(folder, "probe.js", line + L" )", {"--check"});
    if (probe.exitStatus == 0)
        return "ends inside a comment: a comment swallows the rest of the line";
    return {};
}

} // namespace viewtest
