// Checks a document with a real XML parser (libxml2): well-formed, and UTF-8 as it declares.
#pragma once

#include <string>

// Empty when libxml2 accepts the bytes as a well-formed document; otherwise its first error.
std::string XmlWellFormednessError(const std::string& bytes);
