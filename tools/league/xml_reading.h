// Parsing the plugin's XML with pugixml, which loads no DTD and expands no entity of its own; a
// document that carries a DOCTYPE at all is refused, since the plugin never writes one.
#pragma once

#include <pugixml.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace league {

// A file the tool refuses (cut, half-written, not the plugin's); what() names the file and why.
class RefusedFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The parsed document; throws RefusedFile naming `what` when it does not parse, has a DOCTYPE, or
// its root element is not `root`.
std::unique_ptr<pugi::xml_document> ParseDocument(std::string_view bytes, const std::string& what,
                                                  const char* root);

} // namespace league
