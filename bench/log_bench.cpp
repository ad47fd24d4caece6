// Reading the sample log into the main window's list, against kelo-sim's analyser.
//  1. CPU-bound: a log of 65535 samples against the unpaced simulator. Prints the window
//     thread's CPU time per sample for the whole reading (exchanges, list insert, texts,
//     progress repaint, message processing), the link's own share measured by a bare run of
//     the same exchanges, the rest, and the resident memory after the reading (target: the
//     rest at most 250 us a sample, 1 % of the 25 ms wire time; at most 40 MB resident).
//  2. Wire-bound: 4000 samples against the simulator paced at 9600 baud; prints measured
//     time, wire time (10 bits a byte, both directions) and their ratio (target: at most 1.02).
// The window is shown (offscreen unless QT_QPA_PLATFORM says otherwise), so every repaint
// really paints. The simulator runs on its own thread and is not counted.
// Usage: bench_log_bench [--samples N] [--paced N]
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "BenchAnalyser.h"
#include "Main.h"
#include "Scenario.h"

namespace {

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double StatusMegabytes(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key) + 1) / 1024.0;
  return 0;
}

// A simulated analyser with a generated log of Samples, and a shown main window whose link
// is attached to it with every product already cached.
struct Bench {
  sim::TAnalyserState state;
  TBenchAnalyser analyser;
  TMainForm* form = nullptr;

  Bench(int baud, int samples) : state(sim::GenerateState(1, 40, samples)), analyser(state, baud) {
    form = new TMainForm(nullptr);
    form->Show();
    Application->ProcessMessages();
    form->Serial->Attach(analyser.port);
    for (int slot = 0; slot < PRODUCT_SLOTS; ++slot) {
      form->Products[slot] = state.Products[slot];
      form->ProductLoaded[slot] = 1;
    }
  }
  ~Bench() { delete form; }
};

// Reads samples 0..Count-1 with the link alone (one full request, then bare ACKs).
void ReadBare(Bench& b, int count) {
  TRecordReader reader(*b.form->Serial, rkSample);
  for (int i = 0; i < count; ++i)
    if (!reader.Read(static_cast<unsigned short>(i))) {
      std::fprintf(stderr, "sample %d failed\n", i);
      std::exit(1);
    }
}

void CpuAndMemory(int samples) {
  double linkCpu = 0;
  {
    // The exchanges alone: the same run of one full request and bare ACKs.
    Bench b(0, samples);
    const double start = ThreadCpuSeconds();
    ReadBare(b, samples);
    linkCpu = ThreadCpuSeconds() - start;
  }
  Bench b(0, samples);
  const double rssBefore = StatusMegabytes("VmRSS:");
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuSeconds();
  b.form->logs_reloadExecute(nullptr);
  const double cpu = ThreadCpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  Application->ProcessMessages();
  const double rssAfter = StatusMegabytes("VmRSS:");
  const int items = b.form->lvLogs->Items->Count();
  if (items != samples) std::fprintf(stderr, "only %d of %d samples listed\n", items, samples);

  const double perSample = cpu / samples * 1e6;
  const double linkPerSample = linkCpu / samples * 1e6;
  std::printf("Unpaced, %d samples (wall %.2f s):\n", samples, wall);
  std::printf("  window thread CPU per sample   %8.1f us\n", perSample);
  std::printf("  of it the exchanges            %8.1f us\n", linkPerSample);
  std::printf("  the rest (list, texts, repaint, messages) %6.1f us = %.2f %% of 25 ms (target <= 1 %%)\n",
              perSample - linkPerSample, (perSample - linkPerSample) / 250.0);
  std::printf("  whole per sample               %.2f %% of 25 ms\n", perSample / 250.0);
  std::printf("  resident memory before %.1f MB, after %.1f MB, peak %.1f MB (target <= 40 MB)\n", rssBefore,
              rssAfter, StatusMegabytes("VmHWM:"));
  std::fflush(stdout);
}

void WireRatio(int samples) {
  {
    // The link alone at this pace, for comparison: its own ratio and CPU.
    const int bare = std::min(samples, 1000);
    Bench b(9600, bare);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    ReadBare(b, bare);
    const double cpu = ThreadCpuSeconds() - cpuStart;
    const double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double wire = (30 + long(bare - 1) * 24) * 10.0 / 9600.0;
    std::printf("Paced at 9600 baud, the link alone, %d samples: ratio %.4f, CPU per sample %.1f us\n", bare,
                measured / wire, cpu / bare * 1e6);
  }
  Bench b(9600, samples);
  const unsigned long exchangesBefore = b.form->Serial->ExchangeCount();
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuSeconds();
  b.form->logs_reloadExecute(nullptr);
  const unsigned long exchanges = b.form->Serial->ExchangeCount() - exchangesBefore;
  const double cpu = ThreadCpuSeconds() - cpuStart;
  const double measured = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (b.form->lvLogs->Items->Count() != samples) std::fprintf(stderr, "not every sample listed\n");
  // The count (5 + 7 bytes), the first sample in full (7 + 23), then a bare ACK and its reply.
  const long bytes = 12 + 30 + long(samples - 1) * 24;
  const double wire = bytes * 10.0 / 9600.0;
  std::printf("Paced at 9600 baud, %d samples: measured %.3f s, wire %.3f s, ratio %.4f (target <= 1.02)\n",
              samples, measured, wire, measured / wire);
  std::printf("  window thread CPU per sample at this pace %.1f us = %.2f %% of 25 ms\n", cpu / samples * 1e6,
              cpu / samples * 1e6 / 250.0);
  // One exchange for the count and one a sample; more means reads failed and were asked again.
  std::printf("  exchanges %lu (%d without a failed read)\n", exchanges, samples + 1);
  std::fflush(stdout);
}

int Option(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  CpuAndMemory(Option(argc, argv, "--samples", MAX_LOG_SAMPLES));
  WireRatio(Option(argc, argv, "--paced", 4000));
  return 0;
}
