#include "framework/core/QXXmlEntities.h"

#include <libxml/entities.h>

#include <cstddef>

namespace {

constexpr std::size_t kMaxExpandedBytes = std::size_t{8} << 20;
constexpr std::size_t kMaxExpandedNodes = 1000000;

// What the copies made so far cost.
class Budget {
public:
    // Charges the node and everything below it; false once past a limit.
    bool Charge(const xmlNode* top) {
        const xmlNode* node = top;
        while (node) {
            ++m_nodes;
            if (node->content)
                m_bytes += static_cast<std::size_t>(xmlStrlen(node->content));
            if (node->type == XML_ELEMENT_NODE) {
                for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
                    for (const xmlNode* child = attr->children; child; child = child->next) {
                        ++m_nodes;
                        if (child->content)
                            m_bytes += static_cast<std::size_t>(xmlStrlen(child->content));
                    }
                }
            }
            if (m_nodes > kMaxExpandedNodes || m_bytes > kMaxExpandedBytes)
                return false;
            // Only elements hold children of their own; the children of a
            // reference are its entity, not part of the copy.
            if (node->type == XML_ELEMENT_NODE && node->children) {
                node = node->children;
                continue;
            }
            while (node != top && !node->next)
                node = node->parent;
            node = node == top ? nullptr : node->next;
        }
        return true;
    }

private:
    std::size_t m_bytes = 0;
    std::size_t m_nodes = 0;
};

// Puts copies of the entity's replacement in place of `reference` and frees
// it. `next` is where the walk goes on: the first node put in (so that
// references inside the copies are expanded in turn), or the reference's
// next sibling when the replacement is empty.
bool ReplaceReference(xmlDocPtr document, xmlNodePtr reference, Budget& budget, xmlNodePtr& next) {
    xmlEntityPtr entity = xmlGetDocEntity(document, reference->name);
    if (!entity || entity->etype != XML_INTERNAL_GENERAL_ENTITY)
        return false;
    // The parser keeps the parsed replacement under the entity; an entity it
    // only ever checked (never built) is built from its literal here.
    xmlNodePtr built = nullptr;
    xmlNodePtr source = entity->children;
    if (!source && entity->content && *entity->content)
        source = built = xmlStringGetNodeList(document, entity->content);
    xmlNodePtr first = nullptr;
    bool ok = true;
    for (xmlNodePtr part = source; part; part = part->next) {
        xmlNodePtr copy = xmlDocCopyNode(part, document, 1);
        if (!copy || !budget.Charge(copy)) {
            xmlFreeNode(copy);
            ok = false;
            break;
        }
        // A text copy may be merged into the text before it; the call then
        // answers with that node.
        xmlNodePtr placed = xmlAddPrevSibling(reference, copy);
        if (!placed) {
            xmlFreeNode(copy);
            ok = false;
            break;
        }
        if (!first)
            first = placed;
    }
    if (built)
        xmlFreeNodeList(built);
    if (!ok)
        return false;
    next = first ? first : reference->next;
    xmlUnlinkNode(reference);
    xmlFreeNode(reference); // leaves the entity alone
    return true;
}

// Walks everything below `top` (a document, element or attribute) in
// document order, without recursion on the element depth.
bool ExpandBelow(xmlDocPtr document, xmlNodePtr top, Budget& budget) {
    xmlNodePtr node = top->children;
    xmlNodePtr parent = top;
    while (true) {
        if (!node) {
            if (parent == top)
                return true;
            node = parent->next;
            parent = parent->parent;
            continue;
        }
        if (node->type == XML_ENTITY_REF_NODE) {
            if (!ReplaceReference(document, node, budget, node))
                return false;
            continue;
        }
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
                if (!ExpandBelow(document, reinterpret_cast<xmlNodePtr>(attr), budget))
                    return false;
            }
            if (node->children) {
                parent = node;
                node = node->children;
                continue;
            }
        }
        node = node->next;
    }
}

} // namespace

bool ExpandInternalXMLEntities(xmlDocPtr document) {
    if (!document)
        return true;
    Budget budget;
    return ExpandBelow(document, reinterpret_cast<xmlNodePtr>(document), budget);
}
