/*
 * Hands out one shared marker object, which a static keeps alive.
 */
#include "Accounts/SignIn/VLMAddAccountCreateViewController.h"

std::shared_ptr<VLMAddAccountCreateViewController> VLMAddAccountCreateViewController::shared() {
  static auto instance = std::make_shared<VLMAddAccountCreateViewController>();
  return instance;
}
