/*
 * The answer lives in a function-local static, constructed on first use, so callers need no
 * initialisation order.
 */
#include "Toolkit/Layer/OVLAppearance.h"

namespace {

std::function<bool()>& provider() {
  static std::function<bool()> current;
  return current;
}

}  // namespace

bool OVLAppearance::current_is_dark() { return provider() && provider()(); }

void OVLAppearance::set_current_provider(std::function<bool()> answer) { provider() = std::move(answer); }
