#include "core/json_value_source.h"

#include <vector>

namespace sk {
namespace {

JsonSource::Kind kind_of(const nlohmann::json& v) {
  using K = JsonSource::Kind;
  switch (v.type()) {
    case nlohmann::json::value_t::null: return K::Null;
    case nlohmann::json::value_t::boolean: return K::Bool;
    case nlohmann::json::value_t::number_unsigned: return K::Unsigned;
    case nlohmann::json::value_t::number_integer:
      return v.get<int64_t>() < 0 ? K::Negative : K::Unsigned;
    case nlohmann::json::value_t::number_float: return K::Float;
    case nlohmann::json::value_t::string: return K::String;
    case nlohmann::json::value_t::array: return K::Array;
    default: return K::Object;
  }
}

// Walks the parsed value as the reads consume it.
class JsonValueSource : public JsonSource {
 public:
  explicit JsonValueSource(const nlohmann::json& value) : next_value_(&value) {}
  JsonValueSource(const JsonValueSource&) = delete;
  JsonValueSource& operator=(const JsonValueSource&) = delete;

  Result<Kind> peek() override {
    const nlohmann::json* v = next_value_;
    if (!v) return Error{"no value to read"};
    return kind_of(*v);
  }

  Result<JsonScalar> read_scalar() override {
    const nlohmann::json* v = next_value_;
    if (!v) return Error{"no value to read"};
    JsonScalar s;
    switch (kind_of(*v)) {
      case Kind::Null: break;
      case Kind::Bool:
        s.kind = JsonScalar::Kind::Bool;
        s.boolean = v->get<bool>();
        break;
      case Kind::Unsigned:
        s.kind = JsonScalar::Kind::Unsigned;
        s.unsigned_value = v->get<uint64_t>();
        break;
      case Kind::Negative:
        s.kind = JsonScalar::Kind::Negative;
        s.negative_value = v->get<int64_t>();
        break;
      case Kind::Float:
        s.kind = JsonScalar::Kind::Float;
        s.float_value = v->get<double>();
        break;
      case Kind::String:
        s.kind = JsonScalar::Kind::String;
        s.text = v->get<std::string>();
        break;
      default: return Error{"expected a scalar value"};
    }
    next_value_ = nullptr;
    return s;
  }

  Status begin_array() override {
    if (!next_value_ || !next_value_->is_array()) return Error{"expected an array"};
    frames_.push_back({next_value_, next_value_->begin()});
    next_value_ = nullptr;
    return {};
  }

  Status begin_object() override {
    if (!next_value_ || !next_value_->is_object()) return Error{"expected an object"};
    frames_.push_back({next_value_, next_value_->begin()});
    next_value_ = nullptr;
    return {};
  }

  Result<bool> next_element() override {
    Frame& f = frames_.back();
    if (f.it == f.container->end()) {
      frames_.pop_back();
      return false;
    }
    next_value_ = &*f.it;
    ++f.it;
    return true;
  }

  Result<std::optional<std::string>> next_key() override {
    Frame& f = frames_.back();
    if (f.it == f.container->end()) {
      frames_.pop_back();
      return std::optional<std::string>();
    }
    std::string key = f.it.key();
    next_value_ = &f.it.value();
    ++f.it;
    return std::optional<std::string>(std::move(key));
  }

  Status skip_value() override {
    next_value_ = nullptr;
    return {};
  }

  Error invalid_type(std::string_view expected) override {
    std::string found = next_value_ ? describe_value(*next_value_) : "null";
    next_value_ = nullptr;
    return Error{"invalid type: " + found + ", expected " + std::string(expected)};
  }

  Error too_many_elements() override {
    size_t n = frames_.empty() ? 0 : frames_.back().container->size();
    return Error{"invalid length " + std::to_string(n) + ", expected fewer elements in array"};
  }

  Error error(std::string message) override { return Error{std::move(message)}; }
  bool keys_can_repeat() const override { return false; }

 private:
  struct Frame {
    const nlohmann::json* container;
    nlohmann::json::const_iterator it;
  };
  const nlohmann::json* next_value_;  // the value the next read consumes; null when none
  std::vector<Frame> frames_;
};

}  // namespace

std::unique_ptr<JsonSource> json_value_source(const nlohmann::json& value) {
  return std::make_unique<JsonValueSource>(value);
}

std::string describe_value(const nlohmann::json& v) {
  JsonScalar s;
  switch (kind_of(v)) {
    case JsonSource::Kind::Array: return "sequence";
    case JsonSource::Kind::Object: return "map";
    case JsonSource::Kind::Null: return "null";
    case JsonSource::Kind::Bool:
      s.kind = JsonScalar::Kind::Bool;
      s.boolean = v.get<bool>();
      break;
    case JsonSource::Kind::Unsigned:
      s.kind = JsonScalar::Kind::Unsigned;
      s.unsigned_value = v.get<uint64_t>();
      break;
    case JsonSource::Kind::Negative:
      s.kind = JsonScalar::Kind::Negative;
      s.negative_value = v.get<int64_t>();
      break;
    case JsonSource::Kind::Float:
      s.kind = JsonScalar::Kind::Float;
      s.float_value = v.get<double>();
      break;
    case JsonSource::Kind::String:
      s.kind = JsonScalar::Kind::String;
      s.text = v.get<std::string>();
      break;
  }
  return describe_scalar(s);
}

}  // namespace sk
