#pragma once

// For the tests of the web data loaders: the real OAuth services and
// settings, the photos folder in the test's folder, and a loopback HTTPS
// stand-in of the service's API (answer_fake_server.py) whose answers come
// from fixture files and whose log tells exactly what was asked.

#include "app/album/IQXPhotoAlbumDataLoader.h"
#include "app/album/QXAlbumPageCache.h"
#include "app/album/testing/QXAlbumTestServices.h"
#include "app/photosite/testing/QXOAuthTestProvider.h"
#include "framework/core/IQXDirectoryService.h"
#include "framework/core/QXDateTime.h"
#include "framework/core/QXJson.h"
#include "framework/core/QXUtf.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace loadertest {

namespace fs = std::filesystem;

// One answer of the stand-in: a request (method and path) and what answers
// it. `file` is a fixture of testdata/web-answers or a file the test wrote;
// `bearer`/`queryToken` make the route answer 401 to any other token.
struct Route {
    Route(std::string method, std::string path, std::string file, int status = 200, std::string bearer = {},
          std::string queryToken = {}, std::string body = {})
        : method(std::move(method)), path(std::move(path)), file(std::move(file)), status(status),
          bearer(std::move(bearer)), queryToken(std::move(queryToken)), body(std::move(body)) {}
    std::string method;
    std::string path;
    std::string file;
    int status = 200;
    std::string bearer;
    std::string queryToken;
    std::string body; // answered when there is no file
    // Only requests whose query holds each of these fields with that value.
    std::map<std::string, std::string> query;
    // How many requests the route answers; every one when negative.
    int times = -1;
    // Sends only that many bytes of the body; all when negative.
    int cut = -1;
    std::string type = "application/json";
};

// A GET route on `path` for queries holding `query`, answering `body`.
inline Route Answer(std::string path, std::map<std::string, std::string> query, std::string body,
                    int status = 200) {
    Route route("GET", std::move(path), {}, status, {}, {}, std::move(body));
    route.query = std::move(query);
    return route;
}

// One request as the stand-in logged it.
struct Request {
    std::string method, path, query, body;
    std::map<std::string, std::string> headers; // names in lower case
    // "none" without an OAuth 1.0a signature, else "valid" or "invalid".
    std::string oauth1;
    // The query without the OAuth 1.0a fields, in the order sent.
    std::string PlainQuery() const {
        std::string plain;
        std::size_t start = 0;
        while (start <= query.size()) {
            std::size_t end = query.find('&', start);
            if (end == std::string::npos)
                end = query.size();
            const std::string field = query.substr(start, end - start);
            if (!field.empty() && field.rfind("oauth_", 0) != 0)
                plain += (plain.empty() ? "" : "&") + field;
            start = end + 1;
        }
        return plain;
    }
};

// An account with the tokens the stand-in expects ("at-1", refresh "rt-1")
// whose cache folder is <photos>/<site>/account.
class TokenAccount : public oauthtest::FakeTokenAccount {
public:
    using FakeTokenAccount::FakeTokenAccount;
    QXResult AppendRelativeFolder(LQXPath& path) override {
        std::lock_guard lock(mutex);
        return path.Append(site) && path.Append(L"account") ? QXResult::Ok : QXResult::False;
    }
};

// What a run over the pages of an album gave: one entry per page for the
// download, the parse and the next-page token after it.
struct LoadedPages {
    std::vector<QXResult> downloads;
    std::vector<QXResult> parses;
    std::vector<std::wstring> tokens;
    QXPhotoAlbumList albums;
    QXPhotoItemList items;
};

// An account that holds no OAuth 2.0 tokens (of an OAuth 1.0a site, say).
class OtherKindAccount : public TokenAccount {
public:
    using TokenAccount::TokenAccount;
    QXResult GetRefreshToken(std::wstring&) override { return QXResult::NotImplemented; }
};

// The route, sending only the first `bytes` bytes of its body.
inline Route Cut(Route route, int bytes) {
    route.cut = bytes;
    return route;
}

// A hostile answer of the service and what the album's first page gives:
// the download's result, the parse's when the download was Ok, and how
// many photos the album then holds.
struct HostileCase {
    const char* what;
    Route answer;
    QXResult download;
    QXResult parse;
    std::size_t items;
};

