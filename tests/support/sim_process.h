// kelo-sim as a separate process serving one COM number of a port directory. The
// constructor returns once the simulator has said it is ready (or has failed: `ready` then
// holds what it printed instead).
#pragma once
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sim_binary.h"

class KeloSimProcess {
 public:
  KeloSimProcess(const std::string& ports, int com, std::vector<std::string> args) {
    args.insert(args.begin(), {KeloSimBinary(), "--ports", ports, "--com", std::to_string(com)});
    int out[2];
    if (pipe(out) != 0) std::abort();
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], 1);
      close(out[0]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') ready += c;
    close(out[0]);
  }
  ~KeloSimProcess() { Stop(); }
  KeloSimProcess(const KeloSimProcess&) = delete;
  KeloSimProcess& operator=(const KeloSimProcess&) = delete;

  // Holds the simulator up (SIGSTOP), as an analyser that has hung: the line takes what is
  // sent, nothing is read or answered. Returns once the process is stopped.
  void Hold() {
    if (pid <= 0) return;
    kill(pid, SIGSTOP);
    held = true;
    for (int i = 0; i < 2000 && !Stopped(); ++i) usleep(1000);
  }
  // Lets a held simulator go on (SIGCONT): it takes what was sent meanwhile and answers it.
  void Continue() {
    if (pid <= 0 || !held) return;
    kill(pid, SIGCONT);
    held = false;
    for (int i = 0; i < 2000 && Stopped(); ++i) usleep(1000);
  }

  // Ends the simulator (the device goes away).
  void Stop() {
    if (pid > 0) {
      Continue();  // a stopped process would keep its SIGTERM pending
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
  bool Ready() const { return ready.find("kelo-sim ready") != std::string::npos; }

  std::string ready;
  pid_t pid = -1;

 private:
  // Whether the process is stopped by a signal: state 'T' in /proc/<pid>/stat.
  bool Stopped() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
  }
  bool held = false;
};
