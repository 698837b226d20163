#include "schema/vexSharedText.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace vex {

namespace {

// Every shared copy, by value. A set's elements stay where they are as it grows.
struct TSharedTexts {
  std::mutex Lock;
  std::unordered_set<std::string> Texts;
};

TSharedTexts &SharedTexts() {
  static TSharedTexts *texts = new TSharedTexts; // never freed: references outlive static destructors
  return *texts;
}

} // namespace

const std::string &TSharedText::Empty() {
  static const std::string empty;
  return empty;
}

const std::string *TSharedText::Share(std::string_view text) {
  if (text.empty())
    return nullptr;
  // Each thread remembers the copies it has met, so the common case takes no lock. Its keys
  // view the shared copies themselves.
  thread_local std::unordered_map<std::string_view, const std::string *> met;
  if (auto it = met.find(text); it != met.end())
    return it->second;
  TSharedTexts &shared = SharedTexts();
  const std::string *copy;
  {
    std::lock_guard<std::mutex> guard(shared.Lock);
    copy = &*shared.Texts.emplace(text).first;
  }
  met.emplace(*copy, copy);
  return copy;
}

} // namespace vex
