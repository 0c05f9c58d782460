/*
 * Turns a selection of threads into a loaded page. A change from the account manager hops to the
 * main queue, is recorded as the current selection, and gets a web view that slides in while a
 * render operation is queued. The render's completion hops back to the main queue, where its key
 * is compared with `last_thread_zguid`, and one more hop loads the rendered file into the view.
 * The view pool, its `in_use` flags, `current_view` and each view's `selection_key` tie these
 * steps together, so they must be set before the render is asked for. Messages from the pages come
 * back through a gate per view.
 */
#include "Viewer/Detail/VLMDetailFullWebViewController.h"

#include "Accounts/Manager/VLMAccountManager.h"
#include "Actions/Manager/VLMActionManager.h"
#include "Shell/Menus/VLMAppMenu.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Operations/VLMBaseOperation.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "List/InboxZero/VLMInboxZeroImageManager.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/UI/FileReveal.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Viewer/Detail/VLMDetailPageStack.h"
#include "Viewer/Detail/VLMDetailStoreRead.h"
#include "Sync/Attachments/VLMAttachmentsMessageOperation.h"
#include "Sync/Attachments/VLMAttachmentsThreadOperation.h"
#include "Viewer/Attachments/VLMViewerAttachmentManager.h"
#include "Viewer/Page/VLMDetailWebViewMaker.h"
#include "Viewer/Render/VLMThreadMacWebDetailDataOperation.h"

#include <gtkmm/eventcontrollermotion.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

namespace {

// Fills the entries left empty, so the rest of the class calls them without checking. The account
// manager, preferences and notification centre are resolved here, at construction, while the
// lambdas look up their shared managers only when called. `clock` is the exception: it stays as
// given and goes on to the page stack.
VLMDetailViewerServices viewer_complete_services(VLMDetailViewerServices services) {
  if (!services.account_manager) services.account_manager = VLMAccountManager::shared();
  if (!services.preferences) services.preferences = &VLMPreferenceData::shared();
  if (!services.notifications) services.notifications = &nova::NotificationCenter::default_center();
  if (!services.inbox_zero_image) services.inbox_zero_image = [] { return VLMInboxZeroImageManager::shared().current_image(); };
  if (!services.reveal) services.reveal = [](const std::filesystem::path& file) { nova::ui::reveal_file(file); };
  if (!services.run_action) services.run_action = [](VLMActionCommand command) { VLMActionManager::shared().run_action(std::move(command)); };
  if (!services.run) services.run = [](std::shared_ptr<VLMRunActionInfo> info) { VLMActionManager::shared().run(info); };
  if (!services.get_icon) {
    services.get_icon = [](const std::string& mail, const std::string& name, bool fetch, VLMIconManager::IconCompletion done) {
      VLMIconManager::shared().get_icon(mail, name, false, fetch, std::move(done));
    };
  }
  if (!services.thread_attachments_op) {
    services.thread_attachments_op = [](const VLMThread& thread, VLMAttachmentManager::Completion done) -> VLMOperationPtr {
      return VLMAttachmentManager::shared().fetch_thread_attachments_op(thread, attachment_type_filter::all, false, std::move(done));
    };
  }
  if (!services.message_attachments_op) {
    services.message_attachments_op = [](const VLMMessage& message, VLMAttachmentManager::Completion done) -> VLMOperationPtr {
      return VLMAttachmentManager::shared().fetch_message_attachments_op(message, attachment_type_filter::all, false, std::move(done));
    };
  }
  if (!services.downloads_folder) services.downloads_folder = [] { return VLMPathUtility::downloads_directory_url(); };
  if (!services.icon_folder) {
    services.icon_folder = []() -> std::optional<std::filesystem::path> {
      // Read at each call, so the answer follows the configuration as it is then; an unset path
      // gives no folder instead of an empty path.
      const auto& folder = VLMConfig::shared().app_render_icon_path;
      if (!folder) return std::nullopt;
      return std::filesystem::path(*folder);
    };
  }
  if (!services.message_menu_items) services.message_menu_items = [](const VLMMessage& message) { return vlm_message_menu_items(message); };
  return services;
}

}  // namespace

