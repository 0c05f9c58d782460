/*
 * Serves the label methods over the caller's Mailbox: a handler finds the mailbox through
 * mailbox_of, parses the JSON body where one is needed, calls the Mailbox and renders the
 * resulting Label as JSON. The rules on names, duplicates and system labels are kept in Mailbox,
 * whose exceptions end a handler before it builds a reply.
 */
#include "gmail/GmailRequest.h"
#include "gmail/GmailRoutes.h"
#include "server/FakeState.h"

namespace nova::google_fake {

using nlohmann::json;

void add_gmail_label_routes(Router& router, FakeState&) {
  // labels.list leaves the counters out, as Gmail does; labels.get carries them.
  router.add("GET", gmail_path("/labels"), "gmail.users.labels.list", Access::bearer, 1, [](CallContext& c) {
    json labels = json::array();
    for (const auto& label : mailbox_of(c).labels()) labels.push_back(label_json(label, std::nullopt));
    return ApiResponse::json(200, {{"labels", labels}});
  });

  router.add("GET", gmail_path("/labels/{id}"), "gmail.users.labels.get", Access::bearer, 1, [](CallContext& c) {
    Mailbox& mailbox = mailbox_of(c);
    const std::string& id = c.path_param("id");
    // The two arguments may be evaluated in either order; both lookups throw not_found for an
    // unknown id, so the answer is the same.
    return ApiResponse::json(200, label_json(mailbox.label(id), mailbox.counts(id)));
  });

  router.add("POST", gmail_path("/labels"), "gmail.users.labels.create", Access::bearer, 5, [](CallContext& c) {
    Mailbox& mailbox = mailbox_of(c);
    const Label& label = mailbox.create_label(label_fields_from(parse_json_body(c.request.body)));
    return ApiResponse::json(200, label_json(label, mailbox.counts(label.id)));
  });

  // labels.update replaces the label, as a PUT does (a field left out is cleared, the name is
  // required); labels.patch changes only the fields it is given.
  struct Change {
    const char* method;
    const char* api_method;
    // A pointer to the Mailbox method lets one handler body serve both verbs.
    const Label& (Mailbox::*apply)(const std::string&, const LabelFields&);
  };
  for (const Change& change : {Change{"PUT", "gmail.users.labels.update", &Mailbox::replace_label},
                               Change{"PATCH", "gmail.users.labels.patch", &Mailbox::update_label}}) {
    // The handler runs after this loop has ended, so it captures its own copy of the member
    // pointer and not a reference to change.
    router.add(change.method, gmail_path("/labels/{id}"), change.api_method, Access::bearer, 5,
               [apply = change.apply](CallContext& c) {
                 Mailbox& mailbox = mailbox_of(c);
                 const std::string& id = c.path_param("id");
                 const Label& label = (mailbox.*apply)(id, label_fields_from(parse_json_body(c.request.body)));
                 // Neither change touches the label's id, so the path's id still finds it for the
                 // counters.
                 return ApiResponse::json(200, label_json(label, mailbox.counts(id)));
               });
  }

  router.add("DELETE", gmail_path("/labels/{id}"), "gmail.users.labels.delete", Access::bearer, 5, [](CallContext& c) {
    mailbox_of(c).delete_label(c.path_param("id"));
    return ApiResponse::no_content();
  });
}

}  // namespace nova::google_fake
