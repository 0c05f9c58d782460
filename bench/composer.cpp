// Composer costs, run in the GUI session (a display is needed):
// - an auto-save of a 1 MB draft: what a tick costs the main thread (the copy of the model, the
//   draft info, queueing the store step; thread CPU time), beside a plain copy of the model's
//   strings;
// - opening a composer for a reply to a 10-message thread until its window is shown, beside a
//   bare web view loading a page of the same size (real time). The composer's editor here is a
//   plain text view; the web editor's page is not linked into this program.
#include "Composer/Base/VLMComposerEditorPane.h"
#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Manager/VLMComposerMacManager.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Setup/VLMStoreStack.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <gtkmm/init.h>
#include <webkit/webkit.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nova::data::ObjectId;
using nova::data::Transaction;

constexpr std::size_t draft_size = 1 << 20;

// The editor pane of the measurements: a text view holding the page as text.
class BenchPane : public VLMComposerEditorPane {
 public:
  // There is no web page to ask for its text, so the completion runs before this returns and adds
  // no waiting to a save.
  void sync_html(std::function<void()> completion) override { completion(); }
  void focus_editor() override {}

 protected:
  void load_view() override { set_view(std::make_unique<Gtk::TextView>()); }
};

// Holds ids rather than objects: each transaction looks its objects up again from these.
struct World {
  fs::path folder;
  std::shared_ptr<nova::data::Stack> stack;
  ObjectId account, inbox, drafts, last_message, big_draft;
  std::shared_ptr<VLMComposerMacManager> manager = std::make_shared<VLMComposerMacManager>();
};

std::string paragraph_text(std::size_t size) {
  // Whole lines of 70 bytes are added until the size is reached, so the result can run over by up
  // to 69 bytes: 4,000 gives 58 lines or 4,060 bytes, and draft_size gives 14,980 lines or
  // 1,048,600 bytes. A size of 0 gives an empty text.
  std::string html;
  while (html.size() < size) html += "<p>A line of the message being written, long enough to wrap once.</p>\n";
  return html;
}

World& world() {
  // Built once, on the first call, and shared by the composer cases. Both call it before they make
  // a composer, so the default stack, the action runner and the pane factory are in place by then.
  static World w = [] {
    World made;
    made.folder = fs::temp_directory_path() / ("nova-bench-composer-" + std::to_string(::getpid()));
    fs::remove_all(made.folder);
    fs::create_directories(made.folder);
    nova::data::StoreKey key;
    key.fill(3);
    made.stack = vlm_open_store_stack(made.folder / "NovaOSX.sqlite", std::make_shared<nova::data::FixedKeyProvider>(key),
                                      [] { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); });
    nova::data::Stack::set_default_stack(made.stack);
    VLMConfig::shared().app_file_path = (made.folder / "Files").string();
    VLMConfig::shared().app_html_composer_path = (made.folder / "RenderComposer").string();
    made.stack->perform_sync([&](Transaction& t) {
      VLMAccount ann = VLMAccount::create(t);
      ann.set_mail(std::string("ann@example.org"));
      ann.set_accountType(raw_value(account_type::gmail));
      ann.set_accountState(raw_value(account_state::enabled));
      ann.set_order(1);
      made.account = ann.object_id();
      // Each folder type is paired with the address of the field that receives its id, so the
      // messages and the draft below can look their folder up by that id.
      for (auto [type, id] : {std::pair{folder_type::inbox, &made.inbox}, std::pair{folder_type::draft, &made.drafts}}) {
        VLMFolder f = VLMFolder::create(t);
        f.set_folderType(raw_value(type));
        f.set_account(ann);
        *id = f.object_id();
      }
      VLMThread thread = VLMThread::create(t);
      thread.set_account(ann);
      for (int i = 0; i < 10; ++i) {
        VLMMessage m = VLMMessage::create(t);
        m.set_account(ann);
        m.set_thread(thread);
        m.add_to_folders(VLMFolder(t.object(made.inbox)));
        m.set_subject(std::string("Plan"));
        m.set_html(paragraph_text(4000));
        VLMAddress from = VLMAddress::create(t);
        from.set_mail("writer" + std::to_string(i) + "@example.org");
        m.set_from(from);
        // Overwritten in each round, so it ends as the tenth message, the one from writer9, which
        // the reply case answers.
        made.last_message = m.object_id();
      }
      VLMLocalMessage d = VLMLocalMessage::create(t);
      d.set_zguid(std::string("7d1c2e40-0000-4000-8000-0000000be7c4"));
      d.set_local_draft(1);
      d.set_sender(ann);
      d.set_account(ann);
      d.add_to_folders(VLMFolder(t.object(made.drafts)));
      d.set_composerStyle(1);
      d.set_composerType(raw_value(composer_type::editor));
      d.set_html(paragraph_text(draft_size));
      made.big_draft = d.object_id();
      return 0;
    });
    VLMReachability::shared().set_manager(std::make_shared<nova::ScriptedNetworkMonitor>(false));
    // Commands are not carried out here: the block, if there is one, is called at once with an
    // empty optional, so a caller that waits for it can go on.
    VLMComposerViewController::set_action_runner([](VLMActionCommand command) {
      if (command.block) command.block(std::nullopt);
    });
    VLMComposerEditorPane::install_factory([] { return std::make_shared<BenchPane>(); });
    return made;
  }();
  return w;
}

bool gtk_up() {
  static const bool up = [] {
    // gtk_init_check() returns false without a display, where gtk_init() would end the program.
    // The answer is kept, so GTK is set up at most once.
    if (!gtk_init_check()) return false;
    // No Gtk::Application is created here, so gtkmm's wrapper types have to be registered by hand
    // before any gtkmm widget is made.
    Gtk::init_gtkmm_internals();
    return true;
  }();
  return up;
}

