// libxml2 as the independent judge of what readers' parsers will accept.
#include "tests/native/support/xml_check.h"

#include <libxml/parser.h>

std::string XmlWellFormednessError(const std::string& bytes) {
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
