#include "platform/machine/machine.h"

#include "platform/dos/dos.h"

namespace kf {

int RunProgram(Machine& machine, const ProgramMain& main, const std::vector<std::string>& args,
               std::string_view programName) {
  try {
    main(machine, args);
    return 0;
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const RunTimeError& error) {
    machine.host.ConsoleMessage(RunTimeErrorReport(error));
    return RunTimeErrorStatus(error);
  } catch (const KeyScriptExhausted&) {
    machine.host.ConsoleMessage(
        std::string(programName) +
        ": the key script ran out; the program was still waiting for a key\n");
    return kKeyScriptExhaustedStatus;
  }
}

}  // namespace kf
