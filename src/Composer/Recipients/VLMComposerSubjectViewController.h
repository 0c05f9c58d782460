// The subject row of a composer: a wrapping text field in the subject font. Each change is
// written into the message (marking it modified only when the text differs) and names the
// window: the subject, or "New Message" while it is empty. Main thread only.
#pragma once

#include "Composer/Recipients/VLMComposerSingleRecipientViewController.h"

#include <string>

class VLMSubjectField;

class VLMComposerSubjectViewController : public VLMComposerSingleRecipientViewController {
 public:
  VLMComposerSubjectViewController();
  ~VLMComposerSubjectViewController() override;

  // "SFProDisplay-Regular" 17 pt where installed, else the desktop's sans face at 17 pt.
  const std::string subj_font_family;

  void write_subject();
  void update_window_title();
  VLMSubjectField& field_subject();

  Gtk::Widget* make_content_field() override;
  // The text in the subject font, laid out at the field's width.
  VLMSize content_size() override;
  // The height rule, write_subject, update_window_title.
  void control_text_did_change() override;
  void setup_view() override;
  // Keeps the message, shows its subject and names the window; writes nothing back.
  void set_composer_message(std::shared_ptr<VLMComposerMessageProtocol> message) override;

 private:
  VLMSubjectField* field_subject_ = nullptr;
};
