#pragma once

#include "framework/core/LQXPath.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

// A temporary file of its own under <folder>/Stream, named by a fresh UUID:
// written once, then read. The file is deleted when the object goes away,
// and any stream it handed out is closed then.
class LQXTemporaryFileStream {
public:
    // `folder` is the user's temporary folder.
    explicit LQXTemporaryFileStream(LQXPath folder);
    ~LQXTemporaryFileStream();
    LQXTemporaryFileStream(const LQXTemporaryFileStream&) = delete;
    LQXTemporaryFileStream& operator=(const LQXTemporaryFileStream&) = delete;

    // Picks a new path <folder>/Stream/<uuid>, creating the folders when
    // missing. False when there is no folder or it cannot be made.
    bool MakePath();
    // Picks a path and opens the file for writing. False when a stream is
    // open already, a file exists already, or the file cannot be opened.
    bool OpenForWrite(std::shared_ptr<std::ofstream>& stream);
    // Flushes and closes the output stream. False when some written byte did
    // not reach the file; true when everything did or nothing was open.
    bool CloseWrite();
    bool IsWriting() const { return m_output != nullptr; }
    // Opens the file for reading, once per object.
    bool OpenForRead(std::shared_ptr<std::ifstream>& stream);
    // The whole file; false while writing or when the file is missing or
    // cannot be read completely.
    bool ReadAll(std::vector<std::uint8_t>& bytes) const;

    const LQXPath& GetPath() const { return m_path; }
    bool Exists() const { return m_path.Exists(); }

private:
    LQXPath m_folder;
    LQXPath m_path;
    std::shared_ptr<std::ofstream> m_output;
    std::shared_ptr<std::ifstream> m_input;
    std::unique_ptr<char[]> m_buffer;
};
