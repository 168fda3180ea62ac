// Files the tests hand to the local servers: gzips written into nginx's document folder the way
// the publisher writes them, and the plain file behind the fault server's gzip answers.
#pragma once
#include <cstdint>
#include <string>

// Writes <www>\<site>\<path>.gz ("/"-separated path) holding the gzip of plain, and returns the
// gzip's size.
uint64_t ServeGzip(const std::u16string& www, const std::string& site, const std::string& path,
                   const std::string& plain);

// Writes <www>\<site>\<path> as it is.
void ServeFile(const std::u16string& www, const std::string& site, const std::string& path, const std::string& bytes);

// "scheme://localhost:port/site/".
std::string SiteUrlText(bool secure, int port, const std::string& site);

std::string DigestOf(const std::string& bytes);

// The plain bytes behind the fault server's "/gz-..." and "/flaky-..." answers (FAULT_PLAIN).
std::string FaultPlain();
