// Result<T, E>: the value of an operation that can fail, or the error that says why. E is
// Error, the text that reaches the page, unless a module keeps a richer error of its own (the
// FTP session's FtpError). Failures cross module borders only as these values, never as
// exceptions. A Result is a plain value: copy and move as its contents allow.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace sk {

// The text of a failure, as it reaches the page.
struct Error {
  std::string text;
};

inline Error fail(std::string text) {
  return Error{std::move(text)};
}

// What error() shows of a stored error: the text of an Error, any other error itself.
template <class E>
const E& shown_error(const E& error) {
  return error;
}
inline const std::string& shown_error(const Error& error) {
  return error.text;
}

template <class T, class E = Error>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  const T& value() const& { return std::get<0>(v_); }
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  // Only valid when !ok(): the error text for Error, the error itself for any other E.
  decltype(auto) error() const { return shown_error(std::get<1>(v_)); }
  // Moves the error out, leaving this result spent; only valid when !ok().
  E take_error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, E> v_;
};

// The result of an operation that yields nothing but may fail.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;
  Result() = default;
  Result(E error) : error_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  decltype(auto) error() const { return shown_error(*error_); }
  E take_error() && { return std::move(*error_); }

 private:
  std::optional<E> error_;
};

using Status = Result<void>;

}  // namespace sk
