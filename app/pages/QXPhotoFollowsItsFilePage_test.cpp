// What the real pages show of a photo follows its file within one session:
// a photo written over in place (its time kept, or a new one) and a photo
// completed after its album was shown get their new picture in their tile
// and in the slider at the album's next opening and after Reload, without a
// restart. Screenshots go to <build>/screenshots.

#include "app/pages/testing/QXPicturesPageFixture.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace picturestest;

// A JPEG of `size` in one colour (blue-green-red), its top quarter `top`.
std::string Picture(cv::Size size, cv::Scalar colour, cv::Scalar top) {
    cv::Mat picture(size, CV_8UC3, colour);
    picture(cv::Rect(0, 0, size.width, size.height / 4)).setTo(top);
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(".jpg", picture, bytes));
    return {bytes.begin(), bytes.end()};
}

// What a page shows of a picture: its natural size and the colour at 3/4
// of its height in the middle (blue-green-red, as the screenshots are read).
struct Seen {
    int width = 0;
    int height = 0;
    cv::Scalar colour;
    std::string source;
};

// The script giving what `img` (an expression) shows, as "w h r g b src".
std::wstring SeenScript(const std::wstring& img) {
    return L"(function(){var i=" + img +
           L";if(!i||!i.complete||!i.naturalWidth)return '';var c=document.createElement('canvas');"
           L"c.width=i.naturalWidth;c.height=i.naturalHeight;var x=c.getContext('2d');x.drawImage(i,0,0);"
           L"var d=x.getImageData(c.width>>1,(c.height*3)>>2,1,1).data;"
           L"return i.naturalWidth+' '+i.naturalHeight+' '+d[0]+' '+d[1]+' '+d[2]+' "
           L"'+i.getAttribute('src');})()";
}

// The photo's file name a picture's URL names: its last component without
// the query, less the suffix of a shown picture.
std::string NameOf(const std::string& source) {
    std::string path = source.substr(0, source.find('?'));
    path = path.substr(path.rfind('/') + 1);
    const std::string shown = ".shown.jpe";
    if (path.size() > shown.size() && path.compare(path.size() - shown.size(), shown.size(), shown) == 0)
        path.resize(path.size() - shown.size());
    return path;
}

Seen ParseSeen(const std::wstring& text) {
    Seen seen;
    std::istringstream in(N(text));
    int r = 0, g = 0, b = 0;
    if (in >> seen.width >> seen.height >> r >> g >> b >> seen.source)
        seen.colour = cv::Scalar(b, g, r);
    return seen;
}

struct Change {
    const char* file;
    std::string before;   // the picture shown first (a first half for the completed one)
    std::string after;    // the whole picture written later
    bool completed;       // appended to the first half, else written over in place
    bool timeKept;        // its time put back after
    cv::Size afterSize;   // the picture's size after
    cv::Scalar afterMark; // its colour at 3/4 of its height
};

