#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/core/LQXPath.h"
#include "framework/core/QXUtf.h"

// A fresh folder from mkdtemp for one test, removed with everything in it
// when the object goes. Use it as a member of a test fixture.
class QXTestFolder {
public:
    QXTestFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/glimmerbox-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_root = pattern;
        EXPECT_FALSE(m_root.empty()) << "mkdtemp failed";
    }
    ~QXTestFolder() {
        std::error_code ec;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ec);
    }
    QXTestFolder(const QXTestFolder&) = delete;
    QXTestFolder& operator=(const QXTestFolder&) = delete;

    // The folder's path in the file system's own form.
    const std::string& Root() const { return m_root; }

    // The path of `name` inside the folder.
    LQXPath Path(const std::string& name) const {
        LQXPath path(ToWide(m_root));
        path.Append(ToWide(name));
        return path;
    }

    // Writes `bytes` to the file `name` inside the folder and gives its path.
    LQXPath Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(m_root + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
        return Path(name);
    }

    // The bytes of the file `name` inside the folder ("" when missing).
    std::string Read(const std::string& name) const {
        std::ifstream in(m_root + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_root;
};