// Hands a page view's messages to the viewer only while that view is the current page and has
// the document in place that it was asked for: a page sliding out, or an older page still in
// place of the one asked for, must not reply to, star or label the thread just shown, nor take
// the images meant for the new page.
class VLMDetailFullWebViewController::PageGate : public VLMDetailPageDelegate {
 public:
  // Weak because the viewer owns its gates through `gates_`; a strong pointer here would form a
  // cycle and keep both alive.
  PageGate(std::weak_ptr<VLMDetailFullWebViewController> viewer) : viewer_(std::move(viewer)) {}
  // Null until make_web_view() fills it in, since the maker needs the gate before the view exists.
  // Messages that arrive in between are dropped by current().
  VLMDetailWKWebView* view = nullptr;

  void handle_page_command(const nlohmann::json& command) override {
    if (auto viewer = current()) viewer->handle_page_command(command);
  }
  void fetch_detail_message_attachments_op(const VLMShadowRef<VLMMessage>& message,
                                           const std::optional<std::filesystem::path>& folder) override {
    if (auto viewer = current()) viewer->fetch_detail_message_attachments_op(message, folder);
  }
  void open_link(const std::string& url) override {
    if (auto viewer = current()) viewer->open_link(url);
  }
  void open_mailto(const std::string& url) override {
    if (auto viewer = current()) viewer->open_mailto(url);
  }

 private:
  // Gives the viewer only if the message may be passed on, and null otherwise. After a switch from
  // view A to view B, A's gate finds `current_view == B`, so a star clicked on the page sliding
  // out has no effect. The shared pointer returned also keeps the viewer alive for the length of
  // the forwarded call.
  std::shared_ptr<VLMDetailFullWebViewController> current() const {
    auto viewer = viewer_.lock();
    return viewer && view && viewer->current_view == view && view->shows_asked_document() ? viewer : nullptr;
  }
  std::weak_ptr<VLMDetailFullWebViewController> viewer_;
};

VLMDetailFullWebViewController::VLMDetailFullWebViewController() : VLMDetailFullWebViewController(VLMDetailViewerServices{}) {}

VLMDetailFullWebViewController::VLMDetailFullWebViewController(VLMDetailViewerServices services)
    : services_(viewer_complete_services(std::move(services))) {}

VLMDetailFullWebViewController::~VLMDetailFullWebViewController() {
  render_queue.cancel_all_operations();
  attachment_detail_queue.cancel_all_operations();
  // Observers are registered by raw pointer and the monitor is shared, so it may outlive this
  // object and must forget it first.
  if (thread_monitor) thread_monitor->remove_observer(this);
  // A GTK popover attached to a parent by hand has to be detached by hand before that parent goes.
  // There is none until a menu has been shown.
  if (page_menu_) page_menu_->unparent();
}

// Works only while a shared_ptr owns the object, so it must not be called from the constructor or
// the destructor. Registrations that need it are therefore made in start().
std::shared_ptr<VLMDetailFullWebViewController> VLMDetailFullWebViewController::self() {
  return std::static_pointer_cast<VLMDetailFullWebViewController>(shared_from_this());
}

void VLMDetailFullWebViewController::load_view() {
  auto stack = std::make_unique<VLMDetailPageStack>(services_.clock);
  // Borrowed pointer, taken before ownership moves to the base in set_view(). It is null until the
  // view is loaded, which apply_appearance() allows for.
  stack_ = stack.get();
  // The menus of the page open where the pointer was last.
  auto motion = Gtk::EventControllerMotion::create();
  // In the capture phase the stack sees the motion before the web views inside it, which could
  // otherwise consume the event. The coordinates are relative to the stack.
  motion->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  motion->signal_motion().connect([this](double x, double y) {
    pointer_x = x;
    pointer_y = y;
  });
  stack_->add_controller(motion);
  set_view(std::move(stack));
}

void VLMDetailFullWebViewController::start() {
  VLMViewController::start();
  services_.account_manager->multi_delegate.add(std::static_pointer_cast<VLMAccountManagerEventProtocol>(self()));
  std::weak_ptr<VLMDetailFullWebViewController> weak = self();
  // The handler holds the viewer weakly, so the subscription does not prolong its life and a late
  // notification finds nothing to call.
  observe_notification("icon_downloaded_noty", [weak](const nova::Notification& notification) {
    if (auto viewer = weak.lock()) viewer->detail_icon_changed(notification);
  });
  VLMViewerAttachmentManager::shared().start_observing(*services_.notifications);
}

