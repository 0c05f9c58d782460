/*
 * Turns whatever exception ended a transaction into the one error type operations carry; `failure`
 * must not be null.
 */
#include "Core/Operations/VLMDataOperation.h"

#include "Platform/Data/StoreError.h"

VLMError vlm_transaction_error(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const VLMError& error) {
    // Handlers are tried in order, so the specific types stay above std::exception.
    return error;
  } catch (const nova::data::StoreError& error) {
    return VLMError::foreign(nova::data::store_error_domain, static_cast<int>(error.code()), error.what());
  } catch (const std::exception& error) {
    return VLMError::foreign("std.exception", 0, error.what());
  } catch (...) {
    return VLMError::foreign("unknown", 0, "unknown failure");
  }
}
