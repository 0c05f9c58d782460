// What the attachment strip asks of the composer that owns it: room for its tiles.
#pragma once

class VLMComposerAttachmentViewControllerProtocol {
 public:
  virtual ~VLMComposerAttachmentViewControllerProtocol() = default;
  // The strip's height (attachments_h_constraint) becomes `height`; the owner lays out again.
  virtual void set_attachments_height(double height) = 0;
};
