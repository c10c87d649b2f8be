#pragma once

#include "app/album/QXWebAnswerEntry.h"
#include "framework/core/QXJson.h"

#include <cstdint>
#include <optional>
#include <string>

// The Tumblr API answers: the user's information with the blogs (the
// albums) and pages of a blog's photo posts, 20 posts a page. One post with
// several pictures gives one photo per picture.

inline constexpr std::uint32_t kTumblrPostsPerPage = 20;

// The query of the posts request (before signing) at the offset; the
// consumer key is percent-encoded.
std::wstring TumblrPostsQuery(std::uint64_t offset, const std::wstring& apiKey);

// The number N of a page file named "photos_" N ".dat...", as the album
// loader names its page files; none when the name is not of that form or N
// does not fit.
std::optional<std::uint32_t> TumblrPageNumber(const std::wstring& fileName);

// Reads the blogs of a user-information answer as album entries, each with
// the folder picture. A blog that lacks a member is left out; the result is
// that of the last blog: False for one that is not an object. False for an
// answer of another form.
QXResult ReadTumblrBlogs(const QXJSONValue& document, const std::wstring& folderPicture,
                         QXWebAnswerPage& page);

// Reads a page of a blog's posts as photo entries. A page of
// exactly 20 posts stored as page N has a next page: `postsUrl`, '?' and the
// query for the offset 20 × (N + 1); without a page number, none. The
// result is that of the last post (Ok for a page without posts); False for
// an answer of another form.
struct QXTumblrPostsContext {
    std::wstring postsUrl;
    std::wstring apiKey;
    std::optional<std::uint32_t> pageNumber;
};
QXResult ReadTumblrPosts(const QXJSONValue& document, const QXTumblrPostsContext& context,
                         QXWebAnswerPage& page);