// Restyles the whole pool, idle views included, because a view taken back into use is not styled
// again. The current selection is then rendered anew into the same view, without a slide; this
// also cancels a render still under way.
void VLMDetailFullWebViewController::apply_appearance() {
  if (stack_) stack_->set_background_grey(dark_mode ? std::nullopt : std::optional<double>(grigino_sfondo_white_mode));
  for (const auto& view : wk_circular_buffer) apply_web_view_appearance(*view);
  if (current_view) render_threads(last_threads.value_or(VLMThreadRefs{}), *current_view);
}

void VLMDetailFullWebViewController::account_manager_did_change(const VLMAccountRef&, const VLMFolderRef&,
                                                                const VLMThreadRefs& threads, account_manager_change kind,
                                                                bool) {
  // Relies on the declaration order of `account_manager_change`: kinds before `threads` leave the
  // page alone, `threads` and those after it show the selection again. Reordering the enum changes
  // what is ignored here.
  if (static_cast<int>(kind) < static_cast<int>(account_manager_change::threads)) return;
  schedule_show_threads(threads);
}

void VLMDetailFullWebViewController::schedule_show_threads(const VLMThreadRefs& threads) {
  std::weak_ptr<VLMDetailFullWebViewController> weak = self();
  // Runs in a later turn of the main queue, after the account manager's call has returned, with
  // its own copy of the references.
  nova::DispatchQueue::main()->async([weak, threads] {
    if (auto viewer = weak.lock()) viewer->show_threads(threads);
  });
}

// Resets what belonged to the former selection and records the new one before switching, because
// switch_web_view() copies `last_thread_zguid` into the view it takes.
void VLMDetailFullWebViewController::show_threads(const VLMThreadRefs& threads) {
  selected_message_ref = {};
  is_expanded = false;
  if (thread_monitor) thread_monitor->remove_observer(this);
  last_threads = threads;
  last_thread_ref = threads.empty() ? VLMThreadRef() : threads.front();
  // The first thread's zguid identifies the selection. With nothing selected it is the empty
  // string, not an absent value, so the empty page's render, whose key is also empty, still passes
  // the check in render_arrived().
  last_thread_zguid = viewer_read<std::string>(
      [&](nova::data::Transaction& t) {
        VLMThread thread = last_thread_ref.in(t);
        return thread ? thread.zguid() : std::string();
      },
      std::string());
  switch_web_view(threads);
}

void VLMDetailFullWebViewController::switch_web_view(const VLMThreadRefs& threads) {
  if (current_view) {
    // The old view stays `in_use` until its slide ends, so take_web_view() cannot hand back the
    // very page that is about to slide out.
    VLMDetailWKWebView* old_view = current_view;
    VLMDetailWKWebView& fresh = take_web_view();
    fresh.selection_key = last_thread_zguid.value_or("");
    animate_web_view_switch(*old_view, fresh);
    // From here the gates let the new view's messages through and drop the old one's.
    current_view = &fresh;
    render_threads(threads, fresh);
    return;
  }
  VLMDetailWKWebView& first = take_web_view();
  first.selection_key = last_thread_zguid.value_or("");
  current_view = &first;
  render_threads(threads, first);
}

