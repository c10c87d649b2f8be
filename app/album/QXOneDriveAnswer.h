#pragma once

#include "app/album/QXWebAnswerEntry.h"

// Reads a OneDrive folder with its children (the answer of
// items/<id>?expand=children): child folders become albums, JPEG and PNG
// files photos. Ok; False when the document has no "children" array.
// Other children, and those that lack a field (or carry one out of range),
// are passed over.
QXResult ReadOneDriveChildren(const QXJSONValue& document, QXWebAnswerPage& page);
