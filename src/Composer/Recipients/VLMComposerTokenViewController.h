// An address row of a composer (to, cc, bcc or reply-to): its content field is a token field.
// Every change of the tokens is written into the message as the recipients of the row's type
// (marking it modified only when the list differs); typed addresses are also kept as "App"
// contacts, in the background. While the user types, the row drives the pane's suggestion list:
// it shows and refilters it, moves its selection with the arrow keys, takes the selected contact
// with Return or Tab and closes it with Escape. Main thread only.
#pragma once

#include "Composer/Recipients/VLMComposerSingleRecipientViewController.h"
#include "Composer/Recipients/VLMRecipientTokens.h"
#include "Platform/Data/Object.h"

#include <optional>
#include <string>
#include <vector>

class VLMRecipientTokenField;
class VLMComposerSuggestionWindowController;

class VLMComposerTokenViewController : public VLMComposerSingleRecipientViewController {
 public:
  using VLMComposerSingleRecipientViewController::VLMComposerSingleRecipientViewController;
  ~VLMComposerTokenViewController() override;

  VLMRecipientTokenField& field_token();

  Gtk::Widget* make_content_field() override;
  VLMSize content_size() override;
  // The height rule, then write_recipients.
  void control_text_did_change() override;
  void setup_view() override;

  // Keeps the message and shows its recipients of the row's type; writes nothing back.
  void set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) override;

  // What a tokenizing keeps: the addresses as they are, each text as its addresses, each of
  // those saved as a contact.
  std::vector<VLMComposerAddress> should_add_objects(const VLMRecipientTokens& objects);
  // The field's addresses into the message, when they differ from its list of that type.
  void write_recipients();
  // The object under the caret (`caret` in the field's units: a chip counts one).
  std::size_t edited_token_index(std::size_t caret) const;
  std::optional<std::string> edited_token_text(std::size_t caret) const;
  // Puts the contact in place of the object under the caret and closes the suggestions; false
  // when the caret is past the objects or the contact has no mail.
  bool replace_edited_token(nova::data::ObjectId contact, std::size_t caret);

  // A key of the field, before the field sees it: true when it is consumed.
  bool key_pressed(unsigned key, bool shifted);

 private:
  // The pane's suggestion list, made when missing; null without a pane.
  std::shared_ptr<VLMComposerSuggestionWindowController> suggestions(bool make);
  void user_changed_text();
  static void save_contact(const VLMComposerAddress& address);

  VLMRecipientTokenField* field_token_ = nullptr;
};
