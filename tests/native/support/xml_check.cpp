// libxml2 as the independent judge of what readers' parsers will accept.
#include "tests/native/support/xml_check.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

// Parses bytes in memory with libxml2 and returns either the parser's complaint or the texts of
// named elements. Both entry points forbid network access and silence the parser's own printing.
// Results are copied into std::string, so nothing returned points into the freed document.
std::string XmlWellFormednessError(const std::string& bytes) {
    // libxml2 keeps its last error between calls, so an earlier failure could otherwise be
    // reported here.
    xmlResetLastError();
    xmlDocPtr document = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "document.xml", nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    std::string error;
    if (document == nullptr) {
        const xmlError* last = xmlGetLastError();
        error = last != nullptr && last->message != nullptr ? last->message : "not well-formed";
    }
    xmlFreeDoc(document);
    return error;
}

namespace {

void CollectTexts(xmlNodePtr node, const std::string& name, std::vector<std::string>& texts) {
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(node->name)) {
            xmlChar* content = xmlNodeGetContent(node);
            texts.emplace_back(content != nullptr ? reinterpret_cast<const char*>(content) : "");
            // xmlNodeGetContent allocates the string for its caller, so it is released once
            // copied.
            xmlFree(content);
        }
        // Descends into matches as well: for "a" in <a>x<a>y</a></a> the texts are "xy", then "y".
        CollectTexts(node->children, name, texts);
    }
}

} // namespace

std::vector<std::string> XmlElementTexts(const std::string& bytes, const std::string& name) {
    std::vector<std::string> texts;
    xmlDocPtr document = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "document.xml", nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document != nullptr) {
        CollectTexts(xmlDocGetRootElement(document), name, texts);
    }
    xmlFreeDoc(document);
    return texts;
}
