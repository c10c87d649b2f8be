#include "app/album/LQXImageCodecs.h"

#include <opencv2/imgcodecs.hpp>

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <type_traits>

namespace {

using ReadFunction = cv::Mat (*)(const cv::String&, int);
using WriteFunction = bool (*)(const cv::String&, cv::InputArray, const std::vector<int>&);
using HaveWriterFunction = bool (*)(const cv::String&);
using EncodeFunction = bool (*)(const cv::String&, cv::InputArray, std::vector<uchar>&,
                                const std::vector<int>&);

// The declarations in the header must be these very functions: a signature
// that changed with the library fails to compile here rather than to call.
static_assert(std::is_same_v<decltype(static_cast<ReadFunction>(&cv::imread)), ReadFunction>);
static_assert(std::is_same_v<decltype(static_cast<WriteFunction>(&cv::imwrite)), WriteFunction>);
static_assert(
    std::is_same_v<decltype(static_cast<HaveWriterFunction>(&cv::haveImageWriter)), HaveWriterFunction>);
static_assert(std::is_same_v<decltype(static_cast<EncodeFunction>(&cv::imencode)), EncodeFunction>);

// Their symbols (the Itanium C++ names of the four declarations above).
constexpr const char* kRead = "_ZN2cv6imreadERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi";
constexpr const char* kWrite = "_ZN2cv7imwriteERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS_"
                               "11_InputArrayERKSt6vectorIiSaIiEE";
constexpr const char* kHaveWriter =
    "_ZN2cv15haveImageWriterERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE";
constexpr const char* kEncode = "_ZN2cv8imencodeERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS_"
                                "11_InputArrayERSt6vectorIhSaIhEERKSB_IiSaIiEE";

struct Codecs {
    ReadFunction read = nullptr;
    WriteFunction write = nullptr;
    HaveWriterFunction haveWriter = nullptr;
    EncodeFunction encode = nullptr;

    bool Complete() const { return read && write && haveWriter && encode; }
};

template <typename Function> Function Find(void* library, const char* symbol) {
    return reinterpret_cast<Function>(dlsym(library, symbol));
}

// What the user is told, once, when the codecs are missing: the program
// still decodes every picture itself, but the tiles and cached copies it
// would write through them (a fitted PNG, GIF or BMP tile) are not made.
void SayMissing(const std::string& what) {
    std::fprintf(stderr,
                 "glimmerbox: the picture file codecs (%s) cannot be used: %s; tiles of PNG, GIF and "
                 "BMP pictures are not made\n",
                 GLIMMERBOX_IMAGE_CODECS_LIBRARY, what.c_str());
}

// Loaded once, by whichever thread asks first; the library stays for the
// process's life.
const Codecs& Loaded() {
    static const Codecs codecs = [] {
        Codecs found;
        void* library = dlopen(GLIMMERBOX_IMAGE_CODECS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            SayMissing(why ? why : "it could not be loaded");
            return found;
        }
        found.read = Find<ReadFunction>(library, kRead);
        found.write = Find<WriteFunction>(library, kWrite);
        found.haveWriter = Find<HaveWriterFunction>(library, kHaveWriter);
        found.encode = Find<EncodeFunction>(library, kEncode);
        if (!found.Complete()) {
            std::string missing;
            for (const auto& [function, name] : {std::pair{found.read != nullptr, "cv::imread"},
                                                 {found.write != nullptr, "cv::imwrite"},
                                                 {found.haveWriter != nullptr, "cv::haveImageWriter"},
                                                 {found.encode != nullptr, "cv::imencode"}})
                if (!function)
                    missing += (missing.empty() ? "" : ", ") + std::string(name);
            SayMissing("it lacks " + missing);
        }
        return found;
    }();
    return codecs;
}

} // namespace

namespace lqx {

cv::Mat ReadImageFile(const std::string& path, int flags) {
    const Codecs& codecs = Loaded();
    return codecs.read ? codecs.read(path, flags) : cv::Mat();
}

bool WriteImageFile(const std::string& path, const cv::Mat& image) {
    const Codecs& codecs = Loaded();
    return codecs.write && codecs.write(path, image, {});
}

bool HaveImageWriter(const std::string& path) {
    const Codecs& codecs = Loaded();
    return codecs.haveWriter && codecs.haveWriter(path);
}

bool EncodeImage(const std::string& extension, const cv::Mat& image, std::vector<uchar>& out) {
    const Codecs& codecs = Loaded();
    return codecs.encode && codecs.encode(extension, image, out, {});
}

bool ImageCodecsLoaded() {
    return Loaded().Complete();
}

} // namespace lqx
