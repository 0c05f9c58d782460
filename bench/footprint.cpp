// The whole desktop footprint of Nova while a big Inbox syncs: Nova on a fresh profile against
// google-fake on loopback, whose Inbox holds 10,000 generated threads with bodies of 2 to 20 kB.
// A first launch (the headless demo) signs in (the service approves the consent page), runs the
// first sync (the newest threads) and ends; the second launch, the one measured, refreshes the
// Inbox at its start, which pages every thread ("sync done"), and goes on to the cycle's first
// tick; the run ends once that refresh is over too (Nova's CPU time stands still for a while
// after "inbox_sync" is in its log). Once the start's refresh is over, the reader moves down the
// list four threads (keys through the X server; NOVA_BENCH_READ_THREADS asks for another
// number). Throughout, this program samples /proc/<pid>/smaps_rollup of Nova's process and of every process below it (WebKit's web and network processes, their sandbox's launchers).
// The baseline of the same run: a bare window holding one bare web view (this program with
// --bare-web-view) showing a page of text of 20 kB, sampled the same way until it has shown it.
//
// Runs inside a desktop session with a Secret Service:
//   scripts/gui-session.sh --keyring -- build/bench/bench_footprint
// (NOVA_BENCH_NOVA names another build of Nova to measure instead.)
// Counters: main_peak_rss_mb (Nova's process), tree_peak_pss_mb (the largest sum of the PSS of
// Nova's process and all below it at one sample), web_processes (the most at one sample).
// With NOVA_BENCH_SMAPS naming a folder, the measured launch's /proc/<pid>/smaps of Nova and of
// every process below it go there at Nova's peak ("peak-<pid>-<name>") and at the end
// ("end-<pid>-<name>"), for a breakdown of where the memory goes.
#include "support/FakeProcess.h"
#include "support/GoogleClient.h"
#include "support/PipedChild.h"
#include "support/ProcessTree.h"
#include "support/TestPaths.h"

#include <benchmark/benchmark.h>
#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <webkit/webkit.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr int inbox_threads = 10'000;
const std::string account = "alice@example.org";

std::string self_path;

struct Peaks {
  long main_rss_kb = 0;
  long tree_pss_kb = 0;
  std::size_t web_processes = 0;
};

// Copies the smaps of the process and of all below it into the folder, each file named
// <label>-<pid>-<process name>.
void save_smaps(pid_t pid, const fs::path& folder, const std::string& label) {
  std::error_code error;
  fs::create_directories(folder, error);
  std::set<pid_t> all = nova::test::descendants_of(pid);
  all.insert(pid);
  for (pid_t one : all) {
    std::string name = nova::test::process_name(one);
    for (char& c : name) {
      if (c == '/' || c == ' ') c = '_';
    }
    std::ifstream in("/proc/" + std::to_string(one) + "/smaps");
    std::ofstream out(folder / (label + "-" + std::to_string(one) + "-" + name));
    out << in.rdbuf();
  }
}

// Where the smaps go (NOVA_BENCH_SMAPS), or none.
std::optional<fs::path> smaps_folder() {
  const char* folder = std::getenv("NOVA_BENCH_SMAPS");
  if (!folder || !*folder) return std::nullopt;
  return fs::path(folder);
}

// One sample of the process and all below it; with a folder, the smaps at each new peak of the
// process (a peak 2 MB above the last one saved).
void sample(pid_t pid, Peaks& peaks, const std::optional<fs::path>& smaps = std::nullopt) {
  const auto rss = nova::test::memory_kb(pid, "Rss");
  if (!rss) return;
  if (smaps && *rss > peaks.main_rss_kb + 2048) save_smaps(pid, *smaps, "peak");
  peaks.main_rss_kb = std::max(peaks.main_rss_kb, *rss);
  long pss = nova::test::memory_kb(pid, "Pss").value_or(0);
  for (pid_t below : nova::test::descendants_of(pid)) pss += nova::test::memory_kb(below, "Pss").value_or(0);
  peaks.tree_pss_kb = std::max(peaks.tree_pss_kb, pss);
  peaks.web_processes = std::max(peaks.web_processes, nova::test::web_processes_of(pid).size());
}

// The process's CPU time in clock ticks (user and system).
long cpu_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  std::string rest = line.substr(line.rfind(')') + 2);
  std::istringstream fields(rest);
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

