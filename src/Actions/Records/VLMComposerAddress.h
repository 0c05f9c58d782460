// One recipient of a message being written: a mail address with its display name. Its identity
// is the address key of the store (trimmed mail, "_", trimmed name, lower-cased), computed once
// when the address is made: two addresses are equal when their keys are.
#pragma once

#include <string>

class VLMComposerAddress {
 public:
  explicit VLMComposerAddress(std::string mail, std::string name = {});

  const std::string& mail() const { return mail_; }
  const std::string& name() const { return name_; }
  const std::string& unique_composer_addres_id() const { return unique_composer_addres_id_; }

  // The text of a recipient token: "name <mail>" trimmed; "<mail>" for an empty name.
  std::string token_string() const;
  // For logs: "<VLMComposerAddress <mail> name>".
  std::string description() const;
  // A new address of the same mail and name (its key computed again).
  VLMComposerAddress mutable_copy() const { return VLMComposerAddress(mail_, name_); }

  friend bool operator==(const VLMComposerAddress& a, const VLMComposerAddress& b) {
    return a.unique_composer_addres_id_ == b.unique_composer_addres_id_;
  }

 private:
  std::string mail_;
  std::string name_;
  std::string unique_composer_addres_id_;
};
