/*
 * Reads a URL from left to right: the scheme sets the transport and its default port, the first
 * slash parts the authority from the path, and a colon in the authority replaces the port. Parse
 * writes each field as it goes and judges host and port only at the end.
 */
#include "net/url.h"

#include <climits>
#include <cstddef>

namespace {

constexpr std::string_view kSecureScheme = "https://";
constexpr std::string_view kPlainScheme = "http://";

// atoi's reading of the text: white space, an optional sign, digits up to the first non-digit.
// Saturates instead of overflowing; any value out of range is unusable as a port anyway.
int32_t LeadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // One past the limit, so that negating gives exactly INT32_MIN; ten times that plus 9 still
    // fits in 64 bits.
    if (value > INT32_MAX) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

bool ParsedUrl::Parse(std::string_view url) {
  std::string_view rest;
  if (url.starts_with(kSecureScheme)) {
    secure = true;
    port = 443;
    rest = url.substr(kSecureScheme.size());
  } else if (url.starts_with(kPlainScheme)) {
    secure = false;
    port = 80;
    rest = url.substr(kPlainScheme.size());
  } else {
    return false;
  }

  std::string_view authority = rest;
  std::string_view path = "/";
  if (size_t slash = rest.find('/'); slash != std::string_view::npos) {
    authority = rest.substr(0, slash);
    path = rest.substr(slash);
  }
  basePath.assign(path);
  if (basePath.empty() || basePath.back() != '/') basePath.push_back('/');

  // The path is already cut off, so a colon in it is not taken for a port. "host:8080" gives 8080;
  // "host:" gives 0, which the return refuses.
  if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
    port = LeadingInteger(authority.substr(colon + 1));
    authority = authority.substr(0, colon);
  }
  host.assign(authority);
  return !host.empty() && port > 0;
}
