// Nova's start-up, cold, against a store of 100,000 messages: each run is a new nova process
// with --startup-report, which prints the time from its own start to the main window's first
// frame and, once the start-up operation is done, its peak resident memory. The same run also
// starts a bare Gtk::ApplicationWindow (this program with --bare-window) as the baseline, twice:
// with GTK's defaults, and with the drawing settings nova takes on a machine without a graphics
// device (--bare-window-as-nova-draws; the same as the defaults where there is a device).
//
// Runs inside a desktop session with a Secret Service (the store's key lives there):
//   scripts/gui-session.sh --keyring -- build/bench/bench_startup --benchmark_repetitions=5
// Counters: first_frame_ms (Nova's own clock, from the process's start), spawn_to_frame_ms (this
// program's clock, from the fork to the line arriving), peak_rss_mb and child_cpu_ms (the
// program's CPU time to its end: for nova the whole start-up, for the baseline its first frame).
#include "App/Demo/VLMStartupTiming.h"
#include "Platform/System/SecretKeyProvider.h"
#include "Platform/System/SoftwareDrawing.h"
#include "Store/Setup/VLMStoreStack.h"
#include "support/MessageFixture.h"
#include "support/PipedChild.h"

#include <benchmark/benchmark.h>
#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr int fixture_messages = 100'000;
constexpr int fixture_batch = 100;

std::string self_path;

fs::path data_home() {
  const char* data = std::getenv("XDG_DATA_HOME");
  return data ? fs::path(data) : fs::path(std::getenv("HOME")) / ".local/share";
}

fs::path nova_program() {
  if (const char* set = std::getenv("NOVA_BENCH_NOVA")) return set;
  return fs::canonical(fs::path(self_path)).parent_path().parent_path() / "src/App/nova";
}

// The store nova opens, written once (through the store's own classes, its key in the session's
// Secret Service as nova keeps it).
void make_fixture_store() {
  static bool made = false;
  if (made) return;
  made = true;
  const fs::path file = data_home() / "NovaOSX7/Database/NovaOSX.sqlite";
  if (fs::exists(file)) return;
  fs::create_directories(file.parent_path());
  auto stack = vlm_open_store_stack(file, std::make_shared<nova::secrets::SecretKeyProvider>());
  nova::test::Store store = nova::test::make_fixture_account(stack);
  for (int first = 0; first < fixture_messages; first += fixture_batch) {
    nova::test::insert_with_engine(store, first, fixture_batch);
  }
}

struct StartupFigures {
  double first_frame_ms = -1;
  double spawn_to_frame_ms = -1;
  double peak_rss_kb = -1;
  double child_cpu_ms = -1;  // the program's user and system time, to its end
};

double figure_after(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  return std::strtod(text.c_str() + at + label.size(), nullptr);
}

// How a child ended, for the line that reports a run without figures.
std::string ending_of(int status, bool timed_out) {
  std::string ending = timed_out ? "no output for 120 s, then " : "";
  if (WIFEXITED(status)) return ending + "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return ending + "killed by signal " + std::to_string(WTERMSIG(status));
  return ending + "status " + std::to_string(status);
}

// Runs the program until it ends and reads its figures.
StartupFigures run_once(const std::vector<std::string>& args) {
  int output = -1;
  const auto spawned = std::chrono::steady_clock::now();
  const pid_t pid = nova::bench::spawn_with_piped_output(args, output);
  StartupFigures figures;
  std::string out;
  char buffer[4096];
  bool timed_out = false;
  for (;;) {
    pollfd p{output, POLLIN, 0};
    const int ready = poll(&p, 1, 120'000);
    if (ready == 0) timed_out = true;  // only a hang gets here
    if (ready <= 0) break;
    const ssize_t n = read(output, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
    if (figures.spawn_to_frame_ms < 0 && out.find(" first-frame ") != std::string::npos) {
      figures.spawn_to_frame_ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - spawned).count();
    }
  }
  close(output);
  kill(pid, SIGTERM);
  rusage usage{};
  int status = 0;
  wait4(pid, &status, 0, &usage);
  figures.child_cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
  figures.first_frame_ms = figure_after(out, "first-frame ");
  figures.peak_rss_kb = figure_after(out, "peak-rss ");
  if (figures.first_frame_ms < 0 || figures.peak_rss_kb < 0) {
    std::fprintf(stderr, "no figures from %s (%s) in:\n%s\n", args[0].c_str(), ending_of(status, timed_out).c_str(),
                 out.c_str());
  }
  return figures;
}

void report(benchmark::State& state, const std::vector<std::string>& args) {
  StartupFigures last;
  for (auto _ : state) {
    last = run_once(args);
    if (last.first_frame_ms < 0) {
      state.SkipWithError("the program printed no figures");
      break;
    }
    state.SetIterationTime(last.spawn_to_frame_ms / 1000.0);
  }
  state.counters["first_frame_ms"] = last.first_frame_ms;
  state.counters["spawn_to_frame_ms"] = last.spawn_to_frame_ms;
  state.counters["peak_rss_mb"] = last.peak_rss_kb / 1024.0;
  state.counters["child_cpu_ms"] = last.child_cpu_ms;
}

void BM_NovaColdStartWith100kMessages(benchmark::State& state) {
  make_fixture_store();
  report(state, {nova_program().string(), "--startup-report"});
}
BENCHMARK(BM_NovaColdStartWith100kMessages)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BareApplicationWindow(benchmark::State& state) { report(state, {self_path, "--bare-window"}); }
BENCHMARK(BM_BareApplicationWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BareApplicationWindowAsNovaDraws(benchmark::State& state) {
  report(state, {self_path, "--bare-window-as-nova-draws"});
}
BENCHMARK(BM_BareApplicationWindowAsNovaDraws)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The baseline: a bare application window, its first frame, its peak memory, the end.
int run_bare_window() {
  auto app = Gtk::Application::create("org.novamail.BenchBareWindow", Gio::Application::Flags::NON_UNIQUE);
  std::unique_ptr<Gtk::ApplicationWindow> window;
  app->signal_activate().connect([&] {
    window = std::make_unique<Gtk::ApplicationWindow>();
    app->add_window(*window);
    window->set_default_size(998, 600);
    vlm_on_first_frame(*window, [&] {
      std::printf("bare first-frame %.1f ms\nbare peak-rss %ld kB\n", vlm_process_age_ms(), vlm_peak_rss_kb());
      std::fflush(stdout);
      app->quit();
    });
    window->present();
  });
  char name[] = "bench_startup";
  char* args[] = {name, nullptr};
  return app->run(1, args);
}

}  // namespace

int main(int argc, char** argv) {
  self_path = fs::canonical("/proc/self/exe").string();
  if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) return run_bare_window();
  if (argc > 1 && std::strcmp(argv[1], "--bare-window-as-nova-draws") == 0) {
    nova::draw_without_gl_when_no_graphics_device();
    return run_bare_window();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
