#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>

// LQXPath is the one path type of the program. Every file or folder the
// program touches travels as an LQXPath, and every file-system question or
// change goes through it.
//
// Paths are POSIX paths. The held value is a std::filesystem::path whose
// native text is the UTF-8 form of the wide text it was built from; that
// native text (GetPath().native()) is what the file system sees, so pass it
// to any library that opens files by name. '\' is an ordinary character of
// a file name here and is never turned into '/'; ':' has no special meaning.
//
// No operation throws or shows anything: every failure of the file system,
// and an object whose path could not be allocated ("without a path"), gives
// a false result. One thread uses an object at a time, or it is shared
// read-only; hold shared paths through std::make_shared<LQXPath>.
class LQXPath {
public:
    // An empty path.
    LQXPath();
    // The empty path with `text` appended (see Append); stays empty when
    // Append refuses the text.
    explicit LQXPath(const std::wstring& text);
    LQXPath(const LQXPath& other);
    // The path whose native text is `native` (GetPath().native() of another
    // path), as it is: for a path kept as its text.
    static LQXPath FromNative(const std::string& native);
    LQXPath& operator=(const LQXPath& other) { return Assign(other); }
    ~LQXPath();

    // Replaces the held path by a copy of the other's; returns this object.
    LQXPath& Assign(const LQXPath& other);

    // Read access to the held path; a process-wide empty path when this
    // object has none.
    const std::filesystem::path& GetPath() const;

    // Makes the path empty. False (nothing changes) without a path.
    bool Clear();

    // Appends one or more components ("js/addPhotoAccounts.js" in one call):
    // one '/' goes between them when both the held text and the component are
    // non-empty, the held text does not end with '/' and the component does
    // not begin with one; then the component is appended as it is (a leading
    // '/' does not make it replace the path). So "/x" + "a/b.jpg" gives
    // "/x/a/b.jpg", "/x/" + "y" gives "/x/y", "" + "y" gives "y".
    // False without a path, or when the component holds U+0000 or is not
    // valid Unicode (the path is then unchanged).
    bool Append(const std::wstring& component);

    // Sets out to the path text. False without a path.
    bool GetString(std::wstring& out) const;

    // Sets out to the program's own file URL: "file://" followed by the path
    // text, with a '/' put in front of a text that does not begin with one
    // ("/home/a/b.jpg" gives "file:///home/a/b.jpg"). Nothing is
    // percent-encoded: this form is for the program's own round trip (see
    // FileURLToPath), not for the browser. Without a path out is "file:///".
    // Always true.
    bool GetFileURL(std::wstring& out) const;
    // The same as GetFileURL.
    bool ToFileURL(std::wstring& out) const;

    // Sets out to the percent-encoded file URL that a browser loads, the same
    // text as Python's pathlib.Path(p).as_uri(): "file://" followed by the
    // path with repeated '/' and "." components folded and a trailing '/'
    // dropped, each UTF-8 byte other than A-Z a-z 0-9 '_' '.' '-' '~' '/'
    // written as %XX. So a name with '#', '?', '%' or a blank still loads.
    // False without a path or for a relative path (out unchanged).
    bool GetBrowserURL(std::wstring& out) const;

    // Sets out to the last component (file name with its extension); empty
    // when the text ends with '/'. False without a path.
    bool GetFileName(std::wstring& out) const;

    // Removes the extension of the last component (from its last '.' to the
    // end; "." and ".." have none) and appends `extension`, with a '.' put in
    // front when it is non-empty and lacks one: "a/b.dat" + "jpg" gives
    // "a/b.jpg", "a/b" + ".tmp" gives "a/b.tmp", "a/b.jpg" + "" gives "a/b".
    // False without a path or when the extension cannot be encoded.
    bool ReplaceExtension(const std::wstring& extension);

    // True when the path names an existing file or folder.
    bool Exists() const;
    // True when the path names an existing folder.
    bool IsDirectory() const;
    // True when the file or folder can be opened for reading. The open never
    // blocks (a FIFO without a writer answers at once); the descriptor is
    // closed again at once.
    bool CanOpen() const;

    // Creates the folder and every missing parent. True only when this call
    // created at least one folder: false when the folder existed already,
    // without a path, or on any error.
    bool CreateDirectories() const;

    // The last-write time of the file or folder as a UTC date-time with
    // microsecond resolution. False (out unchanged) when it cannot be opened
    // for reading or its attributes cannot be read.
    bool GetLastWriteTime(boost::posix_time::ptime& out) const;

    // The size in bytes of a regular file. Out is set to 0 first; false for
    // a folder, a missing file or any error.
    bool GetFileSize(std::uint64_t& out) const;

    // When the path exists and is not a folder, deletes it (a symbolic link
    // itself, not its target) and says whether it was deleted; otherwise
    // false.
    bool RemoveFile() const;

    // When the path exists and is a folder, deletes it with everything in it
    // (symbolic links inside are removed, never followed); true on success.
    // False when it does not exist, is not a folder, or on any error. A
    // symbolic link to a folder is removed as a link only.
    bool RemoveDirectory() const;

    // Copies the regular file to `destination`. Never overwrites: false when
    // anything (even a dangling symbolic link) is at the destination. On
    // failure a partly written destination is removed again.
    bool CopyTo(const LQXPath& destination) const;

private:
    std::unique_ptr<std::filesystem::path> m_path;
};

// Turns the program's own file URL (LQXPath::GetFileURL) back into a path:
// the URL must begin with "file:///"; the path is the text after "file://",
// leading '/' kept, nothing decoded. False (out unchanged) otherwise.
bool FileURLToPath(const std::wstring& url, LQXPath& out);

// Turns a percent-encoded file URL (LQXPath::GetBrowserURL, or one a browser
// reports) back into a path: "file://" followed by an absolute path; a query
// ('?') or fragment ('#') is cut off, %XX escapes are decoded and the bytes
// read as UTF-8. False (out unchanged) for another scheme, a host name, a
// broken escape, an escaped zero byte or bytes that are not UTF-8.
bool BrowserURLToPath(const std::wstring& url, LQXPath& out);
