// One header row of a composer: a grey label on the left ("To:", "Cc:" …), the content field in
// a small scroll view, and a one-point line at the bottom. The row grows with its content
// between min_height and max_height and tells its pane each height it asks for; the content
// field itself may grow taller than the row, which then scrolls. Main thread only.
#pragma once

#include "Composer/Base/VLMComposerBaseViewController.h"
#include "Formats/Addresses/VLMRecipientType.h"
#include "Toolkit/Helpers/VLMGeometry.h"

#include <memory>

namespace Gtk {
class Separator;
class Widget;
}  // namespace Gtk

class VLMComposerRecipientsViewController;
class VLMRecipientDescField;
class VLMRecipientScrollField;

class VLMComposerSingleRecipientViewController : public VLMComposerBaseViewController {
 public:
  explicit VLMComposerSingleRecipientViewController(recipient_type type = recipient_type::to);
  ~VLMComposerSingleRecipientViewController() override;

  double max_height = 60;
  double min_height = 25;
  std::weak_ptr<VLMComposerRecipientsViewController> single_recipient_delegatex;
  const recipient_type type;

  VLMRecipientDescField& field_desc();
  Gtk::Widget& field_content();
  VLMRecipientScrollField& field_scroll();
  Gtk::Separator& field_separator();

  // The content field (the base: a plain text field).
  virtual Gtk::Widget* make_content_field();
  // The size the content needs at the field's width (the base: 0 by 0).
  virtual VLMSize content_size();
  // The content changed: the height rule (subclasses add their own steps).
  virtual void control_text_did_change();
  // The field becomes max(min_height, content + 11) high and the row asks its pane for that,
  // up to max_height.
  void height_rule();
  // The height the row asked for last (0 before the first).
  double asked_height() const { return asked_height_; }

  void setup_view() override;

 private:
  VLMRecipientDescField* field_desc_ = nullptr;
  Gtk::Widget* field_content_ = nullptr;
  VLMRecipientScrollField* field_scroll_ = nullptr;
  Gtk::Separator* field_separator_ = nullptr;
  double asked_height_ = 0;
};
