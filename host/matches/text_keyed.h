// text_keyed.h: a hash map from text keys that a run's observers fill at
// every line. A look-up by a C string allocates nothing; each key's bytes
// are copied once, when it is first inserted, into a deque that never
// moves them, and the map's keys view those bytes.
#ifndef BRINDLE_HOST_MATCHES_TEXT_KEYED_H
#define BRINDLE_HOST_MATCHES_TEXT_KEYED_H

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace brindle {

template <typename Value>
class TextKeyed {
 public:
  TextKeyed() = default;
  // A copy's views would point into the original's keys.
  TextKeyed(const TextKeyed &) = delete;
  TextKeyed &operator=(const TextKeyed &) = delete;
  TextKeyed(TextKeyed &&) = default;
  TextKeyed &operator=(TextKeyed &&) = default;

  Value *find(std::string_view key) {
    auto found = map_.find(key);
    return found == map_.end() ? nullptr : &found->second;
  }
  const Value *find(std::string_view key) const {
    auto found = map_.find(key);
    return found == map_.end() ? nullptr : &found->second;
  }
  // `key` must not be in the map yet.
  Value &insert(std::string_view key, Value value) {
    keys_.emplace_back(key);
    return map_.emplace(std::string_view(keys_.back()), std::move(value)).first->second;
  }

 private:
  std::deque<std::string> keys_;
  std::unordered_map<std::string_view, Value> map_;
};

}  // namespace brindle

#endif
