// What the search field tells its controller: the field is about to take the keyboard focus.
#pragma once

class VLMSearchFieldProtocol {
 public:
  virtual ~VLMSearchFieldProtocol() = default;
  virtual void search_field_did_become_first_responder() = 0;
};
