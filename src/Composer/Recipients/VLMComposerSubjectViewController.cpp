#include "Composer/Recipients/VLMComposerSubjectViewController.h"

#include "Composer/Recipients/VLMRecipientStyle.h"
#include "Composer/Recipients/VLMSubjectField.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Toolkit/Helpers/VLMTextMeasure.h"

#include <glib.h>
#include <gtkmm/window.h>

#include <cfloat>

VLMComposerSubjectViewController::VLMComposerSubjectViewController()
    : VLMComposerSingleRecipientViewController(recipient_type::subject), subj_font_family(vlm_subject_font_family()) {}

VLMComposerSubjectViewController::~VLMComposerSubjectViewController() {
  if (field_subject_) field_subject_->on_changed = nullptr;
}

VLMSubjectField& VLMComposerSubjectViewController::field_subject() {
  if (!field_subject_) field_subject_ = Gtk::make_managed<VLMSubjectField>();
  return *field_subject_;
}

Gtk::Widget* VLMComposerSubjectViewController::make_content_field() { return &field_subject(); }

VLMSize VLMComposerSubjectViewController::content_size() {
  VLMSubjectField& field = field_subject();
  const double width = field.get_width();
  const std::string text = field.text();
  if (width <= 0 || text.empty()) return {width, 0};
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  gchar* family = g_markup_escape_text(subj_font_family.c_str(), -1);
  const std::string markup = std::string("<span font_family=\"") + family + "\" size=\"" +
                             std::to_string(static_cast<int>(vlm_subject_font_points * 1024)) + "\">" + escaped +
                             "</span>";
  g_free(escaped);
  g_free(family);
  const VLMSize measured = height_for_width(markup, width, FLT_MAX, field.get_pango_context()->gobj());
  return {width, measured.height};
}

void VLMComposerSubjectViewController::setup_view() {
  VLMComposerSingleRecipientViewController::setup_view();
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  field_subject().on_changed = [weak] {
    if (auto row = std::static_pointer_cast<VLMComposerSubjectViewController>(weak.lock())) row->control_text_did_change();
  };
}

void VLMComposerSubjectViewController::control_text_did_change() {
  height_rule();
  write_subject();
  update_window_title();
}

void VLMComposerSubjectViewController::write_subject() {
  const auto& message = composer_message();
  if (!message) return;
  const std::string text = field_subject().text();
  if (message->subject() == text) return;
  message->set_subject(text);
  message->mark_modified();
}

void VLMComposerSubjectViewController::update_window_title() {
  Gtk::Window* shown_in = window();
  if (!shown_in) return;
  const std::string text = field_subject().text();
  shown_in->set_title(text.empty() ? vlm_localized("New Message") : text);
}

void VLMComposerSubjectViewController::set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) {
  VLMComposerSingleRecipientViewController::set_composer_message(message);
  field_subject().set_text(message ? message->subject() : std::string());
  update_window_title();
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak] {
    if (auto row = std::static_pointer_cast<VLMComposerSubjectViewController>(weak.lock())) row->height_rule();
  });
}
