// Where kelo-sim is for a test: $KELO_SIM when it names a file, else sim/kelo-sim beside the
// test binary's folder in the build tree.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string KeloSimBinary() {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("KELO_SIM"); env && fs::exists(env)) return env;
  return (fs::read_symlink("/proc/self/exe").parent_path() / "../sim/kelo-sim").string();
}
