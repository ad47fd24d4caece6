// kelo-sim: a simulated Kelo / Zapt-MK2 analyser on a pseudo-terminal (see sim/README.md).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "Scenario.h"
#include "Simulator.h"

namespace {

// Set only once Open has succeeded and cleared once Run has returned, so a signal that comes
// before or after finds a null pointer and does nothing.
sim::TSimulator* g_sim = nullptr;

// Serves SIGINT, SIGTERM and SIGHUP. Run is on the main thread here, so Stop finds no thread to
// join; the byte it writes wakes Run's poll through the pipe, Run returns and main ends, and the
// destructor then closes the terminal and the link.
void onSignal(int) {
  if (g_sim) g_sim->Stop();  // only sets a flag and writes to a pipe
}

// SIGUSR1 turns the reply delay off, and the next SIGUSR1 turns it on again; Run reads the flag
// afresh before each reply.
void onToggleDelay(int) {
  if (g_sim) g_sim->ToggleDelay();  // only flips a lock-free flag
}

const char kUsage[] =
    "usage: kelo-sim [options]\n"
    "  --scenario FILE      analyser state from a scenario file\n"
    "  --seed N             generated state from seed N (default 1)\n"
    "  --slots N            generated state: enabled product slots (default 40)\n"
    "  --samples N          generated state: samples in the log (default 150)\n"
    "  --model N            model code (7 Kelo, 103 Zapt-MK2)\n"
    "  --write-scenario FILE  write the state as a scenario file and exit\n"
    "  --ports DIR          link the terminal into DIR as comN\n"
    "                       (default: $XDG_CONFIG_HOME/kelo-interface/ports with --com)\n"
    "  --com N              COM number of the link (1-255)\n"
    "  --silent             take requests, answer nothing\n"
    "  --silent-after N     after N replies, take requests and answer nothing\n"
    "  --echo               send every byte back, answer nothing\n"
    "  --noise N            N random bytes before each reply\n"
    "  --bad-crc K          every K-th framed reply with a wrong CRC\n"
    "  --drop K             every K-th reply loses one byte\n"
    "  --delay MS           wait MS milliseconds before each reply (SIGUSR1 turns it off / on)\n"
    "  --lose K             every K-th complete request is lost on the line\n"
    "  --baud B             pace the line at B baud (10 bits a byte)\n"
    "  --stop-after N       go away after N replies\n"
    "  --log FILE           log every request (\"-\": standard output)\n";

// Accepts only a whole base-10 number within [lo, hi]. Empty text fails on *text, "12x" fails on
// *end, and a value out of long's range fails on errno; e.g. "0" for --com fails because lo is 1.
bool number(const char* text, long lo, long hi, long& out) {
  char* end = nullptr;
  errno = 0;
  out = std::strtol(text, &end, 10);
  return *text && !*end && !errno && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  sim::TSimOptions options;
  std::string scenario, writeTo;
  // A model of -1 leaves the model of the scenario or generated state as it is.
  long seed = 1, slots = 40, samples = 150, model = -1;
  // Tells an explicit --ports from the default directory chosen later, which is used only together
  // with --com.
  bool portsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Consumes the next argument by advancing i, so the loop never treats an option's value as an
    // option. With no argument left, it exits with status 2 and the usage.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kelo-sim: %s needs %s\n%s", a.c_str(), what, kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    // Exits with status 2 on bad text or a value outside the bounds. The upper bounds keep every
    // value within an int or uint32_t before the casts below.
    auto numeric = [&](long lo, long hi) {
      const char* v = value("a number");
      long out = 0;
      if (!number(v, lo, hi, out)) {
        std::fprintf(stderr, "kelo-sim: %s takes a number from %ld to %ld, not '%s'\n", a.c_str(), lo, hi, v);
        std::exit(2);
      }
      return out;
    };
    // Options are read left to right and a later one wins: "--silent-after 5 --silent" leaves
    // SilentAfter at 0.
    if (a == "--scenario") scenario = value("a file");
    else if (a == "--seed") seed = numeric(0, 0x7FFFFFFF);
    else if (a == "--slots") slots = numeric(0, 200);
    else if (a == "--samples") samples = numeric(0, 65535);
    else if (a == "--model") model = numeric(0, 255);
    else if (a == "--write-scenario") writeTo = value("a file");
    else if (a == "--ports") options.PortDirectory = value("a directory"), portsGiven = true;
    else if (a == "--com") options.ComNumber = static_cast<int>(numeric(1, 255));
    else if (a == "--silent") options.SilentAfter = 0;
    else if (a == "--silent-after") options.SilentAfter = numeric(0, 0x7FFFFFFF);
    else if (a == "--echo") options.Echo = true;
    else if (a == "--noise") options.Noise = static_cast<int>(numeric(0, 800));
    else if (a == "--bad-crc") options.BadCrcEvery = static_cast<int>(numeric(1, 1000000));
    else if (a == "--drop") options.DropEvery = static_cast<int>(numeric(1, 1000000));
    else if (a == "--delay") options.DelayMs = static_cast<int>(numeric(0, 60000));
    else if (a == "--lose") options.LoseEvery = static_cast<int>(numeric(1, 1000000));
    else if (a == "--baud") options.Baud = static_cast<int>(numeric(50, 4000000));
    else if (a == "--stop-after") options.StopAfter = numeric(0, 0x7FFFFFFF);
    else if (a == "--log") options.RequestLog = value("a file");
    else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "kelo-sim: unknown option '%s'\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  // The same seed feeds the generated state and the simulator's noise and dropped-byte positions.
  // A scenario file replaces only the state, so --seed still shapes the faults.
  options.Seed = static_cast<uint32_t>(seed);

  sim::TAnalyserState state;
  if (!scenario.empty()) {
    std::string error;
    if (!sim::LoadScenario(scenario, state, error)) {
      std::fprintf(stderr, "kelo-sim: %s\n", error.c_str());
      return 1;
    }
  } else {
    state = sim::GenerateState(static_cast<uint32_t>(seed), static_cast<int>(slots), static_cast<int>(samples));
  }
  // Applied before the scenario is written, so a file from --write-scenario carries the overridden
  // model.
  if (model >= 0) state.Model = static_cast<uint8_t>(model);
  // Writing a scenario ends the run before any terminal is opened or linked.
  if (!writeTo.empty()) {
    std::string error;
    if (!sim::SaveScenario(writeTo, state, error)) {
      std::fprintf(stderr, "kelo-sim: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise the directory is
  // HOME/.config/kelo-interface/ports.
  if (options.ComNumber && !portsGiven) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    options.PortDirectory = (xdg && *xdg == '/') ? std::string(xdg) : std::string(home ? home : "") + "/.config";
    options.PortDirectory += "/kelo-interface/ports";
  }
  // Checked only after the default is filled in: --com alone is enough, but --ports without --com
  // is refused.
  if (portsGiven && !options.ComNumber) {
    std::fprintf(stderr, "kelo-sim: --ports needs --com N\n");
    return 2;
  }

  sim::TSimulator simulator(std::move(state), options);
  std::string error;
  if (!simulator.Open(error)) {
    std::fprintf(stderr, "kelo-sim: %s\n", error.c_str());
    return 1;
  }
  // Handlers go in only after Open, so a signal can never reach a half-opened simulator.
  g_sim = &simulator;
  // sa_flags stays zero, so there is no SA_RESTART: a signal makes Run's poll return EINTR, and
  // the loop then rechecks FStop.
  struct sigaction sa{};
  sa.sa_handler = onSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  struct sigaction toggle{};
  toggle.sa_handler = onToggleDelay;
  sigaction(SIGUSR1, &toggle, nullptr);
  // Without this, a write to a request log on a closed pipe (for example with "--log -" piped to a
  // reader that has quit) would end the process.
  std::signal(SIGPIPE, SIG_IGN);
  // One line that scripts and tests wait for: the device, then the link when there is one.
  std::printf("kelo-sim ready: %s%s%s\n", simulator.DevicePath().c_str(), simulator.LinkPath().empty() ? "" : " ",
              simulator.LinkPath().c_str());
  std::fflush(stdout);
  // Returns after a stop signal, or after StopAfter replies, in which case Run has already closed
  // the terminal.
  simulator.Run();
  // Cleared before the simulator on the stack is destroyed, so a late signal cannot reach a dead
  // object.
  g_sim = nullptr;
  return 0;
}
