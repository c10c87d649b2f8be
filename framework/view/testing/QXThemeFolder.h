#pragma once

#include "framework/core/LQXPath.h"
#include "framework/core/QXUtf.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// A fresh folder that tests fill with theme folders and "theme.xml" files.
class QXThemeFolder {
public:
    // The text of a theme.xml whose root holds `items`.
    static std::string ThemeXml(const std::string& items) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Themes>\n" + items + "</Themes>\n";
    }
    // One Item element with a value.
    static std::string Item(const std::string& key, const std::string& value) {
        return "  <Item key=\"" + key + "\" value=\"" + value + "\"/>\n";
    }

    std::filesystem::path Root() const { return m_folder.Path(); }
    LQXPath PathOf(const std::string& relative = "") const {
        LQXPath path(ToWide(m_folder.String()));
        if (!relative.empty())
            path.Append(ToWide(relative));
        return path;
    }

    // Writes `bytes` to the file at `relative`, making its folders.
    void Write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path file = m_folder.Path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        EXPECT_TRUE(out.good()) << file;
    }
    // Writes <relative>/theme.xml with these items.
    void WriteTheme(const std::string& relative, const std::string& items) const {
        Write(relative + "/theme.xml", ThemeXml(items));
    }

private:
    qxtesting::TemporaryFolder m_folder{"qxtheme"};
};
