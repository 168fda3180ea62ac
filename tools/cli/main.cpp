// corvane: the launcher's engine on the command line.
#include <cstdio>
#include <cstdlib>

#include "engine/update_session.h"
#include "platform/console_program.h"
#include "tools/cli/check_command.h"
#include "tools/cli/update_command.h"
#include "tools/common/version_text.h"

namespace {

constexpr char kUsage[] =
    "uso: corvane COMANDO [OPCIONES]\n"
    "\n"
    "  update [--dir CARPETA] [--yes]           pone al día la instalación (por omisión la carpeta\n"
    "                                           actual) desde el servidor de actualizaciones;\n"
    "                                           CORVANE_UPDATE_URL elige otro servidor. Si la\n"
    "                                           carpeta tiene otras cosas y no tiene el juego,\n"
    "                                           pregunta antes (sin terminal, no descarga salvo\n"
    "                                           con --yes)\n"
    "  check --manifest ARCHIVO --folder CARPETA  compara una instalación con una lista de archivos\n"
    "                                           y dice qué habría que descargar, sin cambiar nada\n"
    "  --help                                   muestra esta ayuda\n"
    "  --version                                muestra la versión\n";

}  // namespace

int main(int argc, char** argv) {
  platform::UseUtf8Console();
  std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  std::string command = arguments.empty() ? std::string() : arguments[0];
  if (!arguments.empty()) arguments.erase(arguments.begin());
  if (command == "--help" && arguments.empty()) {
    fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version" && arguments.empty()) {
    fputs(VersionText("corvane").c_str(), stdout);
    return 0;
  }
  if (command == "check") return RunCheckCommand(arguments, stdout, stderr);
  if (command == "update") {
    int code = RunUpdateCommand(arguments, {stdin, platform::IsTerminal(stdin)}, stdout, stderr);
    // A session that did not stop in time is left running; the process must not run its exit
    // handlers under it.
    if (UpdateSessionRunning()) {
      fflush(nullptr);
      std::_Exit(code);
    }
    return code;
  }
  fputs(kUsage, stderr);
  return 2;
}
