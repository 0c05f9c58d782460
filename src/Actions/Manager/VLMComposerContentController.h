// What the application menu and the quit checks need of the content controller of a composer
// window, which the composer adopts (beside VLMComposerLauncher): the state of its message, its
// send, save and attach commands, the flag that closes it without its own questions, and the
// editor widget the focus is in while the user writes. The frontmost composer is the first
// controller of this class on the way up from the focus widget of the active window
// (VLMWindowQueries::first_responder_of_type). Main thread only.
#pragma once

#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <cstdint>
#include <functional>

namespace Gtk {
class Widget;
}

class VLMComposerContentController {
 public:
  virtual ~VLMComposerContentController() = default;

  // Whether the composer has its message model yet (a composer still opening has none); the
  // message questions below answer false without one.
  virtual bool has_composer_message() const = 0;
  // The message's To, Cc and Bcc lists together hold at least one address.
  virtual bool can_send() const = 0;
  // A new message or a reply, the preference "pref_send_and_archive" on, and the thread of the
  // message's draft in the inbox.
  virtual bool can_send_and_archive() const = 0;
  // Sets the message's modified flag on the main queue, logs and posts "composer_modified".
  virtual void set_modified(bool flag) = 0;

  // The composer's send entry point (runs the send on the main thread); `send_archive` 1 also
  // archives the thread once the message is sent.
  virtual void composer_send(std::int16_t send_archive) = 0;
  // Saves the message into its draft on the main queue. `prepare` receives the draft info being
  // saved and sets its flags before the save goes on.
  virtual void save_draft(std::function<void(VLMLocalMessageInfo&)> prepare) = 0;
  // The editor toolbar's file chooser (several files and folders); the chosen items become
  // attachments.
  virtual void attach_file() = 0;

  // Close without the composer's own questions (set by the quit checks before closing it).
  virtual bool force_closing() const = 0;
  virtual void set_force_closing(bool flag) = 0;

  // The editor's widget; null before the editor exists.
  virtual Gtk::Widget* editor_widget() = 0;
};
