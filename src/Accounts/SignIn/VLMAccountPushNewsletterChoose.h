// The welcome sheet's answer: whether the new account wants push registration and the newsletter.
#pragma once

#include <string>

struct VLMAccountPushNewsletterChoose {
  bool push = false;
  bool newsletter = false;
  friend bool operator==(const VLMAccountPushNewsletterChoose&, const VLMAccountPushNewsletterChoose&) = default;
};

inline std::string vlm_text(const VLMAccountPushNewsletterChoose& choose) {
  return std::string("push:") + (choose.push ? "true" : "false") + " nl:" + (choose.newsletter ? "true" : "false");
}
