// `corvane update` for the benchmark's TLS runs: the same session on the console, trusting one
// more root certificate, the benchmark server's own authority, given on the command line. The
// shipped programs trust only their compiled-in roots; this one is never shipped.
//
//   update_bench --dir FOLDER --trust AUTHORITY.der      (base URL from CORVANE_UPDATE_URL)
#include <cstdio>
#include <string>
#include <vector>

#include "engine/session_thread.h"
#include "engine/update_session.h"
#include "platform/folders.h"
#include "support/text.h"
#include "support/read_small_file.h"
#include "tools/cli/update_command.h"

int main(int argc, char** argv) {
  if (argc != 5 || std::string(argv[1]) != "--dir" || std::string(argv[3]) != "--trust") {
    fputs("uso: update_bench --dir CARPETA --trust AUTORIDAD.der\n", stderr);
    return 2;
  }
  std::string der, reason;
  if (ReadSmallFile(platform::AbsolutePath(Utf8ToWide(argv[4])), &der, &reason) != 1) {
    fprintf(stderr, "no se pudo leer %s\n", argv[4]);
    return 2;
  }
  std::vector<TrustAnchor> anchors(TrustAnchors.begin(), TrustAnchors.end());
  anchors.push_back({reinterpret_cast<const unsigned char*>(der.data()), (uint32_t)der.size()});
  UpdateSessionParams params = DefaultSessionParams(platform::AbsolutePath(Utf8ToWide(argv[2])), u"");
  params.anchors = anchors;
  int code = RunUpdateSessionOnConsole(params, nullptr, stdout, stderr);
  WaitForUpdateSession(4000);
  return code;
}
