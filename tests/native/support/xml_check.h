// Checks a document with a real XML parser (libxml2): well-formed, and UTF-8 as it declares.
#pragma once

#include <string>
#include <vector>

// Empty when libxml2 accepts the bytes as a well-formed document; otherwise its first error.
std::string XmlWellFormednessError(const std::string& bytes);

// The text of every element of the given name, in document order, as a parser decodes it
// (references resolved); empty when the document does not parse.
std::vector<std::string> XmlElementTexts(const std::string& bytes, const std::string& name);
