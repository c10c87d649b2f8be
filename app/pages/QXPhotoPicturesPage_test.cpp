// Pictures that are not plain JPEG photos in the real pages: a folder of
// GIFs (small, 400 x 300, 4000 x 3000, animated) and a folder of files that
// give no picture (empty, garbage, a JPEG cut short), linked as an account
// and opened through the application's own view builders and actions. Every
// tile gets a picture and opens the slider; no slide of the slider or the
// slideshow is plain black; GIFs are fitted like any photo; and the image
// library says nothing on stderr. Screenshots go to <build>/screenshots.

#include "app/pages/testing/QXPicturesPageFixture.h"

namespace {

using namespace picturestest;

// A GIF of one colour (blue-green-red), through libvips (OpenCV writes none);
// with `frames` above 1 an animation whose later frames are black.
void WriteGif(const fs::path& file, int width, int height, cv::Scalar colour, int frames = 1) {
    cv::Mat strip(height * frames, width, CV_8UC3, cv::Scalar::all(0));
    strip(cv::Rect(0, 0, width, height)).setTo(colour);
    const fs::path png = file.parent_path() / (file.stem().string() + "-frames.png");
    ASSERT_TRUE(cv::imwrite(png.string(), strip));
    std::string out;
    ASSERT_TRUE(albumtesting::ReadCommandOutput("vips gifsave '" + png.string() + "' '" + file.string() +
                                                    "' --page-height " + std::to_string(height) + " 2>&1",
                                                out))
        << out;
    fs::remove(png);
}

// What the slideshow shows of a photo: a box of `size` pixels in the middle
// of the canvas; empty for a picture that is not checked that way.
struct Expected {
    std::string file;
    cv::Size slide;
};

// The box of non-black pixels of the window's screenshot.
cv::Rect LitBox(const cv::Mat& shot) {
    cv::Mat grey;
    cv::cvtColor(shot, grey, cv::COLOR_BGR2GRAY);
    return cv::boundingRect(grey > 24);
}

TEST_F(PicturesPageTest, GifsGetTilesOpenTheSliderAndPlayFittedWithoutAWordOnStderr) {
    const fs::path root = user.Path() / "Pictures";
    fs::create_directories(root / "Odd");
    // Each a colour of its own; the animation's later frames are black.
    WriteGif(root / "Odd" / "a-small.gif", 120, 80, {40, 200, 240});
    WriteGif(root / "Odd" / "b-mid.gif", 400, 300, {240, 160, 40});
    WriteGif(root / "Odd" / "c-big.gif", 4000, 3000, {60, 220, 60});
    WriteGif(root / "Odd" / "d-animated.gif", 640, 480, {200, 60, 220}, 3);
    const std::wstring account = CheckAlbumAndSlider(root, 4, "gifs");

    // The slideshow: each GIF's first frame, fitted like any photo: as it
    // is when the canvas holds it (96 dpi here), else into the canvas.
    CheckSlideshow(account, 4, "gifs", [](const std::string& file, const cv::Mat& shot) {
        const cv::Rect box = LitBox(shot);
        const std::map<std::string, cv::Size> own = {
            {"a-small.gif", {120, 80}}, {"b-mid.gif", {400, 300}}, {"d-animated.gif", {640, 480}}};
        if (own.count(file))
            return box.size() == own.at(file);
        // 4000 x 3000 into the window: it touches two sides, 4:3.
        const bool touches = box.height == shot.rows || box.width == shot.cols;
        return file == "c-big.gif" && touches && std::abs(box.width * 3 - box.height * 4) <= 8;
    });
    const std::string said = StopCapturing();
    EXPECT_EQ(said.find("imread"), std::string::npos) << said;
    EXPECT_EQ(said.find("can't open/read"), std::string::npos) << said;
}

TEST_F(PicturesPageTest, FilesThatGiveNoPictureOpenTheSliderAndShowTheFallbackPicture) {
    const fs::path root = user.Path() / "Pictures";
    fs::create_directories(root / "Odd");
    cv::Mat photo(600, 800, CV_8UC3, cv::Scalar(80, 160, 220));
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", photo, jpeg));
    albumtesting::WriteBytes(root / "Odd" / "a-empty.jpg", "");
    albumtesting::WriteBytes(root / "Odd" / "b-garbage.jpg", "This is no picture at all, only words.\n");
    albumtesting::WriteBytes(root / "Odd" / "c-cut.jpg", std::string(jpeg.begin(), jpeg.begin() + 300));
    albumtesting::WriteBytes(root / "Odd" / "d-photo.jpg", std::string(jpeg.begin(), jpeg.end()));
    const std::wstring account = CheckAlbumAndSlider(root, 4, "unreadable");

    // The slideshow: the fallback picture for the three, the photo itself
    // for the fourth; none plain black.
    CheckSlideshow(account, 4, "unreadable",
                   [](const std::string&, const cv::Mat& shot) { return !LitBox(shot).empty(); });
}

// Photos whose file names are as long as a name may be (255 bytes): an
// ASCII JPEG, a JPEG named in Japanese (three bytes a character) and a PNG,
// each of a colour and size of its own. Their tiles show their thumbnails,
// the slider shows each photo's own picture (not its thumbnail or the
// fallback picture), and the slideshow plays each photo itself.
TEST_F(PicturesPageTest, PhotosWithTheLongestFileNamesAreShownOpenedAndPlayed) {
    struct Photo {
        std::string name;
        cv::Size size;
        cv::Scalar colour;
    };
    std::string japanese;
    for (int i = 0; i < 83; ++i)
        japanese += "\xE5\x86\x99"; // 写
    const std::vector<Photo> photoFiles = {
        {std::string(251, 'a') + ".jpg", {640, 480}, {40, 200, 240}},
        {japanese + "xx.jpg", {600, 400}, {240, 160, 40}},
        {std::string(251, 'b') + ".png", {560, 420}, {60, 220, 60}},
    };
    const fs::path root = user.Path() / "Pictures";
    fs::create_directories(root / "Odd");
    std::map<std::string, const Photo*> byName;
    for (const Photo& photo : photoFiles) {
        ASSERT_EQ(photo.name.size(), 255u);
        ASSERT_TRUE(
            cv::imwrite((root / "Odd" / photo.name).string(), cv::Mat(photo.size, CV_8UC3, photo.colour)));
        byName[photo.name] = &photo;
    }
    const auto js = [](const std::string& text) { return ScriptStringLiteral(ToWide(text)); };

    MoreChecks more;
    // Each photo has a tile showing its thumbnail: a picture of the cache
    // named as the photo, not the photo itself or the fallback picture.
    more.album = [&](IQXBrowser& album) {
        const std::wstring sources = L"[...document.querySelectorAll('.album-frame img')].map(function(i){"
                                     L"return decodeURIComponent(i.getAttribute('src').split('?')[0]);})";
        for (const Photo& photo : photoFiles) {
            SCOPED_TRACE(photo.name);
            const std::string original = "file://" + (root / "Odd" / photo.name).string();
            EXPECT_EQ(Evaluate(album, sources + L".filter(function(s){return s !== " + js(original) +
                                          L" && s.endsWith(" + js("/Odd/" + photo.name) + L");}).length"),
                      L"1")
                << N(Evaluate(album, sources + L".join(' ')"));
        }
    };
    // The slide holds the photo's own file at its own size, and the screen
    // shows its colour.
    more.slide = [&](const std::string& file, IQXBrowser& slider) {
        ASSERT_TRUE(byName.count(file)) << file;
        const Photo& photo = *byName.at(file);
        const std::string original = "file://" + (root / "Odd" / photo.name).string();
        EXPECT_TRUE(WaitForScript(
            slider,
            L"(function(){var s=[...document.querySelectorAll('.slide')].find(function(e){"
            L"return e.style.transform==='translateX(0%)';});var i=s&&s.querySelector('img');"
            L"return !!(i&&i.complete&&decodeURIComponent(i.getAttribute('src').split('?')[0])===" +
                js(original) + L"&&i.naturalWidth===" + std::to_wstring(photo.size.width) +
                L"&&i.naturalHeight===" + std::to_wstring(photo.size.height) + L");})()",
            60s))
            << N(Evaluate(slider, L"[...document.querySelectorAll('.slide img')].map(function(i){return "
                                  L"decodeURIComponent(i.getAttribute('src').split('?')[0])+' "
                                  L"'+i.naturalWidth;}).join(' ')"));
        cv::Scalar seen;
        EXPECT_TRUE(RunUntil(
            [&] {
                const cv::Mat shot = cv::imread(SaveScreenshot("longnames-slider"), cv::IMREAD_COLOR);
                if (shot.empty())
                    return false;
                seen = MeanColour(shot, cv::Rect(shot.cols / 2 - 20, shot.rows / 2 - 20, 40, 40));
                return NearColour(seen, photo.colour);
            },
            20s))
            << "the middle of the slide shows " << seen;
    };
    const std::wstring account = CheckAlbumAndSlider(root, photoFiles.size(), "longnames", more);

    // The slideshow: each photo at its own size (the canvas holds it), in
    // its own colour.
    CheckSlideshow(account, photoFiles.size(), "longnames",
                   [&](const std::string& file, const cv::Mat& shot) {
                       if (!byName.count(file))
                           return false;
                       const Photo& photo = *byName.at(file);
                       const cv::Rect box = LitBox(shot);
                       return box.size() == photo.size && NearColour(MeanColour(shot, box), photo.colour);
                   });
}

// JPEGs the browser cannot be handed as they are, in the slider: a photo
// cut short after two thirds of its bytes, a CMYK photo without Adobe's
// marker (which browsers paint black: they take every CMYK JPEG as
// inverted) and a YCCK one with it, beside an ordinary photo. Each of the
// three fills its place in the slider from the program's own decode (a
// picture of the photos cache, not the file, at the photo's size, not its
// thumbnail's), in the colours the program reads from the file, as the
// slideshow shows it; the ordinary photo is its own file.
TEST_F(PicturesPageTest, JpegsCutShortOrInPrintColoursFillTheSliderFromTheProgramsDecode) {
    using albumtesting::ShownKind;
    struct Photo {
        ShownKind kind;
        cv::Size size;
        bool decoded;
    };
    const std::map<std::string, Photo> photoFiles = {
        {"a-cut.jpg", {ShownKind::CutShort, {1600, 1200}, true}},
        {"b-cmyk.jpg", {ShownKind::PlainCmyk, {640, 480}, true}},
        {"c-ycck.jpg", {ShownKind::AdobeYcck, {640, 480}, true}},
        {"d-photo.jpg", {ShownKind::Ordinary, {640, 480}, false}},
    };
    const fs::path root = user.Path() / "Pictures";
    fs::create_directories(root / "Odd");
    for (const auto& [name, photo] : photoFiles)
        ASSERT_TRUE(albumtesting::WriteBytes(
            root / "Odd" / name,
            albumtesting::ShownKindJpeg(photo.kind, photo.size.width, photo.size.height)));
    // The four flat quarters of every photo, as the program reads them.
    const std::vector<cv::Vec3b> quarters = [] {
        std::vector<std::uint8_t> pixels = albumtesting::TestPictureBgr(64, 64);
        return albumtesting::QuarterColours(cv::Mat(64, 64, CV_8UC3, pixels.data()).clone());
    }();

    MoreChecks more;
    more.slide = [&](const std::string& file, IQXBrowser& slider) {
        ASSERT_TRUE(photoFiles.count(file)) << file;
        const Photo& photo = photoFiles.at(file);
        const std::string original = "file://" + (root / "Odd" / file).string();
        // The front slide's picture: the program's decode beside the
        // photo's thumbnail, or the file itself, whole at the photo's size.
        const std::wstring front =
            L"(function(){var s=[...document.querySelectorAll('.slide')].find(function(e){"
            L"return e.style.transform==='translateX(0%)';});return s&&s.querySelector('img');})()";
        const std::wstring source = L"decodeURIComponent(" + front + L".getAttribute('src').split('?')[0])";
        const std::wstring wanted = photo.decoded
                                        ? source + L".endsWith('/Odd/" + ToWide(file) + L".shown.jpe') && " +
                                              source + L".indexOf('/photos/') >= 0"
                                        : source + L" === " + ScriptStringLiteral(ToWide(original));
        EXPECT_TRUE(WaitForScript(slider,
                                  L"(function(){var i=" + front + L";return !!(i&&i.complete&&(" + wanted +
                                      L")&&i.naturalWidth===" + std::to_wstring(photo.size.width) +
                                      L"&&i.naturalHeight===" + std::to_wstring(photo.size.height) +
                                      L");})()",
                                  60s))
            << N(Evaluate(slider, source + L" + ' ' + " + front + L".naturalWidth + 'x' + " + front +
                                      L".naturalHeight"));
        // On the screen: the picture fills its place in the middle of the
        // stage, fitted into it (never past its own size), each quarter in
        // its colour (the cut one's lower half is what its decoder could not
        // read): its thumbnail would stand as a small stamp in the middle.
        std::istringstream stage(
            N(Evaluate(slider, L"(function(){var r=document.getElementById('stage').getBoundingClientRect(),"
                               L"d=window.devicePixelRatio||1;return [r.left*d,r.top*d,r.width*d,r.height*d]"
                               L".map(Math.round).join(' ');})()")));
        cv::Rect place;
        stage >> place.x >> place.y >> place.width >> place.height;
        ASSERT_GT(place.area(), 0);
        cv::Size fitted = photo.size;
        if (fitted.width > place.width || fitted.height > place.height) {
            const double scale =
                std::min(double(place.width) / fitted.width, double(place.height) / fitted.height);
            fitted = cv::Size(int(fitted.width * scale), int(fitted.height * scale));
        }
        const cv::Rect picture(place.x + (place.width - fitted.width) / 2,
                               place.y + (place.height - fitted.height) / 2, fitted.width, fitted.height);
        std::vector<cv::Scalar> seen(4);
        const bool right = RunUntil(
            [&] {
                const cv::Mat shot = cv::imread(SaveScreenshot("shown-slider-" + file), cv::IMREAD_COLOR);
                if (shot.empty())
                    return false;
                bool near = true;
                for (int q = 0; q < 4; ++q) {
                    const cv::Point centre(picture.x + (q % 2) * picture.width / 2 + picture.width / 4,
                                           picture.y + (q / 2) * picture.height / 2 + picture.height / 4);
                    seen[q] = MeanColour(shot, cv::Rect(centre.x - 8, centre.y - 8, 16, 16));
                    const bool read = photo.kind != ShownKind::CutShort || q < 2;
                    near = near && (!read || NearColour(seen[q], cv::Scalar(quarters[q][0], quarters[q][1],
                                                                            quarters[q][2])));
                }
                return near;
            },
            20s);
        EXPECT_TRUE(right) << "the picture at " << picture << " on screen; its quarters " << seen[0] << " "
                           << seen[1] << " " << seen[2] << " " << seen[3];
    };
    (void)CheckAlbumAndSlider(root, photoFiles.size(), "shown", more);
}

// A linked folder holding a 54-byte GIF that declares 65535 x 65535 (17 GB
// once decoded) beside a photo: the album and a slideshow opened on it, the
// slideshow playing both for a while. The program's memory stays bounded:
// the GIF is refused before decoding and stands as the fallback picture.
TEST_F(PicturesPageTest, ALinkedFolderWithAFiftyFourByteGifKeepsTheProgramsMemoryBounded) {
    const fs::path root = user.Path() / "Pictures";
    fs::create_directories(root / "Odd");
    const std::string bomb = albumtesting::GifBomb(65535, 65535, 65535, 65535, 19);
    ASSERT_EQ(bomb.size(), 54u);
    albumtesting::WriteBytes(root / "Odd" / "a-bomb.gif", bomb);
    cv::Mat photo(600, 800, CV_8UC3, cv::Scalar(80, 160, 220));
    ASSERT_TRUE(cv::imwrite((root / "Odd" / "b-photo.jpg").string(), photo));
    const std::wstring account = pagetest::AddFolderAccount(*photos, root);
    ASSERT_FALSE(account.empty());

    albumtesting::MemoryPeak memory;
    memory.Reset();
    ASSERT_EQ(world->views->ShowView(L"PhotoAlbum", JoinActionFields({L"Folder", account, L"/Odd"})),
              QXResult::Ok);
    auto album = Active<IQXBrowser>();
    ASSERT_TRUE(album);
    ASSERT_TRUE(WaitForDocument(*album, L"PhotoAlbum/index.html"));
    EXPECT_TRUE(
        WaitForScript(*album, L"document.querySelectorAll('.album-frame img.shown').length === 2", 180s));
    EXPECT_FALSE(SaveScreenshot("bomb-album").empty());
    album.reset();
    // Two rounds of both photos.
    int changes = 0;
    std::uint32_t last = 99;
    EXPECT_EQ(ExecuteAction((L"StartPhotoSlideshow(Folder|" + account + L"|/Odd)").c_str()), QXResult::Ok);
    auto slideshow = Active<QXPhotoSlideshowView>();
    ASSERT_TRUE(slideshow);
    EXPECT_TRUE(RunUntil(
        [&] {
            std::uint32_t index = 0;
            if (slideshow->GetShowingPhotoItemIndex(index) == QXResult::Ok && index != last) {
                last = index;
                ++changes;
            }
            return changes >= 4;
        },
        120s))
        << changes << " slides";
    EXPECT_FALSE(SaveScreenshot("bomb-slideshow").empty());
    slideshow.reset();
    // The whole run, pages and slides with the sanitizer's own overhead,
    // within a fraction of what the one GIF would take.
    EXPECT_LE(memory.GrowthMiB(), 1024);
    for (pid_t web : platform::testing::ChildWebProcesses()) {
        std::ifstream status("/proc/" + std::to_string(web) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) {
                EXPECT_LE(std::stoll(line.substr(6)) / 1024, 1024) << "web process " << web;
            }
    }
    EXPECT_EQ(ExecuteAction((L"StopPhotoSlideshow(Folder|" + account + L"|/Odd)").c_str()), QXResult::Ok);
}

} // namespace

