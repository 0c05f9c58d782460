// The common part of every composer model: its style and type, the two modified flags, and its
// listeners. Models are always held by std::shared_ptr (they are made by their own factories),
// so that a queued change can keep its model alive until it runs.
//
// A model counts as modified only once a pane's mark_modified has been applied: set_modified
// queues the change on the main queue (also when called there) and returns; the queued step sets
// the flag, logs "composer_modified true|false" and, for true, sets ever_modified and tells every
// listener. Clearing the flag tells nobody.
#pragma once

#include "Drafts/Model/VLMComposerMessageProtocol.h"
#include "Drafts/Model/VLMComposerProxyBaseProtocol.h"
#include "Platform/Dispatch/MulticastDelegate.h"

#include <atomic>
#include <memory>

class VLMComposerProxyBase : public VLMComposerMessageProtocol,
                             public std::enable_shared_from_this<VLMComposerProxyBase> {
 public:
  ~VLMComposerProxyBase() override = default;
  VLMComposerProxyBase(const VLMComposerProxyBase&) = delete;
  VLMComposerProxyBase& operator=(const VLMComposerProxyBase&) = delete;

  // A single listener slot that the model itself never calls.
  std::weak_ptr<VLMComposerProxyBaseProtocol> composer_proxy_delegatex;
  // The listeners told of every applied mark_modified, held weakly.
  nova::MulticastDelegate<VLMComposerProxyBaseProtocol> compose_proxy_message_multi_delegatex;

  composer_style style() const override { return style_; }
  void set_style(composer_style style) { style_ = style; }
  composer_type type() const override { return type_; }
  void set_type(composer_type type) { type_ = type; }

  bool is_ever_modified() const override { return ever_modified_; }
  void mark_modified() override { set_modified(true); }
  void set_modified(bool flag) override;
  bool is_modified() const override { return modified_; }

  bool can_send_and_archive() override { return false; }
  bool has_recipients() const override { return false; }

 protected:
  VLMComposerProxyBase() = default;

 private:
  // The queued step of set_modified, on the main queue.
  void apply_modified(bool flag);

  composer_style style_ = composer_style::html;
  composer_type type_ = composer_type::new_message;
  std::atomic<bool> modified_{false};       // changed since the last auto-save
  std::atomic<bool> ever_modified_{false};  // changed at least once; never cleared
};