void BM_AutoSaveOfOneMegabyteDraft(benchmark::State& state) {
  if (!gtk_up()) {
    state.SkipWithError("no display");
    return;
  }
  World& w = world();
  auto composer = std::make_shared<VLMComposerViewController>();
  composer->create_composer_message(w.big_draft);
  // Runs what opening the draft has queued on the main queue; only then is the composer asked
  // whether it has its message.
  nova::drain_main_queue();
  if (!composer->composer_message()) {
    state.SkipWithError("the draft did not open");
    return;
  }
  for (auto _ : state) {
    bool done = false;
    // Only the call itself is timed. The completion writes to `done`, a local of this iteration,
    // so the iteration waits for it with the clock paused; this also keeps one save from
    // overlapping the next.
    composer->save_draft(draft_save_flags::auto_save(),
                         [&done](const auto&, const std::optional<VLMError>&) { done = true; });
    state.PauseTiming();
    nova::run_main_until([&] { return done; }, std::chrono::seconds(60));
    state.ResumeTiming();
  }
  state.counters["html_bytes"] = static_cast<double>(composer->composer_message()->html().size());
  composer->clean_composer();
}
BENCHMARK(BM_AutoSaveOfOneMegabyteDraft)->Unit(benchmark::kMillisecond);

// The raw baseline: copying the strings the model holds.
void BM_PlainCopyOfTheModelStrings(benchmark::State& state) {
  const std::string html = paragraph_text(draft_size);
  const std::string subject = "Plan";
  for (auto _ : state) {
    std::string html_copy = html;
    std::string subject_copy = subject;
    benchmark::DoNotOptimize(html_copy.data());
    benchmark::DoNotOptimize(subject_copy.data());
  }
}
BENCHMARK(BM_PlainCopyOfTheModelStrings)->Unit(benchmark::kMillisecond);

void BM_OpenReplyComposer(benchmark::State& state) {
  if (!gtk_up()) {
    state.SkipWithError("no display");
    return;
  }
  World& w = world();
  VLMComposerInfo info;
  // The references are made inside a read transaction, where the folder and message can be looked
  // up, and are then used outside it for every launch.
  w.stack->perform_read([&](Transaction& t) {
    info.selected_folder = VLMShadowRef<VLMFolder>(VLMFolder(t.object(w.inbox)));
    info.reply_message = VLMShadowRef<VLMMessage>(VLMMessage(t.object(w.last_message)));
    return 0;
  });
  info.type = composer_type::reply;
  std::size_t page_size = 0;
  for (auto _ : state) {
    w.manager->launch_composer(info);
    std::shared_ptr<VLMComposerViewController> opened;
    // The composer, its window and the mapping of that window may each come later than the launch,
    // so all three are checked on every pass. `opened` is set only once the window is mapped and
    // stays null if the 60 seconds run out, which the code below allows for.
    nova::run_main_until(
        [&] {
          const auto composers = w.manager->composer_view_controllers();
          if (composers.empty() || !composers.front()->window() || !composers.front()->window()->get_mapped()) return false;
          opened = composers.front();
          return true;
        },
        std::chrono::seconds(60));
    state.PauseTiming();
    if (opened && opened->composer_message()) page_size = opened->composer_message()->html().size();
    if (opened) {
      opened->set_force_closing(false);
      opened->sending = true;  // closes at once, without saving
      opened->clean_composer();
      if (auto* window = opened->window()) window->close();
    }
    opened.reset();
    // The next iteration takes the first composer in the manager's list, so this one must have
    // left it by then; otherwise the old window could be taken for the new one.
    nova::run_main_until([&] { return w.manager->composers().empty(); }, std::chrono::seconds(60));
    state.ResumeTiming();
  }
  state.counters["page_bytes"] = static_cast<double>(page_size);
}
// Opening goes through the main loop, where waiting uses no CPU time, so the wall clock is
// reported.
BENCHMARK(BM_OpenReplyComposer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // The signal comes several times during a load, for its start and its commit among others; only
  // the last stage sets the flag.
  if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
}

// The raw baseline: a bare web view in a window loading a page of about the reply composer's
// page size (page_bytes of BM_OpenReplyComposer).
void BM_BareWebViewLoad(benchmark::State& state) {
  if (!gtk_up()) {
    state.SkipWithError("no display");
    return;
  }
  // An argument of 5,800 gives 83 lines or 5,810 bytes, and with the 26 bytes of tags around them
  // a page of 5,836 bytes.
  const std::string page = "<html><body>" + paragraph_text(static_cast<std::size_t>(state.range(0))) + "</body></html>";
  for (auto _ : state) {
    bool loaded = false;
    Gtk::Window window;
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &loaded);
    gtk_window_set_child(window.gobj(), view);
    window.set_default_size(800, 800);
    window.present();
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), "about:blank");
    nova::run_main_until([&] { return loaded; }, std::chrono::seconds(60));
    state.PauseTiming();
    // The new view's floating reference was taken over by the window, so removing the child gives
    // it up while `loaded`, which the signal handler points to, still exists. The drain then runs
    // what is queued before the clock restarts.
    window.unset_child();
    window.hide();
    nova::drain_main_queue();
    state.ResumeTiming();
  }
}
// The size is a fixed number, not read from the reply case: when that case's page_bytes changes,
// it has to be changed here by hand.
BENCHMARK(BM_BareWebViewLoad)->Arg(5800)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