// Moves down the message list a few threads, as a reader would, so that the viewer shows a
// thread and its pool of page views is used as it is in a session: the keys go to Nova's main
// window through the X server (xdotool), with a pause for each page's slide.
void show_threads(pid_t pid) {
  // The largest visible window of the process: the main window.
  const std::string window = "$(for w in $(xdotool search --onlyvisible --pid " + std::to_string(pid) +
                             "); do xdotool getwindowgeometry --shell $w | tr '\\n' ' '; echo; done"
                             " | awk -F'[= ]' '{print $8*$10, $2}' | sort -n | tail -n 1 | cut -d' ' -f2)";
  const std::string focus = "xdotool windowfocus --sync " + window + " >/dev/null 2>&1";
  if (std::system(focus.c_str()) != 0) std::fprintf(stderr, "no window of Nova to show threads in\n");
  const char* asked = std::getenv("NOVA_BENCH_READ_THREADS");
  const int threads = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 4;
  for (int i = 0; i < threads; ++i) {
    if (std::system("xdotool key Down >/dev/null 2>&1") != 0) break;
    std::this_thread::sleep_for(1s);
  }
}

std::string session_log() {
  const char* state = std::getenv("XDG_STATE_HOME");
  const fs::path folder = state ? fs::path(state) : fs::path(std::getenv("HOME")) / ".local/state";
  std::string text;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    if (entry.is_regular_file() && entry.path().filename().string().rfind("nova", 0) == 0) {
      std::ifstream in(entry.path());
      text.append(std::istreambuf_iterator<char>(in), {});
    }
  }
  return text;
}

// A child with its standard output in a pipe.
struct Child {
  explicit Child(const std::vector<std::string>& args) { pid = nova::bench::spawn_with_piped_output(args, fd); }
  ~Child() {
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 600 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(100'000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    close(fd);
  }
  // Reads what is there within `wait`.
  void read_some(std::chrono::milliseconds wait) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) out.append(buffer, static_cast<size_t>(n));
  }
  pid_t pid = -1;
  int fd = -1;
  std::string out;
};

void report(benchmark::State& state, const Peaks& peaks) {
  state.counters["main_peak_rss_mb"] = peaks.main_rss_kb / 1024.0;
  state.counters["tree_peak_pss_mb"] = peaks.tree_pss_kb / 1024.0;
  state.counters["web_processes"] = static_cast<double>(peaks.web_processes);
}

