#pragma once

#include <string>
#include <vector>

// The '|'-separated fields of an action's arguments, such as the site,
// account and album of "ShowView(PhotoAlbum|site|account|album)". A field
// may hold any text, '|' included (a legal character of folder names), so
// whoever writes an action text encodes each field, and whoever reads one
// splits at every '|' first and then decodes each field.

// The field with '%' written as "%25" and '|' as "%7C".
std::wstring EncodeActionField(const std::wstring& field);

// The fields joined with '|', each encoded.
std::wstring JoinActionFields(const std::vector<std::wstring>& fields);

// Splits at every '|' and decodes "%25" and "%7C" (or "%7c") in each field;
// any other '%' stays as it is. An empty text gives one empty field.
std::vector<std::wstring> SplitActionFields(const std::wstring& arguments);
