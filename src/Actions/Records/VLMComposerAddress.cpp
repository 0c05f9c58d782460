/*
 * Formats a recipient for its token or the log, and takes the address key from the members once
 * both are set.
 */
#include "Actions/Records/VLMComposerAddress.h"

#include "Formats/Addresses/VLMAddressUtility.h"
#include "Formats/Text/VLMMailText.h"

VLMComposerAddress::VLMComposerAddress(std::string mail, std::string name)
    : mail_(std::move(mail)), name_(std::move(name)),
      unique_composer_addres_id_(VLMAddressUtility::clean_mail(mail_, name_)) {}

std::string VLMComposerAddress::token_string() const {
  // White space and line breaks at either end, in any mix.
  std::string token = name_ + " <" + mail_ + ">";
  // Repeats until nothing changes, as trimming line breaks can expose more white space; a clean
  // token never enters the loop.
  for (std::string trimmed = vlm_trim_newlines(vlm_trim_white_space(token)); trimmed != token;
       trimmed = vlm_trim_newlines(vlm_trim_white_space(token)))
    token = std::move(trimmed);
  return token;
}

std::string VLMComposerAddress::description() const { return "<VLMComposerAddress <" + mail_ + "> " + name_ + ">"; }
