// Printing through the interface's print command into a PDF: which messages of a thread are
// printed from which folder, the errors the user is shown, every way the print step can end
// (each frees the interface queue for the next command), the dark sheets and remote images.
#include "PrintFixture.h"

#include "Core/Utilities/VLMDarkModeActive.h"
#include "Platform/Dispatch/Clock.h"
#include "Viewer/Html/VLMHtmlManager.h"
#include "Viewer/Page/VLMDetailWKWebView.h"
#include "Viewer/Print/VLMPrintDataOperation.h"
#include "Viewer/Print/VLMPrintOperation.h"
#include "Viewer/Print/VLMPrintRenderOperation.h"

#include <gtest/gtest.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Runs the interface's print command against a real store and render folder, then judges the print
// by what it leaves behind: the PDF's text, the alerts, the print page and the image requests the
// loopback server saw. A test builds a thread, selects a folder and then prints; the selection
// must come before the print, as it decides which of the thread's messages are printed. Most tests
// go through print_and_follow, which returns once a second command has run behind the print. Two
// tests step in while the print is still under way, one through a manual clock and a held image,
// the other through a timer that answers the dialog.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The positions of the texts in `text`, npos for those missing.
std::vector<std::size_t> positions(const std::string& text, const std::vector<std::string>& parts) {
  std::vector<std::size_t> found;
  for (const std::string& part : parts) found.push_back(text.find(part));
  return found;
}

}  // namespace

// Adds one account with an Inbox, a Drafts and a Spam folder to the fixture's store. The members
// are shadow references, which each later transaction turns back into objects with in(t).
class PrintTest : public VLMPrintFixture {
 protected:
  void SetUp() override {
    VLMPrintFixture::SetUp();
    stack->perform_sync([&](nova::data::Transaction& t) {
      VLMAccount account = make_account(t);
      account_ = VLMShadowRef<VLMAccount>(account);
      inbox = VLMShadowRef<VLMFolder>(make_folder(t, account, folder_type::inbox, "INBOX"));
      drafts = VLMShadowRef<VLMFolder>(make_folder(t, account, folder_type::draft, "DRAFT"));
      spam = VLMShadowRef<VLMFolder>(make_folder(t, account, folder_type::spam, "SPAM"));
    });
  }

  // A thread of messages, one per subject, a minute apart in this order; a subject that starts
  // with "Draft" is a draft (in Drafts), the others lie in `folder`.
  VLMShadowRef<VLMThread> thread_of(const std::vector<std::string>& subjects, const std::string& html = {},
                                    const VLMShadowRef<VLMFolder>& folder = {}) {
    VLMShadowRef<VLMThread> made;
    stack->perform_sync([&](nova::data::Transaction& t) {
      // An empty folder reference falls back to the Inbox.
      VLMFolder shown = (folder ? folder : inbox).in(t);
      VLMFolder draft = drafts.in(t);
      VLMThread thread = make_thread(t, account_.in(t), 0, {shown});
      for (std::size_t i = 0; i < subjects.size(); ++i) {
        // rfind with position 0 can match only at the start: "Draft reply" is a draft, "Reply to
        // Draft" is not.
        const bool is_draft = subjects[i].rfind("Draft", 0) == 0;
        VLMMessage message = add_message(t, thread, static_cast<int>(i), {is_draft ? draft : shown});
        message.set_subject(subjects[i]);
        // The default body repeats the subject, so the printed text tells which message it came
        // from. Given html is shared by all messages of the thread.
        message.set_html(html.empty() ? "<p>Body of " + subjects[i] + "</p>" : html);
      }
      made = VLMShadowRef<VLMThread>(thread);
    });
    return made;
  }
  void select(const VLMShadowRef<VLMFolder>& folder) { accounts->my_selected_folder = folder; }

  // The print page written last.
  std::optional<fs::path> print_page() const {
    for (const auto& entry : fs::recursive_directory_iterator(render()))
      if (entry.path().filename() == VLMPrintDataOperation::page_name) return entry.path();
    return std::nullopt;
  }

  VLMShadowRef<VLMAccount> account_;
  VLMShadowRef<VLMFolder> inbox;
  VLMShadowRef<VLMFolder> drafts;
  VLMShadowRef<VLMFolder> spam;
};