// An answer and what loading it must give.
struct AnswerCase {
    std::string name;
    std::string body;
    int status;
    QXResult download, parse;
    std::size_t albums, items;
    std::wstring albumId = {};
};

// What one download and parse gave.
struct Loaded {
    QXResult download = QXResult::False;
    QXResult parse = QXResult::False;
    QXPhotoAlbumList albums;
    QXPhotoItemList items;
    std::wstring next;
    bool done = false;
};

// A JSON string literal of the text (control characters escaped).
inline std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

inline fs::path Fixture(const std::string& name) {
    return fs::path(GLIMMERBOX_SOURCE_DIR) / "testdata/web-answers" / name;
}

class QXWebLoaderTest : public oauthtest::OAuthEnvironment {
protected:
    // Points the API host `role` of the site at the stand-in.
    void StartApi(const wchar_t* role) {
        StartProvider();
        std::shared_ptr<IQXDirectoryService> directories;
        ASSERT_EQ(GetDirectoryService(directories), QXResult::Ok);
        ASSERT_EQ(directories->AddDirectory(std::make_shared<QXTestPhotosDirectory>(folder.String())),
                  QXResult::Ok);
        m_log = folder.Path() / "api.log";
        m_routes = folder.Path() / "routes.json";
        SetRoutes({});
        m_server.SetCommand({oauthtest::SystemPython(),
                             std::string(GLIMMERBOX_SOURCE_DIR) + "/app/album/testing/answer_fake_server.py",
                             "--log", m_log.string(), "--routes", m_routes.string()});
        ASSERT_TRUE(m_server.Start(&provider.Certificate())) << "the loopback API did not start";
        m_host = L"127.0.0.1:" + std::to_wstring(m_server.Port());
        SetPreference(std::wstring(L"glimmerBox.oauth.host.") + role, m_host);
    }

    void SetRoutes(const std::vector<Route>& routes) {
        std::ostringstream out;
        out << "[";
        for (std::size_t i = 0; i < routes.size(); ++i) {
            const Route& r = routes[i];
            out << (i ? "," : "") << "{\"method\":" << Quoted(r.method) << ",\"path\":" << Quoted(r.path)
                << ",\"status\":" << r.status;
            if (!r.file.empty())
                out << ",\"file\":" << Quoted(r.file);
            else
                out << ",\"body_hex\":" << Quoted(Hex(r.body));
            if (!r.query.empty()) {
                out << ",\"query\":{";
                const char* separator = "";
                for (const auto& [name, value] : r.query) {
                    out << separator << Quoted(name) << ":" << Quoted(value);
                    separator = ",";
                }
                out << "}";
            }
            if (r.times >= 0)
                out << ",\"times\":" << r.times;
            if (r.cut >= 0)
                out << ",\"cut\":" << r.cut;
            out << ",\"type\":" << Quoted(r.type);
            if (!r.bearer.empty())
                out << ",\"bearer\":" << Quoted(r.bearer);
            if (!r.queryToken.empty())
                out << ",\"query_token\":" << Quoted(r.queryToken);
            out << "}";
        }
        out << "]";
        std::ofstream(m_routes) << out.str();
        fs::remove(m_log);
    }