// Looks for an idle view first, then frees one if the pool is full, and only then makes a new one.
// The view returned is marked `in_use`, so a second call before the slide starts cannot return it
// again.
VLMDetailWKWebView& VLMDetailFullWebViewController::take_web_view() {
  (void)view();  // the pool lives in the root view
  // A view comes back empty: the page it showed belongs to a selection already left, and the new
  // one's page takes a while (a long thread's render).
  const auto reuse = [](VLMDetailWKWebView& candidate) -> VLMDetailWKWebView& {
    candidate.clear_page();
    candidate.widget().set_visible(true);
    candidate.in_use = true;
    return candidate;
  };
  for (const auto& candidate : wk_circular_buffer) {
    if (!candidate->in_use) return reuse(*candidate);
  }
  // For example, with A and B still sliding out and C current, the pool holds three. Ending A's
  // slide runs the callback given to slide(), which clears A's `in_use`, and the loop below then
  // returns A.
  if (wk_circular_buffer.size() >= pool_limit) {
    // Every view is in use: the oldest slide ends now and its view comes back.
    Gtk::Widget* oldest = stack_->oldest_leaving();
    if (oldest) stack_->end_slide_of(*oldest);
    for (const auto& candidate : wk_circular_buffer) {
      if (!candidate->in_use) return reuse(*candidate);
    }
  }
  auto made = make_web_view();
  made->in_use = true;
  stack_->add_page(made->widget());
  // The viewer is held weakly since it owns the view and thereby this handler. The hook is called
  // for a finished page in whichever view it loaded, not just the current one.
  made->on_load_changed([weak = std::weak_ptr<VLMDetailFullWebViewController>(self()), view = made.get()](
                            nova::web::LoadEvent event) {
    // Only the end of the page asked for counts: not the empty page of a view taken back into
    // use, nor an older load that ended in its place (the view asks for its page again).
    if (event != nova::web::LoadEvent::finished || !view->shows_page()) return;
    if (auto viewer = weak.lock(); viewer && viewer->on_page_loaded) viewer->on_page_loaded(*view);
  });
  // The pool holds pointers, so growing the vector moves no view: `current_view`, the gates and
  // pending requests keep valid addresses.
  wk_circular_buffer.push_back(std::move(made));
  return *wk_circular_buffer.back();
}

// The gate comes first because the maker takes it as the page's delegate, then learns its view.
// `gates_` keeps it alive as long as the viewer.
std::unique_ptr<VLMDetailWKWebView> VLMDetailFullWebViewController::make_web_view() {
  auto gate = std::make_shared<PageGate>(self());
  auto made = VLMDetailWebViewMaker::make_web_view(gate);
  gate->view = made.get();
  gates_.push_back(std::move(gate));
  apply_web_view_appearance(*made);
  return made;
}

void VLMDetailFullWebViewController::apply_web_view_appearance(VLMDetailWKWebView& page) {
  VLMDetailWebViewMaker::apply_web_view_appearance(page, dark_mode);
}

void VLMDetailFullWebViewController::animate_web_view_switch(VLMDetailWKWebView& old_view, VLMDetailWKWebView& new_view) {
  bool up = false;
  // Without a list attached the slide takes the direction used for moving down.
  if (auto list = detail_delegatex.lock()) up = list->last_message_selection_direction() == message_selection_direction::up;
  // A view leaving in an earlier slide is taken over by this one.
  stack_->end_slide_of(new_view.widget());
  // Set after end_slide_of(), because the callback of a slide this view was leaving in clears the
  // flag.
  new_view.in_use = true;
  new_view.widget().set_visible(true);
  // Only the end of the slide returns the old view to the pool. Capturing it by reference works
  // because views stay in the pool once added.
  stack_->slide(old_view.widget(), new_view.widget(), up, [&old_view] { old_view.in_use = false; });
}

// ---- Render loading ----

void VLMDetailFullWebViewController::render_threads(const VLMThreadRefs& threads, VLMDetailWKWebView& page) {
  // The request carries everything the completion needs by value, so render_completed() can run
  // off the main queue without reading the viewer's fields.
  RenderRequest request;
  request.viewer = self();
  request.view = &page;
  request.first_thread = threads.empty() ? VLMThreadRef() : threads.front();
  struct Facts {
    std::string key;
    bool undownloaded = false;
  };
  const Facts facts = viewer_read<Facts>(
      [&](nova::data::Transaction& t) {
        Facts found;
        VLMThread thread = request.first_thread.in(t);
        if (!thread) return found;
        found.key = thread.zguid();
        // Only a selection of one thread gets its attachments fetched; for several, the flag stays
        // false and the page is shown as rendered.
        if (threads.size() == 1) found.undownloaded = !VLMThreadUtility::get_attachments(thread, 0, 2).empty();
        return found;
      },
      Facts{});
  request.key = facts.key;
  request.fetch_attachments = threads.size() == 1 && facts.undownloaded;

  // A new render makes the former one and the fetches for its page pointless. Both queues run one
  // operation at a time, so leftovers would also hold up the new work.
  render_queue.cancel_all_operations();
  attachment_detail_queue.cancel_all_operations();

  auto operation = std::make_shared<VLMThreadMacWebDetailDataOperation>();
  operation->threads = threads;
  operation->inbox_zero_image_path = services_.inbox_zero_image();
  operation->current_folder = services_.account_manager->my_selected_folder;
  auto list = detail_delegatex.lock();
  operation->inbox_zero = list && list->inbox_zero();
  operation->load_remote_images = remote_images_setting();
  operation->cancel_interrupt_chain = false;
  operation->error_interrupt_chain = false;
  operation->propagate_error_to_parent = false;
  operation->read_queue = render_read_queue;
  // Set before the operation is queued, since it may start as soon as it is added.
  operation->set_complete_block([request](VLMBaseOperation& finished) { render_completed(finished, request); });
  operation->set_queue_priority(nova::QueuePriority::very_high);
  render_queue.add_operation(operation);
}