class PhotoFollowsItsFilePageTest : public PicturesPageTest {
protected:
    // Writes the change of `c` into the photo's file.
    void Apply(const fs::path& file, const Change& c) {
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        if (c.completed) {
            std::ofstream(file, std::ios::binary | std::ios::app) << c.after.substr(c.before.size());
        } else {
            ASSERT_TRUE(albumtesting::WriteBytes(file, c.after));
        }
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino) << "written in place";
        if (c.timeKept) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
    }

    // Shows the album and waits until each photo's tile shows what `wanted`
    // tells right; gives what each tile shows by file name.
    std::map<std::string, Seen> AlbumShows(const std::wstring& account, std::size_t count,
                                           const std::function<bool(const std::string&, const Seen&)>& wanted,
                                           const std::string& shot) {
        std::map<std::string, Seen> seen;
        auto album = Active<IQXBrowser>();
        EXPECT_TRUE(album);
        if (!album)
            return seen;
        EXPECT_TRUE(WaitForDocument(*album, L"PhotoAlbum/index.html"));
        EXPECT_TRUE(RunUntil(
            [&] {
                seen.clear();
                for (std::size_t index = 0; index < count; ++index) {
                    const Seen tile = ParseSeen(Evaluate(
                        *album, SeenScript(L"(document.getElementById('tile-" + std::to_wstring(index) +
                                           L"')||document).querySelector('img.shown')")));
                    seen[NameOf(tile.source)] = tile;
                    if (!wanted(NameOf(tile.source), tile))
                        return false;
                }
                return seen.size() == count;
            },
            60s))
            << Describe(seen);
        EXPECT_FALSE(SaveScreenshot(shot).empty());
        return seen;
    }

    // Opens the slider on the first photo and steps through every photo,
    // waiting on each until its slide shows what `wanted` tells right (and
    // the screen shows its colour); gives what each slide shows.
    std::map<std::string, Seen>
    SliderShows(const std::wstring& account, std::size_t count,
                const std::function<bool(const std::string&, const Seen&)>& wanted, const std::string& shot) {
        std::map<std::string, Seen> seen;
        EXPECT_EQ(ExecuteAction((L"ReplaceActiveView(PhotoSlider|" +
                                 JoinActionFields({L"Folder", account, L"/Odd", L"0"}) + L")")
                                    .c_str()),
                  QXResult::Ok);
        for (std::size_t index = 0; index < count; ++index) {
            SCOPED_TRACE(index);
            EXPECT_TRUE(RunUntil(
                [&] {
                    auto slider = Active<IQXShowingPhotoItem>();
                    bool shown = false;
                    std::uint32_t at = 0;
                    return slider && slider->HasShowingPhotoItem(shown) == QXResult::Ok && shown &&
                           slider->GetShowingPhotoItemIndex(at) == QXResult::Ok && at == index;
                },
                60s));
            auto page = Active<IQXBrowser>();
            if (!page)
                break;
            EXPECT_TRUE(RunUntil(
                [&] {
                    const Seen slide = ParseSeen(Evaluate(
                        *page, SeenScript(L"(function(){var s=[...document.querySelectorAll('.slide')].find("
                                          L"function(e){return e.style.transform==='translateX(0%)';});"
                                          L"return s&&s.querySelector('img');})()")));
                    if (!wanted(NameOf(slide.source), slide))
                        return false;
                    seen[NameOf(slide.source)] = slide;
                    return true;
                },
                60s))
                << Describe(seen);
            EXPECT_FALSE(SaveScreenshot(shot + "-" + std::to_string(index)).empty());
            if (index + 1 < count) {
                EXPECT_EQ(ExecuteAction(L"PhotoSliderNext"), QXResult::Ok);
            }
        }
        return seen;
    }

    static std::string Describe(const std::map<std::string, Seen>& seen) {
        std::ostringstream out;
        for (const auto& [file, s] : seen)
            out << file << ": " << s.width << "x" << s.height << " " << s.colour << " " << s.source << "\n";
        return out.str();
    }
};