    std::vector<Request> Requests() const {
        std::vector<Request> requests;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);) {
            auto document = std::make_shared<QXJSONDocument>();
            if (!ParseJSONUTF8(line.data(), line.size(), document))
                continue;
            Request r;
            std::wstring text;
            auto take = [&](const wchar_t* key, std::string& out) {
                if (GetJSONString(*document, key, text))
                    out = ToUTF8(text);
            };
            take(L"method", r.method);
            take(L"path", r.path);
            take(L"query", r.query);
            take(L"body", r.body);
            take(L"oauth1", r.oauth1);
            const QXJSONValue* headers = nullptr;
            if (GetJSONObject(*document, L"headers", headers))
                for (const auto& member : headers->GetObject())
                    if (member.value.IsString())
                        r.headers[ToUTF8(member.name.GetString())] = ToUTF8(member.value.GetString());
            requests.push_back(std::move(r));
        }
        return requests;
    }

    // "https://127.0.0.1:<port>" + path, as the answers name the stand-in.
    std::string Url(const std::string& path) const { return m_server.Url(path); }

    // Writes `text` to a file of the test's folder; its path.
    std::string Write(const std::string& name, const std::string& text) const {
        const fs::path path = folder.Path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // The fixture's text.
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // A copy of the fixture in which "{HOST}" names the stand-in; its path.
    std::string WithHost(const std::string& fixture) const {
        std::string text = Read(Fixture(fixture));
        const std::string host = "127.0.0.1:" + std::to_string(m_server.Port());
        for (std::size_t at = text.find("{HOST}"); at != std::string::npos; at = text.find("{HOST}", at))
            text.replace(at, 6, host);
        return Write(fs::path(fixture).filename().string(), text);
    }
    // Appends the answers no loader may take badly, each failing its page
    // (its download as `download` says): an empty body, a web page, a
    // number past double, the fixture cut in half and a text nested too
    // deeply.
    static void AddBrokenAnswers(std::vector<AnswerCase>& cases, const std::string& fixture,
                                 const std::wstring& albumId, QXResult download) {
        const std::string whole = Read(Fixture(fixture));
        const std::pair<const char*, std::string> broken[] = {
            {"an empty answer", ""},
            {"a web page", "<html><script>alert(1)</script></html>"},
            {"a number past double", R"({"x": 1e400})"},
            {"a truncated answer", whole.substr(0, whole.size() / 2)},
            {"nested too deeply", std::string(600, '[') + std::string(600, ']')}};
        for (const auto& [name, body] : broken)
            cases.push_back({name, body, 200, download, QXResult::False, 0, 0, albumId});
    }

    // Loads each answer, served by the routes `serve` makes of its file and
    // status, with a fresh loader: the results and counts the case expects,
    // no next page, and nothing written outside the account's cache folder.
    template <class Loader>
    void CheckAnswers(const wchar_t* site, const std::vector<AnswerCase>& cases,
                      const std::function<std::vector<Route>(const std::string& file, int status)>& serve) {
        for (const AnswerCase& c : cases) {
            SCOPED_TRACE(c.name);
            SetRoutes(serve(Write("answer.json", c.body), c.status));
            const auto before = Files();
            Loader loader;
            Loaded loaded = LoadFirst(loader, Account(site), c.albumId);
            EXPECT_EQ(loaded.download, c.download);
            EXPECT_EQ(loaded.parse, c.parse);
            EXPECT_EQ(loaded.albums.size(), c.albums);
            EXPECT_EQ(loaded.items.size(), c.items);
            EXPECT_EQ(loaded.next, L"");
            EXPECT_EQ(WrittenOutside(before, CacheFolder(site)), std::vector<fs::path>());
        }
    }

    // Serves each case's answer alone and runs the loader over the album (at
    // most `maxPages` pages): the results and photo count the case expects,
    // and nothing written outside the account's cache folder. With
    // `onlyFirstPage` the first page must be the only one asked for; else
    // only the first page's results are looked at.
    void CheckHostileAnswers(IQXPhotoAlbumDataLoader& loader, const std::shared_ptr<IQXPhotoAccount>& account,
                             const std::wstring& site, const std::wstring& albumId,
                             const std::vector<HostileCase>& cases, int maxPages = 20,
                             bool onlyFirstPage = true) {
        const auto before = Files();
        for (const HostileCase& c : cases) {
            SCOPED_TRACE(c.what);
            SetRoutes({c.answer});
            const LoadedPages loaded = LoadPages(loader, account, albumId, maxPages);
            if (onlyFirstPage) {
                ASSERT_EQ(loaded.downloads.size(), 1u);
            }
            ASSERT_FALSE(loaded.downloads.empty());
            EXPECT_EQ(loaded.downloads[0], c.download);
            if (c.download == QXResult::Ok) {
                if (onlyFirstPage) {
                    EXPECT_EQ(loaded.parses, std::vector<QXResult>{c.parse});
                } else {
                    ASSERT_FALSE(loaded.parses.empty());
                    EXPECT_EQ(loaded.parses[0], c.parse);
                }
            }
            EXPECT_EQ(loaded.items.size(), c.items);
        }
        EXPECT_EQ(WrittenOutside(before, CacheFolder(site)), std::vector<fs::path>{});
    }

    std::shared_ptr<TokenAccount> Account(const wchar_t* site) {
        return std::make_shared<TokenAccount>(site, L"at-1", L"rt-1");
    }

    // The page file the album loader would use for the album's first page.
    static LQXPath PagePath(IQXPhotoAccount& account, const std::wstring& albumId) {
        LQXPath path;
        EXPECT_TRUE(GetAlbumPageFilePath(account, albumId, 1, path));
        return path;
    }

    // The account's cache folder.
    fs::path CacheFolder(const std::wstring& site) const {
        return folder.Path() / "photos" / ToUTF8(site) / "account";
    }

    // Downloads the first page of the album and parses it, as the loader
    // thread does.
    static Loaded LoadFirst(IQXPhotoAlbumDataLoader& loader, const std::shared_ptr<IQXPhotoAccount>& account,
                            const std::wstring& albumId) {
        Loaded loaded;
        const LQXPath page = PagePath(*account, albumId);
        (void)page.RemoveFile(); // gone already on a fresh folder
        loaded.download = loader.DownloadFirstPage(page, albumId, account);
        loaded.parse =
            loader.ParsePage(page, albumId, account, loaded.albums, loaded.items, loaded.next, loaded.done);
        return loaded;
    }

    // Runs the loader over the album as the album loader does: the first
    // page, then each next page while there is a token and the page parsed,
    // at most `maxPages` pages. Page files are named from page 0 on.
    static LoadedPages LoadPages(IQXPhotoAlbumDataLoader& loader,
                                 const std::shared_ptr<IQXPhotoAccount>& account, const std::wstring& albumId,
                                 int maxPages = 20) {
        LoadedPages loaded;
        std::wstring token;
        for (int number = 0; number < maxPages; ++number) {
            LQXPath page;
            EXPECT_TRUE(GetAlbumPageFilePath(*account, albumId, static_cast<std::uint16_t>(number), page));
            (void)page.RemoveFile(); // a page of an earlier run goes; none on a fresh folder
            const QXResult downloaded = number == 0 ? loader.DownloadFirstPage(page, albumId, account)
                                                    : loader.DownloadNextPage(page, account, token);
            loaded.downloads.push_back(downloaded);
            if (downloaded != QXResult::Ok)
                break;
            bool done = false;
            const QXResult parsed =
                loader.ParsePage(page, albumId, account, loaded.albums, loaded.items, token, done);
            EXPECT_TRUE(done);
            loaded.parses.push_back(parsed);
            loaded.tokens.push_back(token);
            if (parsed != QXResult::Ok || token.empty())
                break;
        }
        return loaded;
    }

    // Every file below the test folder but the stand-in's own.
    std::set<fs::path> Files() const {
        std::set<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
            if (entry.is_regular_file() && entry.path() != m_log && entry.path() != m_routes)
                files.insert(entry.path());
        return files;
    }
    // The files that appeared since `before` outside the cache folder.
    std::vector<fs::path> WrittenOutside(const std::set<fs::path>& before, const fs::path& cache) const {
        std::vector<fs::path> outside;
        for (const fs::path& file : Files()) {
            const std::string text = file.string();
            if (!before.count(file) && text.rfind(cache.string() + "/", 0) != 0)
                outside.push_back(file);
        }
        return outside;
    }

    static std::wstring Text(IQXPhotoBase& object, QXResult (IQXPhotoBase::*get)(std::wstring&)) {
        std::wstring text;
        (void)(object.*get)(text); // the web objects always answer
        return text;
    }
    // "YYYY/MM/DD hh:mm:ss", or "-" for no date.
    static std::string TimeText(IQXPhotoBase& object, QXResult (IQXPhotoBase::*get)(QXDateTime&)) {
        QXDateTime time;
        (void)(object.*get)(time); // likewise
        std::wstring text;
        return FormatDateTime(time, text) ? ToUTF8(text) : "-";
    }
    // The ids of the albums or photos, in order.
    template <typename List> static std::vector<std::wstring> Ids(const List& objects) {
        std::vector<std::wstring> ids;
        for (const auto& object : objects)
            ids.push_back(Text(*object, &IQXPhotoBase::GetId));
        return ids;
    }

    qxtesting::QXTestHttpServer m_server;
    fs::path m_log, m_routes;
    std::wstring m_host;

private:
    static std::string Hex(const std::string& bytes) {
        static const char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned char c : bytes) {
            hex += kDigits[c >> 4];
            hex += kDigits[c & 15];
        }
        return hex;
    }
};

} // namespace loadertest
