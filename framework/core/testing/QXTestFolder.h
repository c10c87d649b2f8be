#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "framework/core/LQXPath.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/TemporaryFolder.h"

// A fresh folder for one test (qxtesting::TemporaryFolder) with
// helpers that write and read files in it and name them as LQXPath. Use it
// as a member of a test fixture.
class QXTestFolder {
public:
    // The folder's path in the file system's own form.
    std::string Root() const { return m_folder.String(); }

    // The path of `name` inside the folder.
    LQXPath Path(const std::string& name) const {
        LQXPath path(ToWide(Root()));
        path.Append(ToWide(name));
        return path;
    }

    // Writes `bytes` to the file `name` inside the folder and gives its path.
    LQXPath Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Root() + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
        return Path(name);
    }

    // The bytes of the file `name` inside the folder ("" when missing).
    std::string Read(const std::string& name) const {
        std::ifstream in(Root() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    qxtesting::TemporaryFolder m_folder;
};
