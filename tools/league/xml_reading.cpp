// ParseDocument: well-formed, DOCTYPE-free, with the expected root.
#include "tools/league/xml_reading.h"

namespace league {

std::unique_ptr<pugi::xml_document> ParseDocument(std::string_view bytes, const std::string& what,
                                                  const char* root) {
    auto document = std::make_unique<pugi::xml_document>();
    // parse_doctype only keeps a DOCTYPE as a node so that it can be seen and refused; nothing in
    // it is read or applied.
    const pugi::xml_parse_result parsed = document->load_buffer(
        bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_doctype | pugi::parse_declaration,
        pugi::encoding_utf8);
    if (!parsed) {
        throw RefusedFile(what + " is not whole XML (" + parsed.description() + " at byte " +
                          std::to_string(parsed.offset) + "): cut short or half-written");
    }
    for (const pugi::xml_node node : document->children()) {
        if (node.type() == pugi::node_doctype) {
            throw RefusedFile(what + " has a DOCTYPE, which the plugin never writes");
        }
    }
    if (std::string_view(document->document_element().name()) != root) {
        throw RefusedFile(what + " is not the plugin's: its root is <" +
                          std::string(document->document_element().name()) + ">, not <" + root + ">");
    }
    return document;
}

} // namespace league