void BM_NovaSyncsAnInboxOf10kThreads(benchmark::State& state) {
  Peaks peaks;
  Peaks first_launch;
  for (auto _ : state) {
    nova::test::FakeProcess fake(nova::test::fixture("google-fake-mailbox"), {}, "127.0.0.2");
    nova::test::GoogleClient client(fake.host(), fake.port());
    client.control("PUT", "/_fake/consent", {{"approve_as", account}});
    client.control("POST", "/_fake/accounts/" + account + "/generate",
                   {{"threads", inbox_threads}, {"labels", {"INBOX"}}, {"body_bytes", {2048, 20480}}});
    setenv("NOVA_GOOGLE_BASE_URL", fake.base_url().c_str(), 1);
    setenv("NOVA_GRAVATAR_URL", fake.base_url().c_str(), 1);
    setenv("NOVA_OAUTH_CLIENT_ID", "nova-test.apps.googleusercontent.com", 1);
    setenv("NOVA_OAUTH_CLIENT_SECRET", "nova-test-secret", 1);

    const char* other = std::getenv("NOVA_BENCH_NOVA");  // another build of Nova, to compare
    const std::string program = other ? std::string(other) : nova::test::nova_executable().string();
    // The first launch signs in, runs the first sync (the newest threads) and ends (the headless
    // demo); its peaks are counted too.
    const fs::path picture = fs::temp_directory_path() / ("nova-bench-footprint-" + std::to_string(getpid()) + ".png");
    {
      Child first({program, "--headless-demo", "--screenshot", picture.string()});
      const auto began = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - began < 10min && waitpid(first.pid, nullptr, WNOHANG) == 0) {
        first.read_some(100ms);
        sample(first.pid, first_launch);
      }
      fs::remove(picture);
      if (first.out.find("sync done") == std::string::npos) {
        state.SkipWithError(("the first launch did not sync; Nova said:\n" + first.out).c_str());
        break;
      }
    }
    // The second launch finds the account and refreshes its Inbox, which pages every thread.
    const auto started = std::chrono::steady_clock::now();
    Child nova({program});
    bool synced = false, ticked = false;
    // The refresh is over once Nova has used under 2% of a core for five seconds.
    const double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
    auto still_since = std::chrono::steady_clock::now();
    long still_ticks = 0;
    while (std::chrono::steady_clock::now() - started < 15min) {
      nova.read_some(100ms);
      sample(nova.pid, peaks, smaps_folder());
      const auto now = std::chrono::steady_clock::now();
      if (!synced && nova.out.find("sync done") != std::string::npos) {
        synced = true;
        show_threads(nova.pid);
      }
      if (synced && !ticked && session_log().find("inbox_sync") != std::string::npos) {
        ticked = true;
        still_since = now;
        still_ticks = cpu_ticks(nova.pid);
      }
      if (!ticked) continue;
      const long ticks = cpu_ticks(nova.pid);
      const double seconds = std::chrono::duration<double>(now - still_since).count();
      if (static_cast<double>(ticks - still_ticks) > 0.02 * ticks_per_second * std::max(seconds, 1.0)) {
        still_since = now;
        still_ticks = ticks;
      } else if (seconds >= 5) {
        break;
      }
    }
    if (const auto folder = smaps_folder()) save_smaps(nova.pid, *folder, "end");
    if (!ticked) state.SkipWithError(("no refresh seen; Nova said:\n" + nova.out).c_str());
    state.counters["run_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  report(state, peaks);
  state.counters["first_launch_main_peak_rss_mb"] = first_launch.main_rss_kb / 1024.0;
  state.counters["first_launch_tree_peak_pss_mb"] = first_launch.tree_pss_kb / 1024.0;
}
BENCHMARK(BM_NovaSyncsAnInboxOf10kThreads)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BareWindowWithOneWebView(benchmark::State& state) {
  Peaks peaks;
  for (auto _ : state) {
    Child bare({self_path, "--bare-web-view"});
    const auto started = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> shown;
    while (std::chrono::steady_clock::now() - started < 2min) {
      bare.read_some(100ms);
      sample(bare.pid, peaks);
      if (!shown && bare.out.find("bare page shown") != std::string::npos) shown = std::chrono::steady_clock::now();
      // A few more samples once the page is shown, for what its drawing takes.
      if (shown && std::chrono::steady_clock::now() - *shown > 2s) break;
    }
    if (!shown) state.SkipWithError("the bare web view showed no page");
  }
  report(state, peaks);
}
BENCHMARK(BM_BareWindowWithOneWebView)->Iterations(1)->Unit(benchmark::kSecond);

// The baseline: one window, one web view of its own ephemeral session, a page of 20 kB of text.
int run_bare_web_view() {
  const fs::path page = fs::temp_directory_path() / ("nova-bench-footprint-" + std::to_string(getpid()) + ".html");
  {
    std::ofstream out(page);
    out << "<!DOCTYPE html><html><head><meta charset=utf-8></head><body><pre>";
    std::string line = "quarterly figures meeting the review attached please schedule budget notes\n";
    for (std::size_t written = 0; written < 20480; written += line.size()) out << line;
    out << "</pre></body></html>";
  }
  auto app = Gtk::Application::create("org.novamail.BenchBareWebView", Gio::Application::Flags::NON_UNIQUE);
  std::unique_ptr<Gtk::ApplicationWindow> window;
  app->signal_activate().connect([&] {
    window = std::make_unique<Gtk::ApplicationWindow>();
    app->add_window(*window);
    window->set_default_size(1280, 800);
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr));
    g_object_unref(session);
    gtk_window_set_child(GTK_WINDOW(window->gobj()), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                       if (event != WEBKIT_LOAD_FINISHED) return;
                       std::printf("bare page shown\n");
                       std::fflush(stdout);
                     }),
                     nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), ("file://" + page.string()).c_str());
    window->present();
  });
  char name[] = "bench_footprint";
  char* args[] = {name, nullptr};
  const int status = app->run(1, args);
  fs::remove(page);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  self_path = fs::canonical("/proc/self/exe").string();
  if (argc > 1 && std::strcmp(argv[1], "--bare-web-view") == 0) return run_bare_web_view();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
