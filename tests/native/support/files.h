// Small file helpers for tests: whole files as byte strings, and what a folder tree holds.
#pragma once

#include <map>
#include <string>

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// Every regular file below root, by path relative to root, with its bytes.
std::map<std::string, std::string> TreeContents(const std::string& root);

// A file of tests/native/data in the source tree, byte for byte; throws when it is not there.
std::string ReadTestData(const std::string& name);

// "\n" as the Windows C runtime writes it in text mode.
std::string WithCrlf(const std::string& text);

// Masks what differs from run to run: timestamps "YYYY-MM-DD-hh-mm-ss" become "<TIME>".
std::string MaskTimestamps(const std::string& text);
