#pragma once

// The token of the application's photos folder (the photo cache and the
// thumbnails of local files), filed by the application's directory provider.
inline constexpr const wchar_t* kQXDirPhotos = L"_____QXDIR_Photos_____";
