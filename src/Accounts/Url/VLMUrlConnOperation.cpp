/*
 * Carries one HTTP exchange from request to result. execute picks the request and start_task sends
 * it; the client's completion enters handle_response, which parses the body and passes value or
 * error to complete_response, where the operation finishes. Subclasses can replace single stages
 * of this path, as the JSON variant does with parse_data. The running task is shared between
 * execute, the completion and cancel, so its pointer is touched only under task_mutex_.
 */
#include "Accounts/Url/VLMUrlConnOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Net/HttpClient.h"

#include <nlohmann/json.hpp>

using nova::net::HttpError;
using nova::net::HttpRequest;
using nova::net::HttpResponse;

VLMError VLMUrlConnOperation::transport_error(const HttpError& error) {
  // A cancelled exchange gets -999; other kinds count down from -1000, so a kind with the value 3
  // becomes -1003.
  int code = error.kind == HttpError::Kind::cancelled ? cancelled_code : -1000 - static_cast<int>(error.kind);
  return VLMError::foreign("http", code, error.text());
}

void VLMUrlConnOperation::execute() {
  HttpRequest request;
  if (url) {
    request.url = *url;
    request.timeout = std::chrono::seconds(60);
  } else {
    request = build_request();  // a failure here fails execute
  }
  start_task(std::move(request));
}

HttpRequest VLMUrlConnOperation::build_request() { throw VLMError(operation_error::invalid_parameter); }

VLMValue VLMUrlConnOperation::parse_data(const std::string& data, const std::optional<HttpResponse>&) { return data; }

void VLMUrlConnOperation::start_task(HttpRequest request) {
  nova::net::HttpClient& client = http_client ? *http_client : nova::net::HttpClient::shared();
  // The completion holds the operation through this pointer, so it stays alive until the answer
  // arrives.
  auto self = std::static_pointer_cast<VLMUrlConnOperation>(shared_operation());
  auto task = client.start(std::move(request), [self](std::optional<HttpResponse> response, std::optional<HttpError> error) {
    if (error) {
      self->handle_response(std::nullopt, std::move(response), transport_error(*error));
      return;
    }
    std::optional<std::string> body;
    // The body is moved out, so later stages must take the text from `data` and not from the
    // response's own body.
    if (response) body = std::move(response->body);
    self->handle_response(std::move(body), std::move(response), std::nullopt);
  });
  std::lock_guard lock(task_mutex_);
  data_task_ = std::move(task);
}

void VLMUrlConnOperation::handle_response(std::optional<std::string> data, std::optional<HttpResponse> response,
                                          std::optional<VLMError> error) {
  {
    // The lock ends with this block, before parsing and finishing, so neither runs with the mutex
    // held.
    std::lock_guard lock(task_mutex_);
    data_task_.reset();
  }
  if (error) {
    complete_response(VLMValue(), std::move(response), std::move(error));
    return;
  }
  // An absent or empty body is not parsed: the operation succeeds with an empty value, and in the
  // JSON variant this is no parse error.
  if (data && !data->empty()) {
    VLMValue parsed;
    try {
      parsed = parse_data(*data, response);
    } catch (const VLMError& parse_error) {
      // A VLMError from the parser is passed on unchanged; other standard exceptions are wrapped
      // below in the "parse" domain with code -1.
      complete_response(VLMValue(), std::move(response), parse_error);
      return;
    } catch (const std::exception& parse_error) {
      complete_response(VLMValue(), std::move(response), VLMError::foreign("parse", -1, parse_error.what()));
      return;
    }
    complete_response(std::move(parsed), std::move(response), std::nullopt);
    return;
  }
  complete_response(VLMValue(), std::move(response), std::nullopt);
}

void VLMUrlConnOperation::complete_response(VLMValue result, std::optional<HttpResponse>, std::optional<VLMError> error) {
  finish(std::move(result), std::move(error));
}

void VLMUrlConnOperation::cancel() {
  std::shared_ptr<nova::net::HttpTask> task;
  {
    // The pointer is copied under the lock and used after its release: cancelling may run the
    // completion at once, and handle_response takes the same mutex, which is not recursive.
    std::lock_guard lock(task_mutex_);
    task = data_task_;
  }
  // The operation is cancelled before its task: the task's cancelled completion may come back at
  // once on the transfer thread, and its finish must find the operation cancelled already, so
  // that it is ignored instead of ending the operation with a transport error.
  VLMBaseOperation::cancel();
  if (task) task->cancel();
}

VLMValue VLMUrlJsonConnOperation::parse_data(const std::string& data, const std::optional<HttpResponse>&) {
  return parse_json(data);
}

VLMValue VLMUrlJsonConnOperation::parse_json(const std::string& data) {
  try {
    // The library's exception is turned into a VLMError that keeps its id as the code, so
    // handle_response passes it on as it is.
    return nlohmann::json::parse(data);
  } catch (const nlohmann::json::exception& error) {
    throw VLMError::foreign("json", error.id, error.what());
  }
}
