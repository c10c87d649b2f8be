/*
 * Takes one uniquely named file through a write phase and then a read phase, with the open streams
 * and the file's existence as the state that decides what is allowed. Opening for write picks the
 * path; closing the write must come before opening for read or reading the whole file, because
 * both refuse while an output stream is held. The destructor ends either phase and removes the
 * file.
 */
#include "framework/core/win/LQXTemporaryFileStream.h"

#include "framework/core/QXIdentifiers.h"

namespace {
constexpr std::size_t kWriteBufferSize = 256 * 1024;
} // namespace

LQXTemporaryFileStream::LQXTemporaryFileStream(LQXPath folder) : m_folder(std::move(folder)) {}

LQXTemporaryFileStream::~LQXTemporaryFileStream() {
    // Callers may still share these streams, so dropping the pointer alone would not close them.
    // Closing here also ends the output's use of m_buffer before that is freed, and Windows
    // normally refuses to delete an open file.
    if (m_output)
        m_output->close();
    m_output.reset();
    if (m_input)
        m_input->close();
    m_input.reset();
    m_path.RemoveFile();
}

bool LQXTemporaryFileStream::MakePath() {
    if (m_folder.GetPath().empty())
        return false;
    LQXPath folder = m_folder;
    std::wstring name;
    if (!folder.Append(L"Stream") || !CreateUUIDString(name))
        return false;
    if (!folder.IsDirectory())
        folder.CreateDirectories();
    // The outcome of creating the folders is judged here, by whether the directory now exists.
    // m_path changes only after every step has succeeded.
    if (!folder.IsDirectory() || !folder.Append(name))
        return false;
    m_path = folder;
    return true;
}

bool LQXTemporaryFileStream::OpenForWrite(std::shared_ptr<std::ofstream>& stream) {
    if (m_output || m_input || Exists())
        return false;
    if (!MakePath())
        return false;
    auto output = std::make_shared<std::ofstream>();
    m_buffer = std::make_unique<char[]>(kWriteBufferSize);
    // The buffer is set before open, since libstdc++ ignores it on a file that is already open.
    output->rdbuf()->pubsetbuf(m_buffer.get(), kWriteBufferSize);
    output->open(m_path.GetPath(), std::ios::binary | std::ios::out | std::ios::trunc);
    if (!output->good())
        return false;
    m_output = output;
    stream = std::move(output);
    return true;
}

bool LQXTemporaryFileStream::CloseWrite() {
    if (!m_output)
        return true;
    m_output->flush();
    bool good = m_output->good();
    m_output->close();
    // Closing can fail too, so both states count. The stream is dropped even on failure, which
    // ends the write phase.
    good = good && !m_output->fail();
    m_output.reset();
    return good;
}

bool LQXTemporaryFileStream::OpenForRead(std::shared_ptr<std::ifstream>& stream) {
    if (m_output || m_input || !Exists())
        return false;
    auto input = std::make_shared<std::ifstream>(m_path.GetPath(), std::ios::binary | std::ios::in);
    if (!input->good())
        return false;
    m_input = input;
    stream = std::move(input);
    return true;
}

bool LQXTemporaryFileStream::ReadAll(std::vector<std::uint8_t>& bytes) const {
    std::uint64_t size = 0;
    if (m_output || !m_path.GetFileSize(size))
        return false;
    std::ifstream input(m_path.GetPath(), std::ios::binary | std::ios::in);
    if (!input.good())
        return false;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::exception&) {
        return false;
    }
    input.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken gives a short count and false; an empty file
    // gives 0 == 0 and true.
    return static_cast<std::uint64_t>(input.gcount()) == size;
}
