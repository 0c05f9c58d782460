// A Gmail query whose result is its answer decoded into a T (the resource type of the call):
// `Decode` reads the answer's JSON text. A failed query finishes with its error and no result;
// an answer that cannot be decoded (no body, or a body that is not JSON) fails with the
// decoder's error. Subclasses build the query in build_query.
#pragma once

#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"

#include <optional>
#include <string>

template <class T, T (*Decode)(const std::string&)>
class VLMDecodedQueryGmailOperation : public VLMQueryServiceConnGmailOperation {
 public:
  using response_type = T;

  // The decoded answer once the operation has finished with one.
  std::optional<T> typed_response() const { return result().template as<T>(); }

  void query_completed(VLMValue result, std::optional<VLMError> error) override {
    if (error) {
      finish(VLMValue(), std::move(error));
      return;
    }
    const std::string* body = result.get<std::string>();
    finish(VLMValue(Decode(body ? *body : std::string())), std::nullopt);
  }
};
