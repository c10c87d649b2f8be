#pragma once

#include "app/album/QXWebAnswerEntry.h"

// Reads a Dropbox folder listing (the answer of list_folder): sub-folders
// become albums, photo files photos. Only the answer itself is read: the
// listing's cursor is not followed. Ok; False when the document has no
// "entries" array. Entries of other kinds, files that are not photos and
// photos that lack a field (or carry one out of range) are passed over.
QXResult ReadDropboxListing(const QXJSONValue& document, QXWebAnswerPage& page);