namespace cv {
// A window size in a test's name as 1280x1024: OpenCV's own "[1280 x 1024]"
// would leave the test out of the lists the test files build (CMake skips a
// name with square brackets there), and so out of the environment they set.
void PrintTo(const Size& size, std::ostream* out) {
    *out << size.width << 'x' << size.height;
}
} // namespace cv

namespace {

// The slider over pictures the browser cannot show whole, in a window the
// size of the screen (as maximised) and in one of 1024 x 700: a JPEG cut
// short shows what its decoder reads, an empty and a random-bytes file the
// fallback picture at its own size, in the middle; the middle of the
// screen is never plain black.
class SliderWindowSizesTest : public PicturesPageTest, public ::testing::WithParamInterface<cv::Size> {
protected:
    SliderWindowSizesTest() {
        frameWidth = GetParam().width;
        frameHeight = GetParam().height;
    }
};

TEST_P(SliderWindowSizesTest, APictureCutShortShowsItsReadPartAndUnreadableOnesTheFallbackAtItsOwnSize) {
    const fs::path root = user.Path() / "Pictures";
    fs::create_directories(root / "Odd");
    // A photo of colour bands, cut after two thirds of its bytes: its
    // decoder reads the upper part, which covers the middle.
    cv::Mat photo(1200, 1600, CV_8UC3);
    for (int y = 0; y < photo.rows; ++y)
        photo.row(y).setTo(cv::Scalar(60 + y % 150, 200 - y % 120, 90 + (y / 7) % 100));
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", photo, jpeg));
    albumtesting::WriteBytes(root / "Odd" / "a-cut.jpg",
                             std::string(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() * 2 / 3)));
    albumtesting::WriteBytes(root / "Odd" / "b-empty.jpg", "");
    std::string noise(4096, '\0');
    cv::RNG random(43);
    for (char& c : noise)
        c = static_cast<char>(random.uniform(0, 256));
    albumtesting::WriteBytes(root / "Odd" / "c-random.jpg", noise);

