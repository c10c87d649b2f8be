/*
 * Exercises LQXPath, its two URL readers and the helpers ReadTextFile and OpenStdioFile. The
 * LQXPathTest cases work on path text alone and are mostly tables run through one loop. The
 * LQXPathFileTest cases touch the disk: the fixture makes a new folder before each test, Under
 * builds paths below it, Write and Read move raw bytes past the code under test, and the folder
 * goes away at the end. Output variables often start with a marker value, so that both a missing
 * write and an unwanted one show up.
 */
#include "framework/core/LQXPath.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "framework/core/QXFileHelpers.h"
#include "framework/core/QXUtf.h"

namespace {

// A GetString that fails is recorded without ending the test, and the text compared afterwards is
// then empty.
std::wstring Text(const LQXPath& path) {
    std::wstring out;
    EXPECT_TRUE(path.GetString(out));
    return out;
}

// A fresh folder from mkdtemp for each test, removed afterwards.
class LQXPathFileTest : public ::testing::Test {
protected:
    // mkdtemp writes the chosen name over the X characters in place, so it needs the string's own
    // writable buffer, and pattern holds the real folder name afterwards. A TMPDIR that is set but
    // empty counts as not set.
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lqxpath-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = ToWide(pattern);
    }
    // The error_code form reports a failure without throwing, so a folder that cannot be removed
    // does not fail the test.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(ToUTF8(m_root), ec);
    }

    // Builds a new object on each call, so appending never changes m_root and two calls with the
    // same text give independent paths to the same place.
    LQXPath Under(const std::wstring& relative) const {
        LQXPath path(m_root);
        EXPECT_TRUE(path.Append(relative));
        return path;
    }
    // Replaces what the file held before. The fatal assertion leaves only this helper, so the
    // calling test still runs on after a failed write.
    static void Write(const LQXPath& path, const std::string& bytes) {
        std::ofstream out(path.GetPath(), std::ios::binary);
        out << bytes;
        ASSERT_TRUE(out.good());
    }
    // A file that cannot be opened reads as an empty string, so compare with non-empty content to
    // prove that the file is there.
    static std::string Read(const LQXPath& path) {
        std::ifstream in(path.GetPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::wstring m_root;
};

TEST(LQXPathTest, AppendJoinsWithOneSlash) {
    struct Case {
        const wchar_t* base;
        const wchar_t* component;
        const wchar_t* expected;
    } cases[] = {
        {L"", L"y", L"y"},
        {L"/data", L"sub/file.jpg", L"/data/sub/file.jpg"},
        {L"/x/", L"y", L"/x/y"},
        {L"/x", L"/y", L"/x/y"}, // a leading '/' never replaces the path
        {L"/x", L"", L"/x"},
        {L"x:", L"y", L"x:/y"},           // no drive letters here
        {L"a\\b", L"c\\d", L"a\\b/c\\d"}, // '\' is part of a name
        {L"/", L"etc", L"/etc"},
    };
    // The base is itself appended to an empty path, so each row also checks that an empty path
    // takes its first component without an added slash.
    for (const Case& c : cases) {
        LQXPath path;
        ASSERT_TRUE(path.Append(c.base));
        ASSERT_TRUE(path.Append(c.component));
        EXPECT_EQ(Text(path), c.expected) << c.base << " + " << c.component;
    }
}

TEST(LQXPathTest, AppendRefusesZeroAndBrokenTextAndKeepsThePath) {
    LQXPath path(L"/x");
    // The explicit length of 3 is needed: built from the bare literal, the text would end before
    // the U+0000 and be a valid "a".
    EXPECT_FALSE(path.Append(std::wstring(L"a\0b", 3)));
    // 0xD800 is the first half of a surrogate pair, and the "a" after it cannot complete the pair.
    EXPECT_FALSE(path.Append(std::wstring(1, static_cast<wchar_t>(0xD800)) + L"a"));
    // One past U+10FFFF, the last code point of Unicode.
    EXPECT_FALSE(path.Append(std::wstring(1, static_cast<wchar_t>(0x110000))));
    EXPECT_EQ(Text(path), L"/x");
}

// Covers both ways to copy, the constructor for b and Assign for c. The appends come after the
// copying, so a path shared between the objects would show up in a.
TEST(LQXPathTest, CopiesAreIndependent) {
    LQXPath a(L"/a");
    LQXPath b(a);
    LQXPath c;
    c.Assign(a);
    b.Append(L"b");
    c.Append(L"c");
    EXPECT_EQ(Text(a), L"/a");
    EXPECT_EQ(Text(b), L"/a/b");
    EXPECT_EQ(Text(c), L"/a/c");
    // A cleared object still has a path, an empty one, so GetString goes on succeeding.
    EXPECT_TRUE(c.Clear());
    EXPECT_EQ(Text(c), L"");
    EXPECT_TRUE(c.GetPath().empty());
}

// A path kept as its native text comes back as it was, whatever its
// components hold.
TEST(LQXPathTest, APathFromItsNativeTextIsThePathItCameFrom) {
    // Mixes an absolute path, non-ASCII names with a blank and a backslash, a relative path and
    // the empty path. Both the held value and its wide text must agree.
    for (const wchar_t* text :
         {L"/photos/2016/trip/a.JPG", L"/caf\u00e9/\u5199\u771f \\ x.jpg", L"relative/b.png", L""}) {
        const LQXPath built(text);
        const LQXPath kept = LQXPath::FromNative(built.GetPath().native());
        EXPECT_EQ(kept.GetPath(), built.GetPath());
        EXPECT_EQ(Text(kept), Text(built));
    }
}

TEST(LQXPathTest, FileUrlIsRawAndRoundTrips) {
    struct Case {
        const wchar_t* path;
        const wchar_t* url;
    } cases[] = {
        {L"/home/a/b.jpg", L"file:///home/a/b.jpg"},
        {L"/data/a b.jpg", L"file:///data/a b.jpg"},
        {L"/t/50%25 #1?.jpg", L"file:///t/50%25 #1?.jpg"},
        {L"/\u5199\u771F/x\\y", L"file:///\u5199\u771F/x\\y"},
    };
    // The "50%25 #1?" row is the telling one: a reader that decoded escapes would give "50%", and
    // one that cut at '#' or '?' would lose the end of the name.
    for (const Case& c : cases) {
        LQXPath path(c.path);
        std::wstring url, same;
        EXPECT_TRUE(path.GetFileURL(url));
        EXPECT_TRUE(path.ToFileURL(same));
        EXPECT_EQ(url, c.url);
        EXPECT_EQ(same, c.url);
        LQXPath back;
        ASSERT_TRUE(FileURLToPath(url, back));
        EXPECT_EQ(Text(back), c.path);
    }
    std::wstring url;
    // The empty text does not begin with '/', so one is put in front of it, which makes three
    // slashes in all.
    EXPECT_TRUE(LQXPath().GetFileURL(url));
    EXPECT_EQ(url, L"file:///");

    LQXPath untouched(L"/keep");
    EXPECT_FALSE(FileURLToPath(L"file://host/x", untouched));
    EXPECT_FALSE(FileURLToPath(L"http:///x", untouched));
    EXPECT_EQ(Text(untouched), L"/keep");
}

// Expected URLs from python3 3.11: pathlib.Path(p).as_uri() for each path.
TEST(LQXPathTest, BrowserUrlMatchesPathlibAsUri) {
    struct Case {
        const wchar_t* path;
        const wchar_t* uri;
        const wchar_t* back; // the path read back from the URI
    } cases[] = {
        {L"/home/u/My Photos/#1 50% off?/back\\slash/\u00DCn\u00EFc\u00F8d\u00E9 \u5199\u771F.jpg",
         L"file:///home/u/My%20Photos/%231%2050%25%20off%3F/back%5Cslash/"
         L"%C3%9Cn%C3%AFc%C3%B8d%C3%A9%20%E5%86%99%E7%9C%9F.jpg",
         L"/home/u/My Photos/#1 50% off?/back\\slash/\u00DCn\u00EFc\u00F8d\u00E9 \u5199\u771F.jpg"},
        {L"/a//b/./c/", L"file:///a/b/c", L"/a/b/c"},
        {L"//net/share/x y", L"file:////net/share/x%20y", L"//net/share/x y"},
        {L"///tmp/x", L"file:///tmp/x", L"/tmp/x"},
        {L"/", L"file:///", L"/"},
        {L"/~user/a_b-c.d", L"file:///~user/a_b-c.d", L"/~user/a_b-c.d"},
        {L"/emoji/\U0001F600.png", L"file:///emoji/%F0%9F%98%80.png", L"/emoji/\U0001F600.png"},
        {L"/a/../b", L"file:///a/../b", L"/a/../b"},
        {L"/q/a+b=c&d;e,f'g(h)!@$", L"file:///q/a%2Bb%3Dc%26d%3Be%2Cf%27g%28h%29%21%40%24",
         L"/q/a+b=c&d;e,f'g(h)!@$"},
    };
    // The path read back can differ from the first one, because folding happens before encoding:
    // "/a//b/./c/" comes back as "/a/b/c". Exactly two leading slashes are kept while three become
    // one, and ".." stays, since dropping it could name another file when a symbolic link is
    // involved.
    for (const Case& c : cases) {
        std::wstring uri;
        ASSERT_TRUE(LQXPath(c.path).GetBrowserURL(uri)) << c.path;
        EXPECT_EQ(uri, c.uri);
        LQXPath back;
        ASSERT_TRUE(BrowserURLToPath(uri, back)) << uri;
        EXPECT_EQ(Text(back), c.back);
    }
    std::wstring uri = L"unchanged";
    EXPECT_FALSE(LQXPath(L"relative/x").GetBrowserURL(uri));
    EXPECT_FALSE(LQXPath().GetBrowserURL(uri));
    EXPECT_EQ(uri, L"unchanged");
}

TEST(LQXPathTest, BrowserUrlReaderRejectsWhatIsNoLocalPath) {
    // After the wrong scheme, the host name and the missing path come escapes that are cut short,
    // not hexadecimal or a zero byte. The last three decode to bytes that are not UTF-8: FF occurs
    // in no sequence, C0 80 is an overlong zero, and ED A0 80 is the surrogate U+D800.
    const wchar_t* bad[] = {
        L"http:///a",     L"file://host/a", L"file://",        L"file:///a%2",       L"file:///a%zz",
        L"file:///a%00b", L"file:///%FF",   L"file:///%C0%80", L"file:///%ED%A0%80",
    };
    for (const wchar_t* url : bad) {
        LQXPath path(L"/keep");
        EXPECT_FALSE(BrowserURLToPath(url, path)) << url;
        EXPECT_EQ(Text(path), L"/keep");
    }
    LQXPath path;
    // The text is cut at '?', which drops the fragment as well, and %20 becomes a blank.
    ASSERT_TRUE(BrowserURLToPath(L"file:///a/b%20c.html?x=1#top", path));
    EXPECT_EQ(Text(path), L"/a/b c.html");
    ASSERT_TRUE(BrowserURLToPath(L"file:///\u5199/%E7%9C%9F", path)); // browsers may send IRIs
    EXPECT_EQ(Text(path), L"/\u5199/\u771F");
}

TEST(LQXPathTest, FileNameAndExtension) {
    struct Case {
        const wchar_t* path;
        const wchar_t* extension;
        const wchar_t* replaced;
        const wchar_t* name; // file name after the replacement
    } cases[] = {
        {L"a/b.dat", L"jpg", L"a/b.jpg", L"b.jpg"},
        {L"a/b", L".tmp", L"a/b.tmp", L"b.tmp"},
        {L"a/b.jpg", L"", L"a/b", L"b"},
        {L"a.d/b", L"png", L"a.d/b.png", L"b.png"},
        {L"a/b.tar.gz", L"zip", L"a/b.tar.zip", L"b.tar.zip"},
        {L"a/..", L"x", L"a/...x", L"...x"},
        {L".", L"x", L"..x", L"..x"},
        {L"x.", L"gif", L"x.gif", L"x.gif"},
    };
    // Only the last component counts, so the dot in "a.d/b" is no extension. ".." has none either
    // and gets ".x" added, giving "...x", while "x." loses its lone dot before ".gif" is added. Of
    // "b.tar.gz" only ".gz" is replaced.
    for (const Case& c : cases) {
        LQXPath path(c.path);
        ASSERT_TRUE(path.ReplaceExtension(c.extension));
        EXPECT_EQ(Text(path), c.replaced) << c.path << " with " << c.extension;
        std::wstring name;
        ASSERT_TRUE(path.GetFileName(name));
        EXPECT_EQ(name, c.name);
    }
    // Starts as "x" so that the empty name must really have been written.
    std::wstring name = L"x";
    ASSERT_TRUE(LQXPath(L"/a/b/").GetFileName(name));
    EXPECT_EQ(name, L"");
}

TEST_F(LQXPathFileTest, CreateDirectoriesCreatesOnlyOnce) {
    LQXPath nested = Under(L"one/two/three");
    EXPECT_FALSE(nested.Exists());
    EXPECT_TRUE(nested.CreateDirectories());
    EXPECT_TRUE(nested.Exists());
    EXPECT_TRUE(nested.IsDirectory());
    EXPECT_FALSE(nested.CreateDirectories()); // already there

    // The trailing slash leaves an empty last component, and the call must still report that it
    // created the folders.
    LQXPath trailing = Under(L"four/five/");
    EXPECT_TRUE(trailing.CreateDirectories());
    EXPECT_TRUE(Under(L"four/five").IsDirectory());

    LQXPath file = Under(L"file");
    Write(file, "x");
    // A regular file stands in the way, first as the folder itself and then as its parent.
    EXPECT_FALSE(file.CreateDirectories());
    EXPECT_FALSE(Under(L"file/below").CreateDirectories());
    EXPECT_FALSE(LQXPath().CreateDirectories());
}

TEST_F(LQXPathFileTest, QueriesOnFilesFoldersAndMissingPaths) {
    // The name holds a blank, a non-ASCII letter and characters with a meaning in URLs, which
    // matter for the byte comparison and the URL round trip below.
    LQXPath file = Under(L"a \u00E9#%\\.txt");
    Write(file, "12345");
    LQXPath folder(m_root);
    LQXPath missing = Under(L"missing");

    EXPECT_TRUE(file.Exists());
    EXPECT_FALSE(file.IsDirectory());
    EXPECT_TRUE(file.CanOpen());
    EXPECT_TRUE(folder.CanOpen());
    EXPECT_FALSE(missing.CanOpen());
    EXPECT_FALSE(missing.Exists());

    // The value 99 is set again before each call, so the 0 expected after a failure must come from
    // that call.
    std::uint64_t size = 99;
    EXPECT_TRUE(file.GetFileSize(size));
    EXPECT_EQ(size, 5u);
    size = 99;
    EXPECT_FALSE(folder.GetFileSize(size));
    EXPECT_EQ(size, 0u);
    size = 99;
    EXPECT_FALSE(missing.GetFileSize(size));
    EXPECT_EQ(size, 0u);

    // The name on disk is the UTF-8 form of the wide text.
    std::string expected = ToUTF8(m_root) + "/a \xC3\xA9#%\\.txt";
    // U+00E9 becomes the two bytes C3 A9, and the backslash stays one plain byte of the name.
    EXPECT_EQ(file.GetPath().native(), expected);
    EXPECT_EQ(::access(expected.c_str(), F_OK), 0);

    // The browser URL of the real file leads back to it.
    std::wstring uri;
    ASSERT_TRUE(file.GetBrowserURL(uri));
    LQXPath back;
    ASSERT_TRUE(BrowserURLToPath(uri, back));
    EXPECT_EQ(Text(back), Text(file));
    EXPECT_TRUE(back.CanOpen());
}

TEST_F(LQXPathFileTest, LastWriteTimeIsUtcWithMicroseconds) {
    LQXPath file = Under(L"stamped");
    Write(file, "x");
    // 2016-01-02 03:04:05.123456 UTC
    struct timespec times[2] = {{1451703845, 123456789}, {1451703845, 123456789}};
    // The second entry of times is the modification time. Its 123456789 nanoseconds must be cut to
    // 123456 microseconds, as rounding would give 123457.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.GetPath().c_str(), times, 0), 0);
    boost::posix_time::ptime when;
    ASSERT_TRUE(file.GetLastWriteTime(when));
    EXPECT_EQ(when, boost::posix_time::time_from_string("2016-01-02 03:04:05.123456"));

    boost::posix_time::ptime unchanged = boost::posix_time::time_from_string("2000-01-01 00:00:00");
    boost::posix_time::ptime out = unchanged;
    EXPECT_FALSE(Under(L"missing").GetLastWriteTime(out));
    EXPECT_EQ(out, unchanged);
}

TEST_F(LQXPathFileTest, RemoveFileAndRemoveDirectoryKeepToTheirKind) {
    LQXPath folder = Under(L"tree/sub");
    ASSERT_TRUE(folder.CreateDirectories());
    LQXPath file = Under(L"tree/sub/f.txt");
    Write(file, "x");

    // Each removal is first tried on the wrong kind, and both the result and the survival of the
    // target are checked.
    EXPECT_FALSE(Under(L"tree").RemoveFile());
    EXPECT_TRUE(Under(L"tree").IsDirectory());
    EXPECT_FALSE(file.RemoveDirectory());
    EXPECT_TRUE(file.Exists());

    EXPECT_TRUE(file.RemoveFile());
    EXPECT_FALSE(file.Exists());
    EXPECT_FALSE(file.RemoveFile());

    // Puts a file back so that the tree is not empty and the removal has to work through its
    // content.
    Write(file, "again");
    EXPECT_TRUE(Under(L"tree").RemoveDirectory());
    EXPECT_FALSE(Under(L"tree").Exists());
    EXPECT_FALSE(Under(L"tree").RemoveDirectory());
}

TEST_F(LQXPathFileTest, RemoveDirectoryDoesNotFollowLinks) {
    LQXPath outside = Under(L"outside");
    ASSERT_TRUE(outside.CreateDirectories());
    LQXPath kept = Under(L"outside/kept.txt");
    Write(kept, "keep");
    ASSERT_TRUE(Under(L"tree").CreateDirectories());
    LQXPath link = Under(L"tree/link");
    // The link inside the tree leads to a folder beside it, so a removal that followed links would
    // delete kept.txt too.
    ASSERT_EQ(::symlink(outside.GetPath().c_str(), link.GetPath().c_str()), 0);

    EXPECT_TRUE(Under(L"tree").RemoveDirectory());
    EXPECT_TRUE(kept.Exists());
}

TEST_F(LQXPathFileTest, CopyToNeverOverwrites) {
    LQXPath source = Under(L"source.jpg");
    // Since 7 is odd, i * 7 takes every byte value once in each run of 256 bytes, zero included. A
    // copy that stopped at a zero byte or changed line ends would therefore differ.
    std::string content(300000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    Write(source, content);

    LQXPath copy = Under(L"copy.jpg");
    EXPECT_TRUE(source.CopyTo(copy));
    EXPECT_EQ(Read(copy), content);

    LQXPath existing = Under(L"existing.jpg");
    Write(existing, "old");
    EXPECT_FALSE(source.CopyTo(existing));
    EXPECT_EQ(Read(existing), "old");

    // A dangling link at the destination is not followed.
    LQXPath link = Under(L"link.jpg");
    LQXPath target = Under(L"target.jpg");
    // The target is never created, so the link dangles. An open that followed it would create
    // target.jpg, which the check below would find.
    ASSERT_EQ(::symlink(target.GetPath().c_str(), link.GetPath().c_str()), 0);
    EXPECT_FALSE(source.CopyTo(link));
    EXPECT_FALSE(target.Exists());

    // The remaining refusals are a missing source, a folder as the source, which must leave
    // nothing at the destination, and a destination whose parent folder does not exist.
    EXPECT_FALSE(Under(L"missing").CopyTo(Under(L"from-missing")));
    EXPECT_FALSE(LQXPath(m_root).CopyTo(Under(L"from-folder")));
    EXPECT_FALSE(Under(L"from-folder").Exists());
    EXPECT_FALSE(source.CopyTo(Under(L"no/such/folder/x.jpg")));
}

// A FIFO without a writer must not stall any operation; each runs on a
// separate thread so that a fault shows as a failure rather than a hang.
TEST_F(LQXPathFileTest, FifoNeverBlocks) {
    LQXPath fifo = Under(L"pipe");
    ASSERT_EQ(::mkfifo(fifo.GetPath().c_str(), 0600), 0);
    // Runs the operation on its own thread and returns its result. After 20 seconds without an
    // answer it opens the FIFO for writing, which lets a blocked open for reading go on, and
    // closing it gives that reader the end of the file. This must come before get(), which would
    // otherwise wait for ever, as would the destructor of a future made by std::async.
    auto finishes = [&](auto operation) {
        auto future = std::async(std::launch::async, operation);
        if (future.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
            return future.get();
        // Release the blocked reader so the test can end.
        int fd = ::open(fifo.GetPath().c_str(), O_WRONLY);
        if (fd >= 0)
            ::close(fd);
        ADD_FAILURE() << "blocked on a FIFO";
        return future.get();
    };
    EXPECT_TRUE(finishes([&] { return fifo.CanOpen(); }));
    EXPECT_TRUE(finishes([&] {
        boost::posix_time::ptime when;
        return fifo.GetLastWriteTime(when);
    }));
    // A FIFO can be opened and has a time, but it has no content to copy or read as a regular file
    // does, so both calls must fail and not wait for a writer.
    EXPECT_FALSE(finishes([&] { return fifo.CopyTo(Under(L"pipe-copy")); }));
    EXPECT_FALSE(finishes([&] {
        std::wstring text;
        return ReadTextFile(fifo, text);
    }));
    EXPECT_TRUE(fifo.RemoveFile());
}

TEST_F(LQXPathFileTest, ReadTextFileDecodesUtf8AndSkipsTheMark) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        std::wstring text;
    } cases[] = {
        {"empty", "", true, L""},
        {"mark-only", "\xEF\xBB\xBF", true, L""},
        {"marked", "\xEF\xBB\xBFh\xC3\xA9", true, L"h\u00E9"},
        {"plain", "a\nb\r\n\xF0\x9F\x98\x80", true, L"a\nb\r\n\U0001F600"},
        {"broken", "ab\xC0\x80", false, L"ab"},
        {"truncated", "ab\xE2\x82", false, L"ab"},
    };
    // The text starts as "old", so even an empty file must replace it. On bad bytes the call fails
    // but leaves what was decoded before them: C0 cannot begin a character, and E2 82 lacks its
    // third byte, so both rows give "ab".
    for (const Case& c : cases) {
        LQXPath file = Under(ToWide(c.name));
        Write(file, c.bytes);
        std::wstring text = L"old";
        EXPECT_EQ(ReadTextFile(file, text), c.ok) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
    std::wstring text;
    EXPECT_FALSE(ReadTextFile(Under(L"missing"), text));
    EXPECT_FALSE(ReadTextFile(LQXPath(m_root), text));
}

TEST_F(LQXPathFileTest, OpenStdioFileWritesAndReads) {
    LQXPath file = Under(L"stdio \u5199.bin");
    {
        // The inner block ends before the file is read back, because the three bytes may stay in
        // the stdio buffer until the file is closed.
        QXStdioFile out;
        ASSERT_TRUE(OpenStdioFile(file, out, L"wb"));
        ASSERT_EQ(std::fwrite("abc", 1, 3, out.get()), 3u);
    }
    // A non-null marker that is never dereferenced; the call must replace it, with an open file
    // here and with null after the failure below.
    std::FILE* in = reinterpret_cast<std::FILE*>(1);
    ASSERT_TRUE(OpenStdioFile(file, in, L"rb"));
    // Four zero bytes: the read asks for 4 and gets 3, so the last one stays as the terminator for
    // the string comparison.
    char buffer[4] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 3u);
    EXPECT_STREQ(buffer, "abc");
    // The descriptor must be closed on exec, so that a program started meanwhile does not inherit
    // it.
    EXPECT_EQ(::fcntl(fileno(in), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    std::fclose(in);

    in = reinterpret_cast<std::FILE*>(1);
    EXPECT_FALSE(OpenStdioFile(Under(L"missing"), in, L"rb"));
    EXPECT_EQ(in, nullptr);
    // A mode with a character outside ASCII is refused although the file exists.
    EXPECT_FALSE(OpenStdioFile(file, in, L"r\u00E9"));
    EXPECT_EQ(in, nullptr);
}

} // namespace
