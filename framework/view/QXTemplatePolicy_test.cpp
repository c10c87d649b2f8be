// Every page shipped in resources/templates (every *.html below it, also
// pages added later) carries a Content-Security-Policy that forbids frames,
// plug-in objects and scripts from anywhere but the page's own folder, set
// before any element it governs. A frame inside a program page could
// otherwise load a remote document; the host refuses that document's links
// as well, this is the first of the two guards.

#include "framework/view/testing/ShippedTemplates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Changes bytes one for one, so an offset found in the lowered text is valid in the original too;
// Attribute and PolicyProblem depend on that. The unsigned char parameter keeps bytes above 0x7F
// from reaching tolower as negative values, which would be undefined.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The value of attribute `name` in the tag text `tag` (lower-cased tag, the
// value from the original text); empty when absent.
std::string Attribute(const std::string& tag, const std::string& lowerTag, const std::string& name) {
    // Each hit is only a candidate: in the tag of kGood a search for content first meets the value
    // Content-Security-Policy, which follows a quote and not white space, and so moves on to the
    // real attribute.
    for (size_t at = lowerTag.find(name); at != std::string::npos; at = lowerTag.find(name, at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(lowerTag[at - 1])))
            continue;
        size_t p = at + name.size();
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p])))
            ++p;
        // A longer name that merely starts like this one, or a name without '=', does not count;
        // the search goes on one character later.
        if (p >= tag.size() || tag[p] != '=')
            continue;
        ++p;
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p])))
            ++p;
        if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
            const size_t end = tag.find(tag[p], p + 1);
            // The value runs to the same kind of quote that opened it, so the single quotes of
            // 'self' can stand inside double quotes. A quote that is never closed gives an empty
            // value.
            return end == std::string::npos ? std::string() : tag.substr(p + 1, end - p - 1);
        }
        // An unquoted value ends at white space; PolicyProblem cuts the tag before its '>', so the
        // value may also run to the end of the text.
        const size_t end = tag.find_first_of(" \t\r\n>", p);
        return tag.substr(p, end == std::string::npos ? std::string::npos : end - p);
    }
    return {};
}

// The directives of a policy text: name -> its source tokens.
std::map<std::string, std::vector<std::string>> Directives(const std::string& policy) {
    std::map<std::string, std::vector<std::string>> directives;
    std::stringstream parts(policy);
    for (std::string part; std::getline(parts, part, ';');) {
        std::stringstream words(part);
        std::string name;
        // A blank piece, as between two semicolons, has no name to store.
        if (!(words >> name))
            continue;
        std::vector<std::string> tokens{std::istream_iterator<std::string>(words), {}};
        directives.emplace(Lower(name), std::move(tokens)); // the first of a name counts
    }
    return directives;
}

// Sources that keep scripts to the page's own files and inline code.
bool IsLocalScriptSource(const std::string& token) {
    // Works as an allow-list: a host, a scheme such as https: or data:, '*' and keywords not named
    // here are refused. Nonces and hashes are matched by their prefix because the rest varies.
    const std::string t = Lower(token);
    return t == "'self'" || t == "'none'" || t == "'unsafe-inline'" || t == "'unsafe-eval'" ||
           t.rfind("'nonce-", 0) == 0 || t.rfind("'sha256-", 0) == 0 || t.rfind("'sha384-", 0) == 0 ||
           t.rfind("'sha512-", 0) == 0;
}

// Why the page's policy falls short; empty when it does not.
std::string PolicyProblem(const std::string& html) {
    const std::string lower = Lower(html);
    std::string policy;
    size_t policyAt = std::string::npos;
    for (size_t at = lower.find("<meta"); at != std::string::npos; at = lower.find("<meta", at + 1)) {
        const size_t end = lower.find('>', at);
        if (end == std::string::npos)
            break;
        const std::string tag = html.substr(at, end - at);
        const std::string lowerTag = lower.substr(at, end - at);
        // The first policy element found is the one judged; other metas, such as charset or
        // viewport, are passed over.
        if (Lower(Attribute(tag, lowerTag, "http-equiv")) == "content-security-policy") {
            policy = Attribute(tag, lowerTag, "content");
            policyAt = at;
            break;
        }
    }
    if (policyAt == std::string::npos)
        return "no Content-Security-Policy meta element";
    // The first occurrence of each element is enough: if it comes after the policy, so do the
    // later ones. "<frame" does not match inside "<iframe", so both are listed.
    for (const char* element : {"<script", "<iframe", "<frame", "<object", "<embed", "<link"}) {
        const size_t first = lower.find(element);
        if (first != std::string::npos && first < policyAt)
            return std::string("the policy comes after a ") + element + " element";
    }
    const auto directives = Directives(policy);
    // Gives an empty text when every source of the directive passes, otherwise the complaint. The
    // complaint names the directive asked for even when the fallback supplied the sources, so
    // default-src https: is reported as "script-src allows https:".
    auto only = [&](const char* name, const char* fallback, auto&& allowed) -> std::string {
        auto it = directives.find(name);
        if (it == directives.end() && fallback)
            it = directives.find(fallback);
        if (it == directives.end())
            return std::string("no ") + name;
        // An empty source list is refused here, since the loop below would run zero times and
        // accept it.
        if (it->second.empty())
            return std::string(name) + " without sources";
        for (const std::string& token : it->second) {
            if (!allowed(token))
                return std::string(name) + " allows " + token;
        }
        return {};
    };
    auto none = [](const std::string& token) { return Lower(token) == "'none'"; };
    // Frames and objects have no fallback, so a page must write both directives out even if its
    // default-src is 'none'. All three checks run before the loop starts, and the first complaint
    // in this order is returned.
    for (const std::string& problem : {only("frame-src", nullptr, none), only("object-src", nullptr, none),
                                       only("script-src", "default-src", IsLocalScriptSource)}) {
        if (!problem.empty())
            return problem;
    }
    return {};
}

