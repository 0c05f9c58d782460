// The one error type of the store engine. Bodies of transactions may throw their own errors;
// those pass through the engine unchanged.
#pragma once

#include <stdexcept>
#include <string>

namespace nova::data {

enum class StoreErrorCode : int {
  open_failed = 1,        // the file cannot be opened or set up
  sqlite = 2,             // SQLite refused a statement (sqlite_code() tells why)
  invalid_model = 3,      // the model's declarations do not fit together
  invalid_query = 4,      // a fetch names unknown keys, compares unlike types or misuses a key path
  invalid_value = 5,      // a value does not fit the attribute (wrong type, bad UUID text, other entity)
  read_only = 6,          // a change inside a read transaction
  delete_denied = 7,      // a deny rule holds the object
  key_unavailable = 8,    // the key provider gave no key
  decryption_failed = 9,  // an encrypted value does not open with the key
  model_mismatch = 10,    // the file was made by another version of the model
  misuse = 11,            // nested transactions, objects of another transaction and the like
  cancelled = 12,         // the body cancelled its transaction (Transaction::cancel)
};

class StoreError : public std::runtime_error {
 public:
  StoreError(StoreErrorCode code, const std::string& text, int sqlite_code = 0)
      : std::runtime_error(text), code_(code), sqlite_code_(sqlite_code) {}
  StoreErrorCode code() const { return code_; }
  // SQLite's extended result code, 0 when SQLite was not involved.
  int sqlite_code() const { return sqlite_code_; }

 private:
  StoreErrorCode code_;
  int sqlite_code_;
};

// The domain under which store errors travel among other errors.
inline constexpr const char* store_error_domain = "NovaStore";

}  // namespace nova::data
