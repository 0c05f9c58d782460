#include "Composer/Recipients/VLMComposerTokenViewController.h"

#include "Composer/Recipients/VLMComposerRecipientsViewController.h"
#include "Composer/Recipients/VLMComposerSuggestionWindowController.h"
#include "Composer/Recipients/VLMRecipientTokenField.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Core/Logging/VLMLog.h"
#include "Formats/Addresses/VLMAddressUtility.h"
#include "Drafts/Model/VLMComposerProxyMessageUtility.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Store/Entities/VLMEntities.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/text.h>

VLMComposerTokenViewController::~VLMComposerTokenViewController() {
  if (field_token_) field_token_->token_delegatex.reset();
}

VLMRecipientTokenField& VLMComposerTokenViewController::field_token() {
  if (!field_token_) {
    field_token_ = Gtk::make_managed<VLMRecipientTokenField>();
    // The row's label without its colon ("To:" names the field "To").
    std::string title = VLMAddressUtility::address_type_label(type);
    if (!title.empty() && title.back() == ':') title.pop_back();
    field_token_->set_title(title);
  }
  return *field_token_;
}

Gtk::Widget* VLMComposerTokenViewController::make_content_field() { return &field_token(); }

VLMSize VLMComposerTokenViewController::content_size() {
  VLMRecipientTokenField& field = field_token();
  const double width = field.get_width();
  if (width <= 0) return {};
  return {width, field.content_height(width)};
}

void VLMComposerTokenViewController::setup_view() {
  VLMComposerSingleRecipientViewController::setup_view();
  VLMRecipientTokenField& field = field_token();
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  const auto self = [weak] { return std::static_pointer_cast<VLMComposerTokenViewController>(weak.lock()); };
  field.on_user_changed = [self] {
    if (auto row = self()) row->user_changed_text();
  };
  field.on_width_changed = [weak] {
    nova::DispatchQueue::main()->async([weak] {
      if (auto row = std::static_pointer_cast<VLMComposerTokenViewController>(weak.lock())) row->height_rule();
    });
  };
  field.on_editing_ended = [self] {
    if (auto row = self()) row->field_token().tokenize();
  };
  auto keys = Gtk::EventControllerKey::create();
  keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  keys->signal_key_pressed().connect(
      [self](guint key, guint, Gdk::ModifierType state) {
        auto row = self();
        return row && row->key_pressed(key, (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK);
      },
      false);
  field.add_controller(keys);
}

void VLMComposerTokenViewController::set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) {
  VLMComposerSingleRecipientViewController::set_composer_message(message);
  VLMRecipientTokenField& field = field_token();
  field.token_delegatex.reset();
  VLMRecipientTokens objects;
  if (message) {
    for (const auto& address : message->recipients_of_type(type)) objects.emplace_back(address);
  }
  field.set_objects(objects);
  field.token_delegatex = std::static_pointer_cast<VLMComposerTokenViewController>(shared_from_this());
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak] {
    if (auto row = std::static_pointer_cast<VLMComposerTokenViewController>(weak.lock())) row->height_rule();
  });
}

void VLMComposerTokenViewController::control_text_did_change() {
  height_rule();
  write_recipients();
}

std::vector<VLMComposerAddress> VLMComposerTokenViewController::should_add_objects(const VLMRecipientTokens& objects) {
  std::vector<VLMComposerAddress> kept;
  for (const VLMRecipientToken& object : objects) {
    if (const auto* address = std::get_if<VLMComposerAddress>(&object)) {
      kept.push_back(*address);
      continue;
    }
    for (auto& address : VLMRecipientTokenizer::addresses_of_text(std::get<std::string>(object))) {
      save_contact(address);
      kept.push_back(std::move(address));
    }
  }
  return kept;
}