// Puts a charset meta in front of the given head, so PolicyProblem has to pass over an unrelated
// meta element before it reaches the policy.
std::string Page(const std::string& head, const std::string& body = "<p>page</p>") {
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n" + head + "</head>\n<body>" + body +
           "</body>\n</html>\n";
}

const std::string kGood = "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'; "
                          "script-src 'self' 'unsafe-inline'; frame-src 'none'; object-src 'none'\">\n";

// The expected complaints are compared whole, so rewording a message in PolicyProblem means
// changing it here too.
TEST(QXTemplatePolicy, TheCheckFindsWhatAPageLacks) {
    struct Case {
        const char* what;
        std::string html;
        std::string problem; // empty: accepted
    };
    const Case cases[] = {
        {"the policy pages use", Page(kGood), ""},
        {"upper-case names, single quotes",
         Page("<META HTTP-EQUIV='content-security-policy' CONTENT=\"FRAME-SRC 'none'; OBJECT-SRC 'none'; "
              "SCRIPT-SRC 'self'\">"),
         ""},
        {"no policy", Page(""), "no Content-Security-Policy meta element"},
        {"another meta only", Page("<meta name=\"viewport\" content=\"width=device-width\">"),
         "no Content-Security-Policy meta element"},
        {"frames allowed",
         Page("<meta http-equiv=\"Content-Security-Policy\" content=\"object-src 'none'; script-src "
              "'self'\">"),
         "no frame-src"},
        {"frames from anywhere",
         Page("<meta http-equiv=\"Content-Security-Policy\" content=\"frame-src *; object-src 'none'; "
              "script-src 'self'\">"),
         "frame-src allows *"},
        {"objects allowed",
         Page(
             "<meta http-equiv=\"Content-Security-Policy\" content=\"frame-src 'none'; script-src 'self'\">"),
         "no object-src"},
        {"remote scripts",
         Page("<meta http-equiv=\"Content-Security-Policy\" content=\"frame-src 'none'; object-src 'none'; "
              "script-src 'self' https://cdn.example.com\">"),
         "script-src allows https://cdn.example.com"},
        {"scripts from any https address",
         Page("<meta http-equiv=\"Content-Security-Policy\" content=\"frame-src 'none'; object-src 'none'; "
              "default-src https:\">"),
         "script-src allows https:"},
        {"data scripts",
         Page("<meta http-equiv=\"Content-Security-Policy\" content=\"frame-src 'none'; object-src 'none'; "
              "script-src 'self' data:\">"),
         "script-src allows data:"},
        {"no script rule at all",
         Page(
             "<meta http-equiv=\"Content-Security-Policy\" content=\"frame-src 'none'; object-src 'none'\">"),
         "no script-src"},
        {"policy after a script", Page("<script src=\"js/page.js\"></script>\n" + kGood),
         "the policy comes after a <script element"},
        {"policy after a frame", Page("", "<iframe src=\"https://example.com/\"></iframe>" + kGood),
         "the policy comes after a <iframe element"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PolicyProblem(c.html), c.problem) << c.what;
}

TEST(QXTemplatePolicy, EveryShippedPageForbidsFramesObjectsAndRemoteScripts) {
    const fs::path folder = ShippedTemplatesFolder();
    // Without this check the directory iterator would throw on a missing folder.
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Lowered so that a page named with .HTML is checked as well.
        const std::string extension = Lower(entry.path().extension().string());
        if (!entry.is_regular_file() || (extension != ".html" && extension != ".htm"))
            continue;
        // A file that cannot be opened reads as empty text and so fails with the missing-policy
        // complaint instead of being passed over.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string html{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(PolicyProblem(html), "") << entry.path();
    }
}

} // namespace
