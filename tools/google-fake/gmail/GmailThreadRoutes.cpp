/*
 * Serves the thread methods. A thread has no record of its own in the replies: its snippet,
 * history id and labels are worked out from its messages, which Mailbox::thread returns oldest
 * first. The handlers that change labels let Mailbox alter the member messages and then read the
 * thread again for the answer.
 */
#include "core/Clock.h"
#include "gmail/GmailRequest.h"
#include "gmail/GmailRoutes.h"
#include "server/FakeState.h"

namespace nova::google_fake {

using nlohmann::json;

namespace {

// What threads.modify, trash and untrash answer: the thread with its messages' label ids.
json thread_labels_json(const Mailbox& mailbox, const std::string& id) {
  json messages = json::array();
  // An unknown id throws here, before any reply is built. The messages come oldest first.
  for (const auto* message : mailbox.thread(id)) messages.push_back(message_labels_json(*message));
  return {{"id", id}, {"historyId", std::to_string(mailbox.thread_history_id(id))}, {"messages", messages}};
}

}  // namespace

void add_gmail_thread_routes(Router& router, FakeState&) {
  router.add("GET", gmail_path("/threads"), "gmail.users.threads.list", Access::bearer, 10, [](CallContext& c) {
    Mailbox& mailbox = mailbox_of(c);
    // The search runs on messages, but found holds thread ids without repeats, so paging and
    // resultSizeEstimate count threads.
    const auto found = mailbox.list_threads(list_filter(c.request), now_ms());
    const Page page = page_of(c.request, found.size(), 100, 500);
    json out = json::object();
    if (page.end > page.begin) {
      json threads = json::array();
      for (std::size_t i = page.begin; i < page.end; ++i) {
        // Takes in all messages of the thread, not just those that matched the filter.
        const auto members = mailbox.thread(found[i]);
        threads.push_back({{"id", found[i]},
                           {"snippet", members.back()->parsed->snippet},
                           {"historyId", std::to_string(mailbox.thread_history_id(found[i]))}});
      }
      out["threads"] = threads;
    }
    if (page.next_page_token) out["nextPageToken"] = *page.next_page_token;
    out["resultSizeEstimate"] = found.size();
    return ApiResponse::json(200, out);
  });

  router.add("GET", gmail_path("/threads/{id}"), "gmail.users.threads.get", Access::bearer, 10, [](CallContext& c) {
    const FormatRequest format = format_request(c.request);
    return ApiResponse::json(200, thread_json(mailbox_of(c), c.path_param("id"), format));
  });

  router.add("POST", gmail_path("/threads/{id}/modify"), "gmail.users.threads.modify", Access::bearer, 10,
             [](CallContext& c) {
               const auto change = label_change_from(parse_json_body(c.request.body));
               Mailbox& mailbox = mailbox_of(c);
               // The change must come before the reply is built, since thread_labels_json reads
               // labels and history ids from the stored messages.
               mailbox.modify_thread(c.path_param("id"), change);
               return ApiResponse::json(200, thread_labels_json(mailbox, c.path_param("id")));
             });

  router.add("POST", gmail_path("/threads/{id}/trash"), "gmail.users.threads.trash", Access::bearer, 10,
             [](CallContext& c) {
               Mailbox& mailbox = mailbox_of(c);
               mailbox.trash_thread(c.path_param("id"));
               // A trashed thread still exists, as only labels changed, so it can be read back for
               // the answer.
               return ApiResponse::json(200, thread_labels_json(mailbox, c.path_param("id")));
             });

  router.add("POST", gmail_path("/threads/{id}/untrash"), "gmail.users.threads.untrash", Access::bearer, 10,
             [](CallContext& c) {
               Mailbox& mailbox = mailbox_of(c);
               mailbox.untrash_thread(c.path_param("id"));
               return ApiResponse::json(200, thread_labels_json(mailbox, c.path_param("id")));
             });

  router.add("DELETE", gmail_path("/threads/{id}"), "gmail.users.threads.delete", Access::bearer, 20,
             [](CallContext& c) {
               // Erases the member messages, and the thread goes with the last of them; nothing is
               // left to describe, hence the empty reply.
               mailbox_of(c).delete_thread(c.path_param("id"));
               return ApiResponse::no_content();
             });
}

}  // namespace nova::google_fake