void VLMComposerTokenViewController::save_contact(const VLMComposerAddress& address) {
  const std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
  if (!stack) return;
  stack->perform_async(
      [mail = address.mail(), name = address.name()](nova::data::Transaction& t) {
        VLMContactUtility::insert_contacts(mail, name, "", "", "App", static_cast<std::int16_t>(contact_address_type::app), "",
                                           false, t);
      },
      [] {}, [](const std::exception_ptr&) {});
}

void VLMComposerTokenViewController::write_recipients() {
  const auto& message = composer_message();
  if (!message || !field_token_) return;
  std::vector<VLMComposerAddress> addresses = VLMRecipientTokenizer::addresses(field_token_->objects());
  if (message->recipients_of_type(type) == addresses) return;
  message->set_recipients_of_type(type, std::move(addresses));
  message->mark_modified();
}

std::size_t VLMComposerTokenViewController::edited_token_index(std::size_t caret) const {
  if (!field_token_) return 0;
  return VLMRecipientTokenizer::edited_token_index(field_token_->objects(), caret);
}

std::optional<std::string> VLMComposerTokenViewController::edited_token_text(std::size_t caret) const {
  if (!field_token_) return std::nullopt;
  return VLMRecipientTokenizer::edited_token_text(field_token_->objects(), caret);
}

bool VLMComposerTokenViewController::replace_edited_token(nova::data::ObjectId contact, std::size_t caret) {
  VLMRecipientTokenField& field = field_token();
  VLMRecipientTokens objects = field.objects();
  const std::size_t index = VLMRecipientTokenizer::edited_token_index(objects, caret);
  if (index >= objects.size()) return false;
  const std::shared_ptr<nova::data::Stack> stack = nova::data::Stack::default_stack();
  if (!stack) return false;
  std::optional<VLMComposerAddress> address;
  try {
    address = stack->perform_read([&](nova::data::Transaction& t) {
      return VLMComposerProxyMessageUtility::create_composer_contact(VLMContact::cast(t.object(contact)));
    });
  } catch (const std::exception& error) {
    log_error(std::string("replace_edited_token ") + error.what());
  }
  if (!address) return false;
  objects[index] = *address;
  field.set_objects(objects);
  write_recipients();
  control_text_did_change();
  if (auto list = suggestions(false)) list->close_suggestions();
  return true;
}

std::shared_ptr<VLMComposerSuggestionWindowController> VLMComposerTokenViewController::suggestions(bool make) {
  auto pane = single_recipient_delegatex.lock();
  if (!pane) return nullptr;
  if (!pane->suggestion_window_controller && make) {
    pane->insert_window_controller(VLMComposerSuggestionWindowController::make(pane));
  }
  return pane->suggestion_window_controller;
}

void VLMComposerTokenViewController::user_changed_text() {
  control_text_did_change();
  // Read after the change has settled (the caret moves after the text).
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak] {
    auto row = std::static_pointer_cast<VLMComposerTokenViewController>(weak.lock());
    if (!row || !row->field_token_) return;
    const auto text = row->edited_token_text(row->field_token_->caret());
    if (!text) return;
    if (auto list = row->suggestions(true)) list->show_suggestions(*text, row);
  });
}

bool VLMComposerTokenViewController::key_pressed(unsigned key, bool shifted) {
  switch (key) {
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      if (auto list = suggestions(false)) list->select_previous();
      return true;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      if (auto list = suggestions(false)) list->select_next();
      return true;
    case GDK_KEY_Escape:
      if (auto list = suggestions(false)) list->close_suggestions();
      return true;
    case GDK_KEY_BackSpace:
      return field_token().edit_last_token();
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_Tab: {
      if (key == GDK_KEY_Tab && shifted) return false;
      auto list = suggestions(false);
      const auto contact = list ? list->selected_contact() : std::nullopt;
      if (contact) {
        replace_edited_token(*contact, field_token().caret());
        return true;
      }
      if (key == GDK_KEY_Tab) return false;
      field_token().tokenize();
      return true;
    }
    default:
      return false;
  }
}
