/*
 * Turns a calendar action record into a chain of three steps: look the event up, patch the answer
 * in, store the outcome. The looked-up events reach the patch step as the result of the operation
 * before it, while the answer is copied from the record into both the patch and the store step. A
 * record without a usable answer gets a shorter chain, whose first step only throws.
 */
#include "Actions/Calendar/VLMActionModifyCalendarOperation.h"

#include "Actions/Calendar/VLMCalendarAnswerStore.h"
#include "Actions/Calendar/VLMCalendarGetEventsGmailOperation.h"
#include "Actions/Calendar/VLMCalendarModifyEventsGmailOperation.h"
#include "Core/Errors/VLMErrorEnums.h"

void VLMActionModifyCalendarOperation::run_action(const std::shared_ptr<VLMActionShadow>& shadow) {
  // "none" is no answer either: the Calendar API has no such attendee status to send. The
  // refusal still ends in the closing step, so that the record is failed, not left running.
  if (!shadow->act_cal_action || *shadow->act_cal_action == calendar_action::none) {
    // The error is thrown inside a child and not here, so that it arises in the chain ahead of the
    // closing step.
    auto refusal = std::make_shared<VLMBaseOperation>();
    refusal->set_execute_block([](VLMBaseOperation&) { throw VLMError(gmail_error::missing_calendar_event_action); });
    auto store = VLMActionGenericCompleteDataOperation::make<VLMCalendarModifyEventsDataOperation>();
    store->action_shadow = shadow;
    run_children({refusal, store}, chain_mode::op_last);
    return;
  }
  const calendar_action answer = *shadow->act_cal_action;

  auto lookup = std::make_shared<VLMCalendarGetEventsGmailOperation>();
  lookup->account_shadow = shadow->account_shadow;
  lookup->event_uid = shadow->act_event_uid;
  lookup->calendar_id = shadow->act_calendar_id;

  // `events` is left unset on purpose: the patch step then takes the list from the lookup's
  // result.
  auto patch = std::make_shared<VLMCalendarModifyEventsGmailOperation>();
  patch->account_shadow = shadow->account_shadow;
  patch->calendar_id = shadow->act_calendar_id;
  if (shadow->account_shadow) patch->reference_mail = shadow->account_shadow->mail;
  patch->cal_action = answer;

  auto store = VLMActionGenericCompleteDataOperation::make<VLMCalendarModifyEventsDataOperation>();
  store->action_shadow = shadow;
  store->attachment_shadow = shadow->attachment_shadow;
  store->cal_action = answer;

  // The lookup must stand directly before the patch, which reads only its immediate predecessor,
  // and the store step comes last because it keeps an answer that has been sent.
  run_children({lookup, patch, store}, chain_mode::op_last);
}

void VLMCalendarModifyEventsDataOperation::update_store(const std::shared_ptr<VLMActionShadow>&,
                                                        nova::data::Transaction& transaction) {
  // This throws when the attachment is gone, even though the patch has already been sent by then.
  VLMCalendarAnswerStore::store_answer(attachment_shadow, cal_action, transaction);
}
