#pragma once

#include "framework/core/QXMenuModel.h"

#include <libxml/tree.h>

#include <memory>
#include <string>

// Reads a menu file: an XML document below the resource folder, loaded by
// the locale service's XML loader, so labels may be entity references that
// the DTD of the user's language defines.
//
//     <Root>
//       <Item action="ZoomIn" label="&zoomIn;"/>
//       <Item action="Separator"/>
//       <Folder name="&sort;">
//         <Item action="SortAlbum(date)" label="&byDate;"/>
//         <Item action="Break"/>
//         ...
//       </Folder>
//     </Root>
//
// "Separator" and "Break" (exactly, with case) make a separator and a
// column break; any other non-empty action is an action text. An Item
// without an action ends the reading of its folder (the enclosing folder
// goes on). Other elements and nodes are skipped with what they hold.

// `path` is relative to the resource folder and must stay below it. True
// with the root folder (empty name); false, out untouched, when the file
// cannot be read, is not well-formed, or its document element is not Root.
bool ReadMenuFile(const std::wstring& path, std::shared_ptr<IQXMenuFolder>& root);

// The entries of `element` into `folder`, in document order; always true.
bool ReadMenuFolder(const xmlNode* element, IQXMenuFolder& folder);

// One Item element into `folder`; false when it has no action (or an empty
// one) or the entry could not be added.
bool ReadMenuItem(const xmlNode* element, IQXMenuFolder& folder);