// A failed or cancelled render ends here and leaves the view as it is. A render that ended without
// a result still goes on as null, so that apply_render_result() can record and log it.
void VLMDetailFullWebViewController::render_completed(VLMBaseOperation& operation, const RenderRequest& request) {
  if (auto error = operation.error()) {
    log_error("error render " + error->text());
    return;
  }
  if (operation.is_cancelled()) return;
  auto result = operation.result().as<VLMRenderResultRef>();
  nova::DispatchQueue::main()->async([request, result = result.value_or(nullptr)] {
    if (auto viewer = request.viewer.lock()) viewer->render_arrived(request, result);
  });
}

// Drops answers for a selection already left: if A was asked for and B has been selected since,
// the request's key is A's while `last_thread_zguid` is B's. Cancelling alone is not enough, as a
// finished render may already be waiting on the main queue.
void VLMDetailFullWebViewController::render_arrived(const RenderRequest& request, const VLMRenderResultRef& result) {
  if (!last_thread_zguid || *last_thread_zguid != request.key) return;
  apply_render_result(result, *request.view);
  if (request.fetch_attachments) fetch_page_attachments(request.first_thread, true, false);
}

void VLMDetailFullWebViewController::apply_render_result(const VLMRenderResultRef& result, VLMDetailWKWebView& page) {
  // Stored before the checks, so a null or failed result replaces the former one too. Readers have
  // to test both the result and its url, as reveal_render_in_finder() does.
  last_render = result;
  has_last_render = true;
  if (!result) {
    log_error("no render_result ");
    return;
  }
  if (result->error) {
    log_error("error render_result " + result->error->text());
    return;
  }
  if (!result->url) {
    log_error("missing url " + VLMError(render_error::missing_render_url).text());
    return;
  }
  // The load comes one hop later: a view taken for another selection by then (a full pool
  // hands back its oldest view at once) does not get this page.
  std::weak_ptr<VLMDetailFullWebViewController> weak = self();
  nova::DispatchQueue::main()->async([weak, view = &page, key = page.selection_key, file = *result->url] {
    auto viewer = weak.lock();
    if (viewer && view->selection_key == key) viewer->load_render_file(*view, file);
  });
}

// Remote images are allowed only when the setting is exactly 1; any other value passes false. The
// setting is read again here, separately from the value given to the render.
void VLMDetailFullWebViewController::load_render_file(VLMDetailWKWebView& page, const std::filesystem::path& file) {
  // What waited for the page before belongs to the page being replaced.
  page_ready = false;
  waiting_attachment_calls.clear();
  // The render scheme grants the page the whole render folder (its Assets and Icons folders
  // are reached by relative paths); nothing outside it.
  if (!page.load_page(file, remote_images_setting() == 1)) log_error("load render file " + file.string());
}

// The spam folder overrides the preference: with the preference at 1, a thread shown from spam
// still gets 0. With no folder selected the preference decides, and an unset preference counts as
// 0.
std::int64_t VLMDetailFullWebViewController::remote_images_setting() {
  const VLMFolderRef folder = services_.account_manager->my_selected_folder;
  const bool spam = viewer_read<bool>(
      [&](nova::data::Transaction& t) {
        VLMFolder found = folder.in(t);
        return found && found.folderType() == static_cast<std::int16_t>(folder_type::spam);
      },
      false);
  if (spam) return 0;
  return services_.preferences->get_integer("pref_auto_load_remote_images").value_or(0);
}

void VLMDetailFullWebViewController::reveal_render_in_finder() {
  // Does nothing until a render has delivered a file.
  if (last_render && last_render->url) services_.reveal(*last_render->url);
}


