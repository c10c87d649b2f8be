#pragma once

#include <libxml/tree.h>

// Replaces every entity reference in the elements and attribute values of a
// document parsed without entity substitution by a copy of the entity's
// replacement, nested references included, so that readers of the document
// see plain text. Only internal general entities (declared with a literal
// value) are expanded.
//
// False, with the document partly expanded (drop it), when a reference names
// an entity that is external or not declared, when a copy cannot be made, or
// when the copies would pass 8 MiB of text or a million nodes in all. The
// limit stops a small file from growing without bound through references to
// a large entity (libxml2's own checks stop nested "laughs" while parsing,
// but not many references to one big entity, which are only pointers until
// something reads them). True for a null document.
bool ExpandInternalXMLEntities(xmlDocPtr document);
