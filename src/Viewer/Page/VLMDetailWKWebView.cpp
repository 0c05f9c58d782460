/*
 * Moves one web view between page files and the empty page, and checks after a load that the
 * document in place is the one asked for. load_page and clear_page record the request in page_url_
 * and refill repeats_left_ before they load; the load events then update committed_ and finished_,
 * and a load that finished on another document leads to ask_again. The dump functions run a script
 * in the page and write its text answer to the Downloads folder.
 */
#include "Viewer/Page/VLMDetailWKWebView.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/System/AtomicFile.h"
#include "Platform/UI/FileReveal.h"
#include "Platform/Web/RenderFolders.h"
#include "Store/Files/VLMPathUtility.h"
#include "Viewer/Html/VLMHtmlRenderUtility.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace {

// A script's answer when it is a text.
std::optional<std::string> text_answer(const std::optional<std::string>& json) {
  if (!json) return std::nullopt;
  try {
    nlohmann::json value = nlohmann::json::parse(*json);
    if (value.is_string()) return value.get<std::string>();
  } catch (const nlohmann::json::exception&) {
  }
  return std::nullopt;
}

// A page id inside a single-quoted script text: letters, digits and "_" as they are, anything
// else as a \u escape, so no id can end the quotes.
std::string quoted_page_id(const std::string& id) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Unsigned, because a negative char would index outside kHex below.
  for (unsigned char c : id) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // replaced again without end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

VLMDetailWKWebView::VLMDetailWKWebView(nova::web::WebViewOptions options)
    : nova::web::WebView(std::move(options)), reveal(nova::ui::reveal_file) {
  watch_loads([this](nova::web::LoadEvent event) { note_load(event); });
}

VLMDetailWKWebView::~VLMDetailWKWebView() {
  *alive_ = false;
  watch_loads(nullptr);  // the web view outlives this part of the object a little
}

namespace {

constexpr const char* kEmptyPage = "about:blank";

// Without a "#", find gives npos and substr returns the whole URL.
std::string without_fragment(const std::string& url) { return url.substr(0, url.find('#')); }

}  // namespace

std::string VLMDetailWKWebView::asked_document() const { return page_url_.empty() ? kEmptyPage : page_url_; }

// Before the first commit committed_ is empty, which does not match even the empty page's
// about:blank.
bool VLMDetailWKWebView::shows_asked_document() const { return committed_ == without_fragment(asked_document()); }

void VLMDetailWKWebView::note_load(nova::web::LoadEvent event) {
  if (event == nova::web::LoadEvent::committed) {
    committed_ = without_fragment(uri());
    // A new document is in place but still loading; without this reset shows_page would go by the
    // finish of the previous one.
    finished_ = false;
    return;
  }
  if (event != nova::web::LoadEvent::finished) return;
  finished_ = true;
  if (shows_asked_document() || repeats_left_ <= 0) return;
  // Looked at again once WebKit has settled: a newer load may be on its way by then.
  std::weak_ptr<bool> alive = alive_;
  nova::DispatchQueue::main()->async([this, alive] {
    // The lock fails once the view is destroyed, and the flag is false from the start of its
    // destructor, so `this` is used only while the view exists.
    if (auto live = alive.lock(); live && *live) ask_again();
  });
}

void VLMDetailWKWebView::ask_again() {
  // All conditions are tested again, since a newer request may have started or even arrived since
  // the check was queued.
  if (is_loading() || shows_asked_document() || repeats_left_ <= 0) return;
  --repeats_left_;
  log_info("page view ended on " + committed_ + " instead of " + asked_document() + ", asked again");
  // The loads are started directly and not through clear_page or load_page, which would refill
  // repeats_left_ and remove the limit. With load_repeats at 3, a fourth wrong finish is left as
  // it is.
  if (page_url_.empty()) {
    load_html("", kEmptyPage);
  } else {
    load_uri(page_url_);
  }
}

bool VLMDetailWKWebView::load_page(const std::filesystem::path& file, bool remote_content) {
  const auto url = nova::web::RenderFolders::shared().url_for(file);
  if (!url) {
    log_error("load_page outside the render folder " + file.string());
    return false;
  }
  // remote_rules_ has no value at first, so the first load sets the rules whatever the flag; later
  // loads set them only when the flag changes.
  if (remote_rules_ != remote_content) {
    nova::web::LoadRules rules;
    rules.only = std::vector<nova::web::LoadRules::Pass>{{std::string(nova::web::kRenderScheme) + ":", false},
                                                         {"data:", true}};
    if (remote_content) {
      rules.only->push_back({"http:", true});
      rules.only->push_back({"https:", true});
    }
    set_load_rules(std::move(rules));
    remote_rules_ = remote_content;
  }
  // Set before the load starts, because the navigation policy and note_load both compare against
  // it.
  page_url_ = *url;
  repeats_left_ = load_repeats;
  load_uri(*url);
  return true;
}

void VLMDetailWKWebView::clear_page() {
  page_url_.clear();
  repeats_left_ = load_repeats;
  load_html("", kEmptyPage);
}

void VLMDetailWKWebView::evaluate_javascript(const std::string& script,
                                             VLMDetailWebViewProtocol::ScriptCompletion completion) {
  // The qualified name reaches the web view's own function; a plain call would enter this override
  // again.
  nova::web::WebView::evaluate_javascript(script, std::move(completion));
}

void VLMDetailWKWebView::write_dump(const std::string& file_name, const std::string& text, const char* log_prefix) {
  const auto downloads = VLMPathUtility::downloads_directory_url();
  if (!downloads) return;
  const std::filesystem::path file = *downloads / file_name;
  try {
    nova::write_file_atomically(file, text);
  } catch (const std::exception& error) {
    log_error(std::string(log_prefix) + error.what());
    return;
  }
  // Reached only after a successful write, and skipped when `reveal` has been set to an empty
  // function.
  if (reveal) reveal(file);
}

void VLMDetailWKWebView::wk_show_message_content(const std::optional<std::string>& zguid) {
  if (!zguid || !VLMPathUtility::downloads_directory_url()) return;
  const std::string script = "vlm_message_content('" + quoted_page_id(VLMHtmlRenderUtility::page_id(*zguid)) + "')";
  // The view calls back only while it exists.
  evaluate_javascript(script, [this](std::optional<std::string> json, std::optional<std::string>) {
    if (auto text = text_answer(json)) write_dump("nova_content.html", *text, "wk_show_message_content ");
  });
}

void VLMDetailWKWebView::wk_show_render() {
  if (!VLMPathUtility::downloads_directory_url()) return;
  evaluate_javascript("document.documentElement.outerHTML.toString()",
                      [this](std::optional<std::string> json, std::optional<std::string>) {
                        auto text = text_answer(json);
                        if (!text) return;
                        // Elsewhere the dumped page has no "log" or "msg" handler, so log calls
                        // become console output and command calls are removed. The match is on
                        // exact text: a call written with other spacing stays as it is.
                        replace_all(*text, "window.webkit.messageHandlers.log.postMessage({log:log});", "console.log(log)");
                        replace_all(*text, "window.webkit.messageHandlers.log.postMessage({err:log});", "console.log(log)");
                        replace_all(*text, "window.webkit.messageHandlers.msg.postMessage(obj);", "");
                        write_dump("nova_render.html", *text, "wk_show_render ");
                      });
}