TEST_F(PrintTest, PrintsTheMessagesOfTheFolderItIsPrintedFromOldestFirst) {
  const std::vector<std::string> four = {"Alpha oldest", "Bravo second", "Draft reply", "Charlie third"};
  struct Case {
    const char* name;
    std::vector<std::string> subjects;
    bool from_drafts;
    std::vector<std::string> printed;
    std::vector<std::string> left_out;
  };
  const Case cases[] = {
      {"from the Inbox, no draft", four, false, {"Alpha oldest", "Bravo second", "Charlie third"}, {"Draft reply"}},
      {"from Drafts, only the draft", four, true, {"Draft reply"}, {"Alpha oldest", "Bravo second", "Charlie third"}},
      {"a thread of a draft alone, from the Inbox", {"Draft alone"}, false, {"Draft alone"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the PDF of the row before, so its text cannot pass for this row's. A missing file is
    // no error here.
    fs::remove(pdf());
    const auto thread = thread_of(c.subjects);
    // The thread is built the same way whichever folder is chosen; just this selection makes the
    // first two rows print different messages.
    select(c.from_drafts ? drafts : inbox);
    ASSERT_TRUE(print_and_follow(thread, {}));
    EXPECT_TRUE(alerts(0).empty());
    // Subjects without "fi" or "fl": pdftotext gives those back as ligatures.
    const std::string text = pdf_text();
    // Empty text would satisfy every left_out check below, so a PDF that cannot be read has to
    // stop the test.
    ASSERT_FALSE(text.empty()) << "no PDF text";
    const auto found = positions(text, c.printed);
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_NE(found[i], std::string::npos) << c.printed[i];
      // npos is the largest value, so a missing later text would still pass this comparison; the
      // check above it catches that case.
      if (i > 0) EXPECT_LT(found[i - 1], found[i]) << c.printed[i - 1] << " before " << c.printed[i];
    }
    for (const std::string& absent : c.left_out) EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
}

TEST_F(PrintTest, PrintsOneMessageWhenNoThreadIsGiven) {
  const auto thread = thread_of({"Alpha oldest", "Bravo second"});
  VLMShadowRef<VLMMessage> second;
  stack->perform_sync([&](nova::data::Transaction& t) {
    for (const VLMMessage& m : thread.in(t).messages())
      if (m.subject() == std::string("Bravo second")) second = VLMShadowRef<VLMMessage>(m);
  });
  // With the thread reference empty, the message alone is printed, although its thread holds an
  // older one too.
  ASSERT_TRUE(print_and_follow({}, second));
  const std::string text = pdf_text();
  EXPECT_NE(text.find("Bravo second"), std::string::npos);
  EXPECT_EQ(text.find("Alpha oldest"), std::string::npos);
}

TEST_F(PrintTest, NothingToPrintShowsTheErrorWithoutAnyDialog) {
  // No output file: a print job that started would open the print dialog.
  VLMPrintSettings::set_shared({});
  printer->real = VLMPrintFactory();
  VLMShadowRef<VLMMessage> orphan;
  stack->perform_sync([&](nova::data::Transaction& t) {
    // The message gets an account but no thread, which leads to missing_thread; two empty
    // references give missing_data instead.
    VLMMessage message = VLMMessage::create(t);
    message.set_account(account_.in(t));
    message.set_subject(std::string("No thread"));
    orphan = VLMShadowRef<VLMMessage>(message);
  });
  const std::size_t windows = nova::test::toplevel_windows().size();

  ASSERT_TRUE(print_and_follow({}, {}));
  EXPECT_EQ(alerts(1), std::vector<std::string>{"data_error.missing_data"});
  ASSERT_TRUE(print_and_follow({}, orphan));
  // The alerts are not cleared between the two prints, so the second error is the last of two.
  EXPECT_EQ(alerts(2).back(), "data_error.missing_thread");
  EXPECT_EQ(alerts_answered, 2) << "each error reaches the user as an alert";
  EXPECT_EQ(nova::test::toplevel_windows().size(), windows);
  EXPECT_FALSE(fs::exists(pdf()));
}

// Every way the print step ends without printing: an error for the user, the operation finished
// once, and the interface's next command runs right after.
TEST_F(PrintTest, EveryFailedPrintEndsOnceAndFreesTheQueue) {
  // Without this setting the held image would not be requested, and the page would finish loading
  // instead of hanging.
  set_remote_images(1);
  const std::string held = "<p>held</p><img src=\"" + server.url("/held.png") + "\">";
  const fs::path svg = render() / "drawing.svg";
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // print loads it. Its root is an svg element, which gives the page no body.
  std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>";

  auto clock = std::make_shared<nova::ManualClock>();
  // Time on this clock moves only when a test advances it, so the print's timeout comes in the row
  // that asks for it and not during a slow load in another.
  nova::ScopedClock use(clock);
  auto render_step = [this](VLMBaseOperation& print) -> std::shared_ptr<VLMPrintRenderOperation> {
    // Finds the render step among the print's children by its type; null when the print has none.
    for (const VLMOperationPtr& child : print.children_ops())
      if (auto step = std::dynamic_pointer_cast<VLMPrintRenderOperation>(child)) return step;
    return nullptr;
  };
  auto held_requests = [this] {
    const auto seen = requests();
    return std::count(seen.begin(), seen.end(), std::string("/held.png"));
  };
  // Requests pile up over the rows, so each row waits for the count to rise above its own start.
  // The first two rows load pages without the image and leave it at 0; if the third asks once, the
  // fourth starts at 1 and waits for 2.
  std::ptrdiff_t held_before = 0;
  // The page is loading: its image was asked for and is not answered.
  auto page_held = [&] { return nova::test::wait_until([&] { return held_requests() > held_before; }); };

  struct Case {
    const char* name;
    std::function<VLMOperationPtr()> operation;  // none: the viewer's print of the thread
    std::function<void(VLMBaseOperation&)> while_printing;
    std::string error_domain;
  };
  const Case cases[] = {
      {"the page file is gone before it loads",
       [&] {
         auto step = std::make_shared<VLMPrintRenderOperation>();
         // The "gone" folder is never created, so the load itself fails.
         step->url = render() / "gone" / VLMPrintDataOperation::page_name;
         return step;
       },
       nullptr, "WebKitLoadError"},
      {"a page without a body",
       [&] {
         auto step = std::make_shared<VLMPrintRenderOperation>();
         step->url = svg;
         return step;
       },
       nullptr, "data_error.missing_data"},
      {"the web process ends while the page loads", nullptr,
       [&](VLMBaseOperation& print) {
         // A failed assertion in this lambda leaves only the lambda; the row goes on to the checks
         // after it.
         ASSERT_TRUE(page_held());
         auto step = render_step(print);
         ASSERT_TRUE(step && step->web_view);
         webkit_web_view_terminate_web_process(step->web_view->native());
       },
       VLMPrintRenderOperation::web_process_domain},
      {"the page never finishes loading", nullptr,
       [&](VLMBaseOperation&) {
         ASSERT_TRUE(page_held());
         // The clock moves by the whole timeout at once, and only after the image request has
         // shown that loading is under way.
         clock->advance(VLMPrintSettings::shared().timeout);
       },
       VLMPrintRenderOperation::timeout_domain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row, so that alerts(1) waits for this row's error and the count of one
    // holds.
    effects->alerts.clear();
    held_before = held_requests();
    // An empty function makes the recording printer fall back to the viewer's own factory, which
    // prints the thread below.
    printer->replacement = c.operation;
    const auto thread = thread_of({"Held page"}, held);
    select(inbox);
    ui->print_item(thread, {});
    ASSERT_FALSE(printer->made.empty());
    // Taken right after print_item, which must have made its operation by the time it returns. The
    // printer keeps the operations of all rows, so this row's is the last.
    VLMOperationPtr print = printer->made.back();
    // Queued by hand because print_and_follow would wait for the end of the print before
    // while_printing could act on it.
    auto next = std::make_shared<VLMOperation<bool>>();
    next->set_execute_block([](VLMBaseOperation& operation) { operation.finish(true, std::nullopt); });
    ui->interface_queue.add_operation(next);
    if (c.while_printing) c.while_printing(*print);
    // Passes only if the failed print lets go of the interface queue; otherwise the command behind
    // it would never run.
    ASSERT_TRUE(nova::test::wait_until([&] { return next->is_finished(); }));
    EXPECT_TRUE(print->is_finished());
    ASSERT_TRUE(print->error());
    EXPECT_NE(print->error()->text().find(c.error_domain), std::string::npos) << print->error()->text();
    const auto& shown = alerts(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(), print->error()->text());
  }
  EXPECT_FALSE(fs::exists(pdf()));
}

TEST_F(PrintTest, ThePrintPageCarriesTheDarkSheetsInTheDarkAppearance) {
  set_dark_mode_active(true);
  const auto thread = thread_of({"Alpha oldest"});
  select(inbox);
  ASSERT_TRUE(print_and_follow(thread, {}));
  const auto page = print_page();
  ASSERT_TRUE(page);
  const std::string text = read_text(*page);
  for (const char* sheet : {"BodyTemplatePrintTableDark.css", "BodyTemplatePrintMessageDark.css"}) {
    const std::string dark = VLMHtmlManager::shared().read_resource(sheet);
    ASSERT_FALSE(dark.empty());
    // The whole text of each sheet must stand in the page unchanged; a link to the file would not
    // pass.
    EXPECT_NE(text.find(dark), std::string::npos) << sheet;
  }
  EXPECT_TRUE(fs::exists(pdf()));
}

TEST_F(PrintTest, RemoteImagesLoadOnlyWhenTheSettingAllowsThemOutsideSpam) {
  struct Case {
    const char* name;
    std::int64_t preference;
    bool in_spam;
    bool requested;
  };
  const Case cases[] = {
      {"setting off", 0, false, false},
      {"setting on, in Spam", 1, true, false},
      {"setting on", 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_remote_images(c.preference);
    // Each row asks for a path of its own, as the server keeps the requests of all rows:
    // "/remote-0.png", "/remote-1-spam.png" and "/remote-1.png". With one shared name, a request
    // from an earlier row could count for a later one.
    const std::string image = std::string("/remote-") + std::to_string(c.preference) + (c.in_spam ? "-spam" : "") + ".png";
    const auto thread = thread_of({"With a picture"}, "<p>picture</p><img src=\"" + server.url(image) + "\">",
                                  c.in_spam ? spam : inbox);
    select(c.in_spam ? spam : inbox);
    ASSERT_TRUE(print_and_follow(thread, {}));
    EXPECT_TRUE(alerts(0).empty());
    const auto seen = requests();
    // Compares two truth values, so a request that should not have been made fails just like a
    // missing one.
    EXPECT_EQ(std::find(seen.begin(), seen.end(), image) != seen.end(), c.requested);
  }
}

// Without an output file the print dialog comes up on the main window; cancelling it ends the
// print with nothing shown to the user.
TEST_F(PrintTest, TheDialogOpensOnTheMainWindowAndCancellingEndsThePrint) {
  VLMPrintSettings::set_shared({});
  Gtk::Window main_window;
  main_window.present();
  // The factory asks this function for the dialog's parent. It holds a reference to the local
  // window, which has to outlive the print.
  printer->real = VLMPrintFactory([&main_window] { return &main_window; });
  const auto thread = thread_of({"Alpha oldest"});
  select(inbox);

  // The dialog runs a loop of its own: this watch runs there and answers it.
  GtkWindow* parent = nullptr;
  bool answered = false;
  sigc::connection watch = Glib::signal_timeout().connect(
      [&] {
        GListModel* windows = gtk_window_get_toplevels();
        for (guint i = 0; i < g_list_model_get_n_items(windows) && !answered; ++i) {
          // g_list_model_get_item hands over a reference of its own, which the unref at the end of
          // the loop body gives back.
          auto* window = static_cast<GtkWindow*>(g_list_model_get_item(windows, i));
          if (GTK_IS_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window))) {
            // Read before the response is sent, since answering can close the dialog and end its
            // tie to the parent.
            parent = gtk_window_get_transient_for(window);
            answered = true;
            gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
          }
          g_object_unref(window);
        }
        // Returning false ends the timer once a dialog has been answered; until then it looks
        // again every 20 ms.
        return !answered;
      },
      20);
  ASSERT_TRUE(print_and_follow(thread, {}));
  // If no dialog ever came, the timer would still be running with references to this test's
  // locals.
  watch.disconnect();
  EXPECT_TRUE(answered);
  EXPECT_EQ(parent, main_window.gobj());
  ASSERT_FALSE(printer->made.empty());
  EXPECT_TRUE(printer->made.back()->is_finished());
  // Cancelling counts as a finished print without an error, which is why no alert follows.
  EXPECT_FALSE(printer->made.back()->error());
  EXPECT_TRUE(alerts(0).empty());
  EXPECT_FALSE(fs::exists(pdf()));
}
