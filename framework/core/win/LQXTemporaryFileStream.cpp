#include "framework/core/win/LQXTemporaryFileStream.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <system_error>

namespace {
constexpr std::size_t kWriteBufferSize = 256 * 1024;

std::string NewUUIDString() {
    boost::uuids::random_generator generator;
    return boost::uuids::to_string(generator());
}
} // namespace

LQXTemporaryFileStream::LQXTemporaryFileStream(std::filesystem::path folder) : m_folder(std::move(folder)) {}

LQXTemporaryFileStream::~LQXTemporaryFileStream() {
    if (m_output)
        m_output->close();
    m_output.reset();
    if (m_input)
        m_input->close();
    m_input.reset();
    std::error_code ec;
    if (!m_path.empty())
        std::filesystem::remove(m_path, ec);
}

bool LQXTemporaryFileStream::MakePath() {
    if (m_folder.empty())
        return false;
    std::filesystem::path folder = m_folder / "Stream";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec))
        return false;
    try {
        m_path = folder / NewUUIDString();
    } catch (const std::exception&) {
        // No random source.
        return false;
    }
    return true;
}

bool LQXTemporaryFileStream::OpenForWrite(std::shared_ptr<std::ofstream>& stream) {
    if (m_output || m_input || Exists())
        return false;
    if (!MakePath())
        return false;
    auto output = std::make_shared<std::ofstream>();
    m_buffer = std::make_unique<char[]>(kWriteBufferSize);
    output->rdbuf()->pubsetbuf(m_buffer.get(), kWriteBufferSize);
    output->open(m_path, std::ios::binary | std::ios::out | std::ios::trunc);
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
    good = good && !m_output->fail();
    m_output.reset();
    return good;
}

bool LQXTemporaryFileStream::OpenForRead(std::shared_ptr<std::ifstream>& stream) {
    if (m_output || m_input || !Exists())
        return false;
    auto input = std::make_shared<std::ifstream>(m_path, std::ios::binary | std::ios::in);
    if (!input->good())
        return false;
    m_input = input;
    stream = std::move(input);
    return true;
}

bool LQXTemporaryFileStream::ReadAll(std::vector<std::uint8_t>& bytes) const {
    if (m_output || !Exists())
        return false;
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(m_path, ec);
    if (ec)
        return false;
    std::ifstream input(m_path, std::ios::binary | std::ios::in);
    if (!input.good())
        return false;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::exception&) {
        return false;
    }
    input.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return static_cast<std::uintmax_t>(input.gcount()) == size;
}

bool LQXTemporaryFileStream::Exists() const {
    std::error_code ec;
    return !m_path.empty() && std::filesystem::exists(m_path, ec);
}
