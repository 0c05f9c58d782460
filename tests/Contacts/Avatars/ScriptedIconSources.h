// The four avatar sources as a script: each gives a picture, nothing, a failure, or cancels the
// step that asks the sources (as a cancel from outside would), and notes that it was asked.
#pragma once

#include "Contacts/Avatars/VLMIconFetch.h"
#include "Contacts/Avatars/VLMIconSourceFactory.h"
#include "Core/Errors/VLMErrorEnums.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

enum class SourceAnswer { nothing, picture, failure, cancel };

struct SourceScript {
  SourceAnswer answer = SourceAnswer::nothing;
  std::shared_ptr<const VLMImage> image;   // for a picture
  std::optional<std::string> gmail_mail;   // Gmail: the account
  std::optional<std::string> domain;       // storage: the domain
};

inline SourceScript answer(SourceAnswer kind) {
  SourceScript script;
  script.answer = kind;
  return script;
}
inline SourceScript picture(std::shared_ptr<const VLMImage> image, std::optional<std::string> gmail_mail = std::nullopt,
                            std::optional<std::string> domain = std::nullopt) {
  SourceScript script;
  script.answer = SourceAnswer::picture;
  script.image = std::move(image);
  script.gmail_mail = std::move(gmail_mail);
  script.domain = std::move(domain);
  return script;
}

class ScriptedIconSources : public VLMIconSourceFactory {
 public:
  // Sources without a script answer nothing.
  std::map<icon_module_type, SourceScript> scripts;

  // The sources whose bodies ran, in order, and the mails they were given.
  std::vector<icon_module_type> asked() const {
    std::lock_guard lock(log_->mutex);
    return log_->asked;
  }
  std::vector<std::string> mails() const {
    std::lock_guard lock(log_->mutex);
    return log_->mails;
  }
  void clear() {
    std::lock_guard lock(log_->mutex);
    log_->asked.clear();
    log_->mails.clear();
  }

  VLMOperationPtr contact_source(const std::string& mail) const override {
    return make(icon_module_type::icon_contacts, mail);
  }
  VLMOperationPtr gmail_source(const VLMIconShadowPtr& mail_icon) const override {
    return make(icon_module_type::icon_gmail, mail_icon ? mail_icon->mail : std::string());
  }
  VLMOperationPtr gravatar_source(const std::string& mail) const override {
    return make(icon_module_type::icon_gravatar, mail);
  }
  VLMOperationPtr storage_source(const std::string& mail) const override {
    return make(icon_module_type::icon_storage, mail);
  }

 private:
  struct Log {
    std::mutex mutex;
    std::vector<icon_module_type> asked;
    std::vector<std::string> mails;
  };

  class Source : public VLMBaseOperation {
   public:
    Source(icon_module_type type, std::string mail, SourceScript script, std::shared_ptr<Log> log)
        : type_(type), mail_(std::move(mail)), script_(std::move(script)), log_(std::move(log)) {}

    void execute() override {
      {
        std::lock_guard lock(log_->mutex);
        log_->asked.push_back(type_);
        log_->mails.push_back(mail_);
      }
      switch (script_.answer) {
        case SourceAnswer::failure:
          finish(VLMValue(), VLMError(icon_error::contacts_not_authorized));
          return;
        case SourceAnswer::cancel:
          if (VLMOperationPtr asking = parent()) asking->cancel();
          return;
        case SourceAnswer::nothing:
        case SourceAnswer::picture: {
          auto outcome = std::make_shared<VLMIconFetch>();
          outcome->mail = mail_;
          outcome->icon_type = type_;
          outcome->valid = true;
          if (script_.answer == SourceAnswer::picture) outcome->image = script_.image;
          outcome->gmail_mail = script_.gmail_mail;
          outcome->domain = script_.domain;
          finish(VLMIconFetchPtr(outcome), std::nullopt);
          return;
        }
      }
    }

   private:
    icon_module_type type_;
    std::string mail_;
    SourceScript script_;
    std::shared_ptr<Log> log_;
  };

  VLMOperationPtr make(icon_module_type type, const std::string& mail) const {
    auto found = scripts.find(type);
    return std::make_shared<Source>(type, mail, found == scripts.end() ? SourceScript{} : found->second, log_);
  }

  std::shared_ptr<Log> log_ = std::make_shared<Log>();
};