    const std::string shots = "slider-" + std::to_string(frameWidth) + "x" + std::to_string(frameHeight);
    MoreChecks more;
    more.slide = [&](const std::string& file, IQXBrowser& page) {
        // The middle of the screen: the fallback picture at its own size
        // for the two that give no picture; the photo's read part for the
        // cut one.
        cv::Mat image;
        cv::Rect box;
        (void)RunUntil(
            [&] {
                image = cv::imread(SaveScreenshot(shots + "-" + file), cv::IMREAD_COLOR);
                if (image.empty())
                    return false;
                const cv::Rect middle(image.cols / 2 - 100, image.rows / 2 - 100, 200, 200);
                box = LitBox(image(middle));
                const cv::Vec3b centre = image.at<cv::Vec3b>(image.rows / 2, image.cols / 2);
                const bool black = centre[0] < 24 && centre[1] < 24 && centre[2] < 24;
                // The next slide moves in: the fallback counts once it
                // stands still in the middle.
                const bool centred =
                    std::abs(box.x + box.width / 2 - 100) <= 3 && std::abs(box.y + box.height / 2 - 100) <= 3;
                return file == "a-cut.jpg" ? !black && box.size() == cv::Size(200, 200)
                                           : box.width <= 48 && box.height <= 48 && box.area() > 0 && centred;
            },
            20s);
        ASSERT_FALSE(image.empty());
        if (file == "a-cut.jpg") {
            // What a browser paints of a file cut short depends on how its
            // bytes reached the decoder: its top part, or nothing at all.
            // The slider shows what the program's own decoder read instead.
            EXPECT_EQ(Evaluate(page, L"[...document.querySelectorAll('.slide img')].some(function(i){"
                                     L"return /\\/Pictures\\/Odd\\/a-cut\\.jpg$/.test(i.src);})"),
                      L"false")
                << "the browser is never handed the cut file";
            EXPECT_EQ(box.size(), cv::Size(200, 200))
                << "the read part fills the middle; the slides: "
                << N(Evaluate(page,
                              L"[...document.querySelectorAll('.slide')].map(function(s){"
                              L"var i=s.querySelector('img');return s.style.transform+' '+i.src+' '+"
                              L"i.complete+' '+i.naturalWidth+'x'+i.naturalHeight+' '+i.style.cssText;})"
                              L".join(' | ')"));
        } else {
            EXPECT_GT(box.area(), 0) << "the fallback picture in the middle";
            EXPECT_LE(box.width, 48) << "at its own size";
            EXPECT_LE(box.height, 48) << "at its own size";
            EXPECT_GE(box.width, 40);
            EXPECT_NEAR(box.x + box.width / 2, 100, 3) << "centred";
            EXPECT_NEAR(box.y + box.height / 2, 100, 3) << "centred";
        }
    };
    (void)CheckAlbumAndSlider(root, 3, shots, more);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, SliderWindowSizesTest,
                         ::testing::Values(cv::Size(1280, 1024), cv::Size(1024, 700)),
                         [](const ::testing::TestParamInfo<cv::Size>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// A linked folder of ten pictures of 35 to 139 bytes, each just under the
// bound: GIFs with a 14142 x 14142 screen, progressive 14000 x 14000 JPEGs
// (libjpeg keeps and clears all their coefficients, 1.2 GB, even at 1/8
// scale) and PNGs with a 14142 x 14142 header. The album's five thumbnail
// threads decode them under the process's one decode budget, so the large
// ones take turns: every tile gets its thumbnail or the fallback picture,
// and the process's peak stays near that of one JPEG (some 1.3 GB with the
// sanitizer's overhead), where the threads together took it to 7.8 GB. Two
// JPEGs are enough for that, as any two at once pass the bound below: each
// spends some ten seconds of this build clearing and reading memory that no
// decoder of such a file can spare, where a GIF cut short after its first
// row costs only what that row touches.
// Its subject is the whole process's memory, and the decodes in turn take
// about a minute of a quiet machine: ctest runs it alone (ALONE_TESTS), and
// its wait for the tiles leaves room for a machine loaded many times over
// by other work besides.
TEST_F(PicturesPageTest, AFolderOfTenPicturesJustUnderTheBoundDecodesThemInTurn) {
    const fs::path root = user.Path() / "Pictures";
    fs::create_directories(root / "Heavy");
    const std::string gif = albumtesting::GifBomb(14142, 14142, 14142, 14142);
    const std::string jpeg = albumtesting::ProgressiveJpegBomb(14000, 14000);
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + albumtesting::BE32(13) + "IHDR" +
                            albumtesting::BE32(14142) + albumtesting::BE32(14142) +
                            std::string("\x08\x02\x00\x00\x00", 5) + "CRC!" + albumtesting::BE32(0) + "IEND" +
                            "CRC!";
    ASSERT_EQ(gif.size(), 35u);
    ASSERT_EQ(jpeg.size(), 139u);
    for (int i = 0; i < 6; ++i)
        albumtesting::WriteBytes(root / "Heavy" / ("gif-" + std::to_string(i) + ".gif"), gif);
    for (int i = 0; i < 2; ++i) {
        albumtesting::WriteBytes(root / "Heavy" / ("jpeg-" + std::to_string(i) + ".jpg"), jpeg);
        albumtesting::WriteBytes(root / "Heavy" / ("png-" + std::to_string(i) + ".png"), png);
    }
    const std::wstring account = pagetest::AddFolderAccount(*photos, root);
    ASSERT_FALSE(account.empty());

    albumtesting::MemoryPeak memory;
    memory.Reset();
    ASSERT_EQ(world->views->ShowView(L"PhotoAlbum", JoinActionFields({L"Folder", account, L"/Heavy"})),
              QXResult::Ok);
    auto album = Active<IQXBrowser>();
    ASSERT_TRUE(album);
    ASSERT_TRUE(WaitForDocument(*album, L"PhotoAlbum/index.html"));
    EXPECT_TRUE(
        WaitForScript(*album, L"document.querySelectorAll('.album-frame img.shown').length === 10", 540s))
        << N(Evaluate(*album, L"document.querySelectorAll('.album-frame img.shown').length"));
    EXPECT_FALSE(SaveScreenshot("heavy-album").empty());
    // One JPEG near the bound alone, with the sanitizer's overhead and the
    // pages', well under the 2.5 GB that two at once take.
    EXPECT_LE(memory.GrowthMiB(), 2048);
    album.reset();
}

} // namespace
