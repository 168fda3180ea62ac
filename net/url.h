// The update server's base URL taken apart: transport, host, port and the path prefix that every
// request starts with. Nothing else of a URL is understood.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct ParsedUrl {
  bool secure = true;
  std::string host;
  int32_t port = 0;
  std::string basePath;  // begins and ends with "/"

  // Accepts only "https://" and "http://" (byte-exact). False for any other scheme, leaving the
  // record as it was, and false when the host is empty or the port is not above 0, in which case
  // the fields already hold the unusable values.
  bool Parse(std::string_view url);
};
