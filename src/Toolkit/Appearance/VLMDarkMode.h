// The one process-wide answer to "is the appearance dark": the shared watcher keeps `darkmode`
// and the process-wide dark flag equal to its colour-scheme source's answer, and on every real
// change logs it, posts "dark_mode_changed_noty" on the default notification centre (no object,
// no user information) and then sets GTK's prefer-dark setting so GTK's own widgets follow.
// Every appearance reader of the toolkit (layers, hosting controllers, view controllers) reads
// this answer once the watcher exists. Main thread only.
#pragma once

#include "Toolkit/Appearance/VLMDarkModeProtocol.h"

#include <memory>

namespace nova::system {
class ColorSchemeSource;
}

class VLMDarkMode : public VLMDarkModeProtocol {
 public:
  // The one watcher, made on first use; it installs itself as the toolkit's appearance answer.
  static VLMDarkMode& shared();
  VLMDarkMode();
  ~VLMDarkMode() override;

  // The appearance is dark.
  bool darkmode = false;

  // The process-wide flag: false until start-up sets it, then always equal to `darkmode`.
  static bool dark_flag();

  // The source, the desktop's (Platform/System) made on first use, following GTK's theme as its
  // last fallback.
  nova::system::ColorSchemeSource& source();
  // Replaces the source (tests install a fake) and follows its changes from now on.
  void set_source(std::unique_ptr<nova::system::ColorSchemeSource> source);

  // The source's answer now.
  bool appearance_is_dark();
  // The start-up reading: `darkmode` and the flag from the source, GTK's preference set; posts
  // nothing.
  void start();
  // Re-judges the appearance; on a change sets both flags, writes the verbose line "darkmode
  // changed true" (or "false"), posts the notification once, then sets GTK's preference.
  void appearance_changed();

  bool current_darkmode() const override { return darkmode; }

 private:
  void follow_source();
  void set_flags(bool dark);

  std::unique_ptr<nova::system::ColorSchemeSource> source_;
  struct Watches;
  std::unique_ptr<Watches> watches_;
};
