#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

// Test pictures and programs for the album tests.
namespace albumtesting {

// The repository's EXIF sample folder (testdata/exif/<sub>).
inline std::filesystem::path ExifSamples(const std::string& sub) {
    return std::filesystem::path(GLIMMERBOX_SOURCE_DIR) / "testdata/exif" / sub;
}

// The .jpg files of a folder in name order.
inline std::vector<std::filesystem::path> JpegFilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".jpg")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

// Runs a fixed shell command of the test and gives its standard output.
inline bool ReadCommandOutput(const std::string& command, std::string& out) {
    out.clear();
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    return pclose(pipe) == 0;
}

// A picture of that size whose pixels all differ in colour along both axes,
// so any turn or mirror shows; written in the format of the extension.
inline cv::Mat GradientPicture(int width, int height) {
    cv::Mat picture(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        auto* row = picture.ptr<cv::Vec3b>(y);
        const auto green = static_cast<uchar>(y * 255 / std::max(1, height - 1));
        for (int x = 0; x < width; ++x)
            row[x] = cv::Vec3b(static_cast<uchar>(x * 255 / std::max(1, width - 1)), green, 128);
    }
    return picture;
}

inline bool WritePicture(const std::filesystem::path& path, int width, int height) {
    return cv::imwrite(path.string(), GradientPicture(width, height));
}

} // namespace albumtesting
