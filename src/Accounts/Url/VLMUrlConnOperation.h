// One plain HTTP exchange that needs no Google authorization: a GET of `url`, or the request
// a subclass builds; its body becomes the result (parse_data), and complete_response finishes
// the operation. Every answer that arrives without a transport error is a success, whatever
// its status: subclasses that care read the status in complete_response.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Platform/Net/HttpTypes.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace nova::net {
class HttpTask;
class HttpClient;
}  // namespace nova::net

class VLMUrlConnOperation : public VLMBaseOperation {
 public:
  std::optional<std::string> url;

  // The client the exchange goes through (the shared one unless a test gives another).
  nova::net::HttpClient* http_client = nullptr;

  // ---- Own virtual operations, in slot order -------------------------------------------------
  // The request when `url` is absent; the base fails with operation_error.invalid_parameter.
  virtual nova::net::HttpRequest build_request();
  // The body as the result; the base returns the bytes themselves (as std::string).
  virtual VLMValue parse_data(const std::string& data, const std::optional<nova::net::HttpResponse>& response);
  virtual void start_task(nova::net::HttpRequest request);
  virtual void handle_response(std::optional<std::string> data, std::optional<nova::net::HttpResponse> response,
                               std::optional<VLMError> error);
  // The base finishes with the result and the error; the response is not looked at.
  virtual void complete_response(VLMValue result, std::optional<nova::net::HttpResponse> response,
                                 std::optional<VLMError> error);

  void execute() override;
  void cancel() override;

  // The error value of a transport failure ("http" domain, the transport's kind as code).
  static VLMError transport_error(const nova::net::HttpError& error);
  // The code transport_error gives a cancelled exchange.
  static constexpr int cancelled_code = -999;

 private:
  std::mutex task_mutex_;
  std::shared_ptr<nova::net::HttpTask> data_task_;
};

// The same exchange with the body read as JSON (the result is an nlohmann::json value);
// a body that is not JSON fails with the JSON reader's error.
class VLMUrlJsonConnOperation : public VLMUrlConnOperation {
 public:
  VLMValue parse_data(const std::string& data, const std::optional<nova::net::HttpResponse>& response) override;

  // The body read as JSON (an nlohmann::json value); throws the JSON reader's error as a
  // VLMError of the "json" domain.
  static VLMValue parse_json(const std::string& data);
};