TEST_F(PhotoFollowsItsFilePageTest, AChangedPhotoShowsItsNewPictureInItsTileAndTheSliderWithoutARestart) {
    const cv::Scalar white(235, 235, 235);
    const cv::Size wide(640, 480), tall(480, 640);
    const std::string whole = Picture(wide, cv::Scalar(40, 200, 240), white);
    const std::vector<Change> changes = {
        {"kept.jpg", Picture(wide, cv::Scalar(200, 60, 40), white),
         Picture(tall, cv::Scalar(40, 120, 200), white), false, true, tall, cv::Scalar(40, 120, 200)},
        {"newtime.jpg", Picture(wide, cv::Scalar(60, 200, 60), white),
         Picture(tall, cv::Scalar(200, 60, 200), white), false, false, tall, cv::Scalar(200, 60, 200)},
        {"completed.jpg", whole.substr(0, whole.size() / 2), whole, true, false, wide,
         cv::Scalar(40, 200, 240)},
    };
    const fs::path root = user.Path() / "Pictures";
    fs::create_directories(root / "Odd");
    std::map<std::string, const Change*> byName;
    for (const Change& c : changes) {
        ASSERT_TRUE(albumtesting::WriteBytes(root / "Odd" / c.file, c.before));
        byName[c.file] = &c;
    }
    const std::wstring account = pagetest::AddFolderAccount(*photos, root);
    ASSERT_FALSE(account.empty());
    const std::size_t count = changes.size();
    const auto showsSomething = [](const std::string&, const Seen& s) { return s.width > 0; };
    const auto near = [](const cv::Scalar& a, const cv::Scalar& b) {
        return std::abs(a[0] - b[0]) <= 24 && std::abs(a[1] - b[1]) <= 24 && std::abs(a[2] - b[2]) <= 24;
    };
    // What the photo is now: its size's proportions and its colour.
    const auto showsNew = [&](const std::string& file, const Seen& s) {
        if (!byName.count(file) || s.width == 0)
            return false;
        const Change& c = *byName.at(file);
        return (s.width > s.height) == (c.afterSize.width > c.afterSize.height) &&
               near(s.colour, c.afterMark);
    };

    ASSERT_EQ(world->views->ShowView(L"PhotoAlbum", JoinActionFields({L"Folder", account, L"/Odd"})),
              QXResult::Ok);
    const auto tilesBefore = AlbumShows(account, count, showsSomething, "follows-album-before");
    const auto slidesBefore = SliderShows(account, count, showsSomething, "follows-slider-before");
    for (const Change& c : changes) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(tilesBefore.count(c.file) && slidesBefore.count(c.file))
            << Describe(tilesBefore) << Describe(slidesBefore);
        ASSERT_FALSE(showsNew(c.file, tilesBefore.at(c.file))) << "the change would not show";
        Apply(root / "Odd" / c.file, c);
    }

    // The album's next opening, then the slider.
    ASSERT_EQ(ExecuteAction(
                  (L"ReplaceActiveView(PhotoAlbum|" + JoinActionFields({L"Folder", account, L"/Odd"}) + L")")
                      .c_str()),
              QXResult::Ok);
    const auto tilesAfter = AlbumShows(account, count, showsNew, "follows-album-after");
    const auto slidesAfter = SliderShows(account, count, showsNew, "follows-slider-after");
    for (const Change& c : changes) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(tilesAfter.count(c.file) && slidesAfter.count(c.file));
        EXPECT_NE(tilesAfter.at(c.file).source, tilesBefore.at(c.file).source);
        EXPECT_NE(slidesAfter.at(c.file).source, slidesBefore.at(c.file).source);
    }

    // Written over once more, its time kept: the album's Reload shows it.
    const Change again{
        "kept.jpg", changes[0].after,       Picture(wide, cv::Scalar(60, 60, 220), white), false, true,
        wide,       cv::Scalar(60, 60, 220)};
    ASSERT_EQ(ExecuteAction(
                  (L"ReplaceActiveView(PhotoAlbum|" + JoinActionFields({L"Folder", account, L"/Odd"}) + L")")
                      .c_str()),
              QXResult::Ok);
    (void)AlbumShows(account, count, showsNew, "follows-album-again");
    Apply(root / "Odd" / again.file, again);
    byName[again.file] = &again;
    std::shared_ptr<IQXActionService> actions;
    ASSERT_EQ(GetActionService(actions), QXResult::Ok);
    ASSERT_EQ(actions->RegisterAction(std::make_shared<QXActionRefreshView>()), QXResult::Ok);
    ASSERT_EQ(ExecuteAction(L"RefreshView(Reload)"), QXResult::Ok);
    (void)AlbumShows(account, count, showsNew, "follows-album-reloaded");
    (void)SliderShows(account, count, showsNew, "follows-slider-reloaded");
}

} // namespace
