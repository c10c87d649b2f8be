/*
 * Checks escaping and quoting against exact strings, and then whole entries against independent
 * readers. The fixture writes an entry to a temporary folder, has desktop-file-validate judge it,
 * and reads the program path back with GLib's key-file and shell parsers. A path that comes back
 * unchanged shows that both layers of escaping undo each other. The validator has to be installed,
 * or the last test fails.
 */
#include "shell/win/DesktopEntry.h"

#include "framework/core/testing/TemporaryFolder.h"

#include <glib.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DesktopEntryExec, QuotesOnlyWhatNeedsIt) {
    const struct {
        // The expected strings carry C++ escaping on top of the file's: \\\\$ in this source is
        // \\$ in the file, which string unescaping makes \$ and unquoting makes a plain dollar
        // sign.
        std::string argument;
        std::string written; // as it stands in the file
    } cases[] = {
        {"/usr/bin/glimmerbox", "/usr/bin/glimmerbox"},
        {"/opt/my apps/glimmerbox", "\"/opt/my apps/glimmerbox\""},
        {"/opt/100%/glimmerbox", "/opt/100%%/glimmerbox"},
        {"/opt/a \"b\"/x", "\"/opt/a \\\\\"b\\\\\"/x\""},
        {"/opt/it's/x", "\"/opt/it's/x\""},
        {"/opt/$HOME/`x`", "\"/opt/\\\\$HOME/\\\\`x\\\\`\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/a;b&c|d<e>f~g*h?i#j(k)", "\"/opt/a;b&c|d<e>f~g*h?i#j(k)\""},
        {"/opt/tab\there", "\"/opt/tab\\there\""},
        {"/opt/写真", "/opt/写真"},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteExecArgument(c.argument), c.written) << c.argument;
}

TEST(DesktopEntryValue, EscapesAsStringValues) {
    // Only the first blank is escaped; the one between a and b stays as it is.
    EXPECT_EQ(EscapeDesktopEntryValue(" a b\\c\nd\te\rf"), "\\sa b\\\\c\\nd\\te\\rf");
    EXPECT_EQ(EscapeDesktopEntryValue("Glimmerbox"), "Glimmerbox");
}

TEST(DesktopEntryText, RefusesWhatAnEntryCannotHold) {
    const DesktopEntryFields good{"Glimmerbox", "/usr/bin/glimmerbox", "com.vantile.Glimmerbox",
                                  "com.vantile.Glimmerbox"};
    // The unchanged fields must pass, so that each refusal below comes from the one field that
    // differs.
    ASSERT_TRUE(MakeDesktopEntry(good));
    // The byte 0xFF occurs nowhere in UTF-8, and 0xC3 begins a two-byte character that here has no
    // second byte.
    const struct {
        const char* what;
        DesktopEntryFields fields;
    } cases[] = {
        {"relative program", {good.name, "bin/glimmerbox", good.icon, good.windowClass}},
        {"empty program", {good.name, "", good.icon, good.windowClass}},
        {"program not UTF-8", {good.name, "/opt/\xff/glimmerbox", good.icon, good.windowClass}},
        {"control character", {good.name, "/opt/\x01/glimmerbox", good.icon, good.windowClass}},
        {"empty name", {"", good.program, good.icon, good.windowClass}},
        {"icon not UTF-8", {good.name, good.program, "/x/\xc3", good.windowClass}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(MakeDesktopEntry(c.fields)) << c.what;
}

// What a desktop makes of the entry: the validator's verdict, and the
// program path that GLib's reading of Exec gives back.
class DesktopEntryFile : public ::testing::Test {
protected:
    std::string Write(const std::string& text) {
        // The validator expects the .desktop ending.
        const std::string path = m_folder.String() + "/com.vantile.Glimmerbox.desktop";
        // Not ASSERT_TRUE, which needs a function that returns void.
        EXPECT_TRUE(
            g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr));
        return path;
    }

    static std::string Validate(const std::string& path) {
        const gchar* argv[] = {"desktop-file-validate", path.c_str(), nullptr};
        gchar* out = nullptr;
        gchar* err = nullptr;
        gint status = -1;
        GError* error = nullptr;
        // False means the tool did not start at all, for example because it is not on the PATH.
        // The reason is returned, so the comparison with an empty string fails and shows it.
        if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                          &out, &err, &status, &error)) {
            std::string message = error->message;
            g_error_free(error);
            return "cannot run desktop-file-validate: " + message;
        }
        std::string said = std::string(out ? out : "") + (err ? err : "");
        g_free(out);
        g_free(err);
        // Empty only if the tool ended with status 0 and printed nothing, so a mere warning fails
        // the test too.
        return g_spawn_check_wait_status(status, nullptr) ? said : "failed: " + said;
    }

    static std::string ExecProgram(const std::string& path) {
        GKeyFile* file = g_key_file_new();
        // Stays if any step below fails, and equals no absolute path, so the comparison shows the
        // failure.
        std::string program = "(not read)";
        if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
            // Undoes the outer layer, the string escapes, which has to happen before the quotes
            // are read.
            gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
            // Splitting 100%%/x gives 100 and /x, and joining them with one percent sign gives
            // 100%/x.
            gchar** parts = g_strsplit(exec ? exec : "", "%%", -1); // the one field code it may hold
            gchar* expanded = g_strjoinv("%", parts);
            gint argc = 0;
            gchar** argv = nullptr;
            // Undoes the inner layer, quotes and backslashes, without expanding variables, so
            // $HOME stays as written. One argument means that no blank has split the path. On
            // failure argv stays null, which g_strfreev accepts.
            if (g_shell_parse_argv(expanded, &argc, &argv, nullptr) && argc == 1)
                program = argv[0];
            g_strfreev(argv);
            g_free(expanded);
            g_strfreev(parts);
            g_free(exec);
        }
        g_key_file_free(file);
        return program;
    }

    qxtesting::TemporaryFolder m_folder{"desktop-entry"};
};

TEST_F(DesktopEntryFile, ValidAndStartsTheSameProgramWhateverItsPath) {
    // The last path has a real line feed and tab. The file holds them as \n and \t, the key-file
    // reader turns them back, and the quotes keep them within one argument.
    const char* programs[] = {
        "/usr/bin/glimmerbox",
        "/home/me/my apps/glimmer box",
        "/opt/100% \"real\"/it's $HOME `x` back\\slash/glimmerbox",
        "/opt/写真/a;b&c|d<e>f~g*h?i#j(k)",
        "/opt/line\nfeed/tab\tglimmerbox",
    };
    for (const char* program : programs) {
        const auto text =
            MakeDesktopEntry({"Glimmerbox", program, "/opt/my icons/x.svg", "com.vantile.Glimmerbox"});
        ASSERT_TRUE(text) << program;
        const std::string path = Write(*text);
        EXPECT_EQ(Validate(path), "") << program << "\n" << *text;
        EXPECT_EQ(ExecProgram(path), program) << *text;
    }
}

} // namespace
